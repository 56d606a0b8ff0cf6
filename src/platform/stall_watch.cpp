/*
 * Tracks the bytes of each window against the tick clock; unsigned tick differences stay right
 * when the counter wraps.
 */
#include "platform/stall_watch.h"

#include "platform/clock.h"

StallWatch::StallWatch(StallRule rule) : rule_(rule), windowStart_(GetTickCount()) {}

void StallWatch::Count(uint64_t bytes) {
  inWindow_ += bytes;
  // Bytes beyond minBytes do not carry over: with minBytes 1024, 600 and then 600 restart the
  // window at 0.
  if (inWindow_ < rule_.minBytes) return;
  windowStart_ = GetTickCount();
  inWindow_ = 0;
}

bool StallWatch::Stalled() const {
  return rule_.windowMs != 0 && GetTickCount() - windowStart_ >= rule_.windowMs;
}

int64_t StallWatch::RemainingMs() const {
  if (rule_.windowMs == 0) return -1;
  const uint32_t elapsed = GetTickCount() - windowStart_;
  return elapsed >= rule_.windowMs ? 0 : int64_t{rule_.windowMs} - elapsed;
}
