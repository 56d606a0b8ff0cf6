// The behaviour every clickable area of every panel shares: from one frame
// of pointer input it decides whether the area is hovered, pressed or
// clicked. A panel calls it once a frame for each of its buttons, links and
// tabs and draws by the state it leaves.
#pragma once

#include <cstdint>

#include "platform/rect.h"

enum class ButtonState : uint8_t { kNormal, kHover, kPressed };

// The pointer as a panel sees it in one frame.
struct PointerFrame {
  int x = 0, y = 0;
  bool held = false;     // the left button is down
  bool clicked = false;  // the left button came up this frame and is not down again

  // A pointer that no area contains: for areas covered by a modal box, or a
  // panel told that the pointer is elsewhere.
  static PointerFrame Elsewhere();

  // The same pointer whose click counts only when allowed: an action that is
  // refused for now (the page is busy) leaves its button hovered instead.
  PointerFrame ClickOnlyIf(bool allowed) const;
};

// Advances one area by one frame: outside it the state is kNormal; inside,
// kPressed while the button is held, kHover otherwise. True when a click
// completed on it; its state is then kNormal for this frame, as the click
// was taken.
bool ButtonBehavior(const Rect& area, const PointerFrame& p, ButtonState& state);
