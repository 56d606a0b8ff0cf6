// The button behaviour every panel shares: hit rule, hover, press, click.
#include "platform/button_behavior.h"

#include <gtest/gtest.h>

namespace {

// Each case feeds one pointer frame to ButtonBehavior and checks both what it returns and the
// state it writes back.
TEST(ButtonBehavior, StateAndClickFromOneFrameOfPointer) {
  // The edges 10 + 30 = 40 and 20 + 10 = 30 count as outside, as the edge cases show.
  const Rect area{10, 20, 30, 10};  // strictly inside: 10 < x < 40, 20 < y < 30
  struct Case {
    const char* what;
    // Fields in order: pointer x and y, button held, button released this frame, then, when given,
    // where the press began.
    PointerFrame p;
    ButtonState state;
    // True only for a release inside after a press strictly inside, and only if the click is
    // allowed.
    bool click;
  } cases[] = {
      {"inside", {11, 21, false, false}, ButtonState::kHover, false},
      {"left edge", {10, 25, false, false}, ButtonState::kNormal, false},
      {"right edge", {40, 25, false, false}, ButtonState::kNormal, false},
      {"top edge", {20, 20, false, false}, ButtonState::kNormal, false},
      {"bottom edge", {20, 30, false, false}, ButtonState::kNormal, false},
      {"held inside after a press on it", {39, 29, true, false, 20, 25}, ButtonState::kPressed, false},
      {"held inside after a press elsewhere", {39, 29, true, false, 50, 25}, ButtonState::kNormal, false},
      {"held outside", {5, 25, true, false, 20, 25}, ButtonState::kNormal, false},
      {"click inside", {20, 25, false, true, 12, 22}, ButtonState::kNormal, true},
      {"release inside, pressed elsewhere", {20, 25, false, true, 50, 25}, ButtonState::kHover, false},
      {"release inside, pressed on its edge", {20, 25, false, true, 10, 25}, ButtonState::kHover, false},
      {"release inside, press unknown", {20, 25, false, true}, ButtonState::kHover, false},
      {"release outside, pressed inside", {50, 25, false, true, 20, 25}, ButtonState::kNormal, false},
      {"refused click", PointerFrame{20, 25, false, true, 20, 25}.ClickOnlyIf(false), ButtonState::kHover,
       false},
      {"allowed click", PointerFrame{20, 25, false, true, 20, 25}.ClickOnlyIf(true), ButtonState::kNormal,
       true},
      {"elsewhere", PointerFrame::Elsewhere(), ButtonState::kNormal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from kPressed, so cases expecting kNormal or kHover show the call
    // overwrites the state rather than keeping it.
    ButtonState state = ButtonState::kPressed;  // whatever the last frame left
    EXPECT_EQ(ButtonBehavior(area, c.p, state), c.click);
    EXPECT_EQ(state, c.state);
  }
}

}  // namespace
