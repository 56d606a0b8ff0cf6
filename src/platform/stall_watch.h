// When a transfer counts as stalled, for every download of the program
// (page titles, assets, address pages, the updater's package): fewer than
// minBytes arrived within windowMs. A window starts when the transfer
// starts and again each time it has carried minBytes, so a transfer that
// keeps moving at that pace is never cut, whatever its size, and one that
// trickles is given up after one window, whatever size its server announced.
// Read on the clock seam (platform/clock.h).
#pragma once

#include <cstdint>

struct StallRule {
  uint32_t windowMs = 30000;  // 0: no transfer ever counts as stalled
  uint32_t minBytes = 1024;
};

class StallWatch {
 public:
  // The first window starts now.
  explicit StallWatch(StallRule rule = {});

  // bytes more arrived just now.
  void Count(uint64_t bytes);

  bool Stalled() const;
  // How long the current window has left: how long a wait for more bytes
  // may last before the transfer counts as stalled; -1 without a rule.
  int64_t RemainingMs() const;

 private:
  StallRule rule_;
  uint32_t windowStart_;
  uint64_t inWindow_ = 0;
};
