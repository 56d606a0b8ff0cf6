/*
 * Stamps are milliseconds of the wall clock, and a stamp more than kStampBoundMs ahead is read as
 * none when stored and refused when received.
 */
#include "board/cases/stamp_bound.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "platform/clock.h"

// A wall clock before zero reads as 0, and seconds become milliseconds, so now moves in steps of
// 1000.
uint64_t StampClockNow() { return static_cast<uint64_t>(std::max<time_t>(WallClockNow(), 0)) * 1000; }

bool StampBeyondBound(uint64_t stamp) { return stamp > StampClockNow() + kStampBoundMs; }

uint64_t HeldStamp(uint64_t stored) { return StampBeyondBound(stored) ? 0 : stored; }

// For example, with stored 5000 and now 3000, the next stamp is 5001. A stored stamp beyond the
// bound holds 0, so the next one is now.
uint64_t NextBoundedStamp(uint64_t stored) { return std::max(StampClockNow(), HeldStamp(stored) + 1); }

bool ReceivedStampTaken(uint64_t received, const char* what) {
  if (!StampBeyondBound(received)) return true;
  std::fprintf(stderr,
               "tessaly: a peer's change of %s was refused: its stamp %" PRIu64
               " lies more than a day ahead of this clock (%" PRIu64 ")\n",
               what, received, StampClockNow());
  return false;
}
