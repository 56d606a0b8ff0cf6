// Time: the tick count, local time and sleeping.
#pragma once

#include <cstdint>
#include <ctime>

// Milliseconds of the monotonic clock, wrapping at 2^32 like the tick count
// the system's timing code was written for.
uint32_t GetTickCount();

// Local broken-down time of t (thread-safe).
struct tm LocalTime(time_t t);
struct tm LocalTimeNow();

void Sleep(uint32_t milliseconds);
