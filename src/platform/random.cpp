/*
 * One clock-seeded Mersenne Twister behind one mutex serves every call. Each public function takes
 * the lock, and Engine seeds lazily on first use.
 */
#include "platform/random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace {

std::mutex g_lock;
std::mt19937 g_engine;
bool g_seeded = false;

void SeedWithLockHeld() {
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  // Folding the high half of the tick count into the low half keeps both halves in the 32-bit
  // seed.
  g_engine.seed(static_cast<std::mt19937::result_type>(now ^ (now >> 32)));
  g_seeded = true;
}

std::mt19937& Engine() {
  if (!g_seeded) SeedWithLockHeld();
  return g_engine;
}

}  // namespace

void randomize() {
  std::lock_guard<std::mutex> lock(g_lock);
  SeedWithLockHeld();
}

uint32_t random(uint32_t n) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (n == 0) return static_cast<uint32_t>(Engine()());
  return std::uniform_int_distribution<uint32_t>(0, n - 1)(Engine());
}

double randomf() {
  std::lock_guard<std::mutex> lock(g_lock);
  // 53 random bits over 2^53: never reaches 1.
  uint64_t hi = Engine()() >> 5, lo = Engine()() >> 6;
  return static_cast<double>((hi << 26) | lo) / 9007199254740992.0;
}
