#include "platform/clock.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <thread>

namespace {

// The manual clock's state lives here rather than in the object, so that a
// thread still reading the clock after a test's clock has gone reads the
// system clock instead of freed memory.
std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manualTickMs{0};  // the monotonic reading
std::atomic<int64_t> g_manualWallBaseMs{0};  // wall ms = base + tick ms

uint64_t SystemTickMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t SystemWallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

uint32_t GetTickCount() {
  uint64_t ms = g_manual.load(std::memory_order_acquire) ? g_manualTickMs.load() : SystemTickMs();
  return static_cast<uint32_t>(ms);
}

time_t WallClockNow() {
  if (!g_manual.load(std::memory_order_acquire)) return std::time(nullptr);
  int64_t ms = g_manualWallBaseMs.load() + static_cast<int64_t>(g_manualTickMs.load());
  return static_cast<time_t>(ms / 1000);
}

struct tm LocalTime(time_t t) {
  struct tm out {};
  localtime_r(&t, &out);
  return out;
}

struct tm LocalTimeNow() { return LocalTime(WallClockNow()); }

void Sleep(uint32_t milliseconds) {
  if (g_manual.load(std::memory_order_acquire)) {
    g_manualTickMs.fetch_add(milliseconds);
    std::this_thread::yield();  // the others get their turn, as a real sleep gives it
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ManualClock::ManualClock() {
  assert(!g_manual.load());
  uint64_t tick = SystemTickMs();
  g_manualTickMs.store(tick);
  g_manualWallBaseMs.store(SystemWallMs() - static_cast<int64_t>(tick));
  g_manual.store(true, std::memory_order_release);
}

ManualClock::~ManualClock() { g_manual.store(false, std::memory_order_release); }

void ManualClock::Advance(uint32_t milliseconds) { g_manualTickMs.fetch_add(milliseconds); }
