/*
 * Runs the interface's half-second beat on its own thread. Each wake adds an idle tick, flips the
 * caret blink and, under g_frameModeLock, counts g_frameModeCountdown down, stopping at zero.
 */
#include "shell/bars/ticker.h"

#include "platform/clock.h"
#include "platform/stoppable_thread.h"

std::atomic<int32_t> g_idleTicks{0};
int32_t g_frameModeCountdown = 0;
CriticalSection g_frameModeLock;

namespace {

StoppableThread& g_tickerThread = *new StoppableThread;

}  // namespace

void TickerThread() {
  while (g_tickerThread.SleepWhileRunning(500)) {
    g_idleTicks.fetch_add(1, std::memory_order_relaxed);
    g_caretBlink.Flip();
    CriticalSectionGuard guard(g_frameModeLock);
    if (g_frameModeCountdown > 0) --g_frameModeCountdown;
  }
}

void StartTickerThread() { g_tickerThread.Start(TickerThread); }

void StopTickerThread() { g_tickerThread.Stop(); }
