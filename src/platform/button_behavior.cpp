#include "platform/button_behavior.h"

#include <limits>

PointerFrame PointerFrame::Elsewhere() {
  constexpr int kFar = std::numeric_limits<int>::min();
  return {kFar, kFar, false, false};
}

PointerFrame PointerFrame::ClickOnlyIf(bool allowed) const {
  PointerFrame p = *this;
  p.clicked = clicked && allowed;
  return p;
}

bool ButtonBehavior(const Rect& area, const PointerFrame& p, ButtonState& state) {
  state = ButtonState::kNormal;
  if (!area.Contains(p.x, p.y)) return false;
  if (p.held) {
    state = ButtonState::kPressed;
    return false;
  }
  if (p.clicked) return true;
  state = ButtonState::kHover;
  return false;
}
