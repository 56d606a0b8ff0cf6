/*
 * Turns one pointer frame into an area's state and click: ButtonBehavior sets the state and
 * reports a click, and ClickedOn runs it with a throwaway state.
 */
#include "platform/button_behavior.h"

PointerFrame PointerFrame::Elsewhere() { return {kNowhere, kNowhere, false, false, kNowhere, kNowhere}; }

PointerFrame PointerFrame::ClickOnlyIf(bool allowed) const {
  PointerFrame p = *this;
  p.clicked = clicked && allowed;
  return p;
}

bool ButtonBehavior(const Rect& area, const PointerFrame& p, ButtonState& state) {
  // Reset first, so every early return, including a taken click, leaves kNormal.
  state = ButtonState::kNormal;
  if (!area.Contains(p.x, p.y)) return false;
  const bool pressedHere = p.PressedIn(area);
  if (p.held) {
    if (pressedHere) state = ButtonState::kPressed;
    return false;
  }
  // A release whose press began elsewhere falls through to kHover.
  if (p.clicked && pressedHere) return true;
  state = ButtonState::kHover;
  return false;
}

bool ClickedOn(const Rect& area, const PointerFrame& p) {
  ButtonState state = ButtonState::kNormal;
  return ButtonBehavior(area, p, state);
}
