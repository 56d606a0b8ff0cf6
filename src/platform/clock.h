// Time: the tick count, the wall clock, local time and sleeping. Every part
// of the program reads time and waits through these functions, so that a
// test can put a ManualClock in the system clock's place.
#pragma once

#include <cstdint>
#include <ctime>

// Milliseconds of the monotonic clock, wrapping at 2^32 like the tick count
// the system's timing code was written for.
uint32_t GetTickCount();

// Seconds since the epoch (what time(nullptr) gives).
time_t WallClockNow();

// Local broken-down time of t (thread-safe), and of WallClockNow().
struct tm LocalTime(time_t t);
struct tm LocalTimeNow();

void Sleep(uint32_t milliseconds);

// A clock that stands still unless told to move, for tests. While one
// lives, GetTickCount, WallClockNow and LocalTimeNow read it instead of the
// system clock, both moving together: by Advance, and by every Sleep, which
// takes its time off the clock at once and returns (so code that waits runs
// its course without waiting). Waits inside the system (poll, socket
// time-outs, the frame pacing) stay real. One at a time.
class ManualClock {
 public:
  // Starts where the system clock stands now.
  ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  // The system clock again.
  ~ManualClock();

  void Advance(uint32_t milliseconds);
};
