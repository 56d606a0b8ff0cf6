#include "shell/bars/ticker.h"

#include "platform/clock.h"

std::atomic<int32_t> g_idleTicks{0};
int32_t g_frameModeCountdown = 0;
CriticalSection g_frameModeLock;

void TickerThread() {
  for (;;) {
    Sleep(500);
    g_idleTicks.fetch_add(1, std::memory_order_relaxed);
    g_caretBlink.Flip();
    CriticalSectionGuard guard(g_frameModeLock);
    if (g_frameModeCountdown > 0) --g_frameModeCountdown;
  }
}

void StartTickerThread() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  StartDetachedThread(TickerThread);
}
