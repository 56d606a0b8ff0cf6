// The behaviour every clickable area of every panel shares: from one frame
// of pointer input it decides whether the area is hovered, pressed or
// clicked. A panel calls it once a frame for each of its buttons, links and
// tabs and draws by the state it leaves.
//
// A click is a press and a release on the same area, as in every desktop
// toolkit: a drag that began elsewhere (a pan, a text selection, another
// button) and ends over an area neither presses nor clicks it.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/rect.h"

enum class ButtonState : uint8_t { kNormal, kHover, kPressed };

// The pointer as a panel sees it in one frame.
struct PointerFrame {
  static constexpr int kNowhere = std::numeric_limits<int>::min();

  int x = 0, y = 0;
  bool held = false;     // the left button is down
  bool clicked = false;  // the left button came up this frame and is not down again
  // Where the left button last went down; a frame that does not know it
  // presses and clicks nothing.
  int pressX = kNowhere, pressY = kNowhere;

  // A pointer that no area contains: for areas covered by a modal box, or a
  // panel told that the pointer is elsewhere.
  static PointerFrame Elsewhere();

  // The same pointer whose click counts only when allowed: an action that is
  // refused for now (the page is busy) leaves its button hovered instead.
  PointerFrame ClickOnlyIf(bool allowed) const;

  // Whether the left button went down inside the area.
  bool PressedIn(const Rect& area) const { return area.Contains(pressX, pressY); }
};

// Advances one area by one frame: outside it the state is kNormal; inside,
// kPressed while the button is held after a press on it, kHover otherwise
// (a button held since a press elsewhere leaves it kNormal). True when a
// click completed on it, its press and its release both inside; its state
// is then kNormal for this frame, as the click was taken.
bool ButtonBehavior(const Rect& area, const PointerFrame& p, ButtonState& state);

// The w x h pixels from (x, y) with that corner's row and column included,
// as an area ButtonBehavior hits (it leaves its edges out).
inline Rect AreaFrom(int x, int y, int w, int h) { return {x - 1, y - 1, w + 1, h + 1}; }

// The same for an area that keeps no state of its own: true on a click.
bool ClickedOn(const Rect& area, const PointerFrame& p);
