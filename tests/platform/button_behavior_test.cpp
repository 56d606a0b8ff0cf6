// The button behaviour every panel shares: hit rule, hover, press, click.
#include "platform/button_behavior.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonBehavior, StateAndClickFromOneFrameOfPointer) {
  const Rect area{10, 20, 30, 10};  // strictly inside: 10 < x < 40, 20 < y < 30
  struct Case {
    const char* what;
    PointerFrame p;
    ButtonState state;
    bool click;
  } cases[] = {
      {"inside", {11, 21, false, false}, ButtonState::kHover, false},
      {"left edge", {10, 25, false, false}, ButtonState::kNormal, false},
      {"right edge", {40, 25, false, false}, ButtonState::kNormal, false},
      {"top edge", {20, 20, false, false}, ButtonState::kNormal, false},
      {"bottom edge", {20, 30, false, false}, ButtonState::kNormal, false},
      {"held inside", {39, 29, true, false}, ButtonState::kPressed, false},
      {"held outside", {5, 25, true, false}, ButtonState::kNormal, false},
      {"click inside", {20, 25, false, true}, ButtonState::kNormal, true},
      {"click outside", {50, 25, false, true}, ButtonState::kNormal, false},
      {"refused click", PointerFrame{20, 25, false, true}.ClickOnlyIf(false), ButtonState::kHover,
       false},
      {"allowed click", PointerFrame{20, 25, false, true}.ClickOnlyIf(true), ButtonState::kNormal,
       true},
      {"elsewhere", PointerFrame::Elsewhere(), ButtonState::kNormal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonState state = ButtonState::kPressed;  // whatever the last frame left
    EXPECT_EQ(ButtonBehavior(area, c.p, state), c.click);
    EXPECT_EQ(state, c.state);
  }
}

}  // namespace
