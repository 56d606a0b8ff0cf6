#include "storage/random.h"

std::atomic<int32_t> g_rngSeed{1};

int32_t ParkMillerStep(int32_t x) {
  // Schrage: 16807 * x mod (2^31 - 1) without a 64-bit product; the
  // truncating division keeps every intermediate inside 32 bits, even for
  // a negative state.
  int32_t hi = x / 127773;
  int32_t lo = x % 127773;
  int32_t t = 16807 * lo - 2836 * hi;
  return t > 0 ? t : t + 2147483647;
}

int32_t NextRandom() {
  int32_t x = g_rngSeed.load(std::memory_order_relaxed);
  int32_t next;
  do {
    next = ParkMillerStep(x);
  } while (!g_rngSeed.compare_exchange_weak(x, next, std::memory_order_relaxed));
  return next;
}
