#include "platform/clock.h"

#include <gtest/gtest.h>

// While a ManualClock lives, the tick count, the wall clock and local time
// stand still but for Advance and Sleep, which move them together; then the
// system clock is back.
TEST(ManualClock, TimeMovesOnlyWhenToldAndAllOfItTogether) {
  uint32_t tick;
  time_t wall;
  {
    ManualClock clock;
    tick = GetTickCount();
    wall = WallClockNow();
    EXPECT_EQ(GetTickCount(), tick);
    clock.Advance(1500);
    EXPECT_EQ(GetTickCount() - tick, 1500u);
    Sleep(600);  // taken off the clock at once
    EXPECT_EQ(GetTickCount() - tick, 2100u);
    EXPECT_GE(WallClockNow() - wall, 2);
    EXPECT_LE(WallClockNow() - wall, 3);
    clock.Advance(86400 * 1000);
    struct tm before = LocalTime(wall), after = LocalTimeNow();
    EXPECT_NE(before.tm_mday, after.tm_mday);
  }
  // The system clock again: it never stood where the manual one was taken to.
  EXPECT_LT(static_cast<uint32_t>(GetTickCount() - tick), 86400u * 1000);
  EXPECT_LT(WallClockNow() - wall, 86400);
}
