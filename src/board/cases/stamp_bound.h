// How far ahead of this copy's clock a stamp may be. A stamp orders one
// change of a field after another; the next change made here takes one
// after the stamp the field holds. A stamp at the very end of the range,
// sent by a broken or hostile peer (or a clock set years ahead), would
// leave nothing after it: every later change of that field, on any copy,
// would carry the same stamp and be dropped wherever it compares lower.
// So a received stamp beyond the bound is refused (and said in the log),
// and a stamp beyond it that a record already holds counts as none, here
// and in every comparison, so that the next change made on any copy still
// orders after it everywhere.
//
// The bound is a day: wider than any clock difference between honest
// copies that keep their clocks, narrow enough that a made-up stamp holds
// nothing up for long.
#pragma once

#include <cstdint>

inline constexpr uint64_t kStampBoundMs = 24ull * 60 * 60 * 1000;

// The stamps' clock now: the wall clock (through the clock seam) in
// milliseconds. It moves by whole seconds; saves within one second are
// ordered by the step of one after the stored stamp.
uint64_t StampClockNow();

// Whether `stamp` lies more than the bound after now.
bool StampBeyondBound(uint64_t stamp);

// A stamp a record holds, as comparisons read it: 0 (none) beyond the bound.
uint64_t HeldStamp(uint64_t stored);

// The stamp after `stored`: the later of now and the held stamp + 1.
uint64_t NextBoundedStamp(uint64_t stored);

// Whether a peer's stamp may be taken: false, said in the log with `what`
// it stamped, when it lies beyond the bound. 0 (no stamp) is taken.
bool ReceivedStampTaken(uint64_t received, const char* what);
