// The bound on one exchange with a server as a whole (the version reply,
// each address page); a download is bounded by the stall rule instead. The socket's receive
// time-out only bounds each wait for the next bytes, so a server that sends
// a byte now and then would hold the updater, and the main program waiting
// for it, for ever. Read on the clock seam (platform/clock.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stall_watch.h"

class ExchangeDeadline {
 public:
  // From now, budgetMs long; 0: no bound.
  explicit ExchangeDeadline(uint32_t budgetMs);

  // Moves the end later, once the exchange knows it has more to carry.
  void Extend(uint32_t ms);

  bool Passed() const;
  // What is left of the budget; -1 without a bound.
  int64_t RemainingMs() const;
  uint32_t budgetMs() const { return budgetMs_; }

 private:
  uint32_t start_;
  uint32_t budgetMs_;
};

enum ReceiveResult : int32_t {
  kReceiveOk = 0,
  kReceiveBroken = -1,   // the connection failed or closed, or the server fell silent
  kReceiveLate = -2,     // the deadline passed first
  kReceiveStalled = -3,  // the transfer stalled (the stall watch's rule; silence too)
};

// Receives exactly length bytes, as RecvAll does, but gives up once the
// deadline has passed: no byte that arrives after it is taken. Each wait for
// more bytes still ends after the socket's own receive time-out. With a
// stall watch, every byte taken is counted on it, and the receive gives up
// once it says the transfer stalled; a silent server then counts as stalled.
ReceiveResult ReceiveAllBy(int socket, void* buffer, size_t length,
                           const ExchangeDeadline& deadline, StallWatch* stall = nullptr);
