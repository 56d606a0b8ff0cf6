// The half-second beat of the interface: caret blink, idle count and the
// countdown of the key-activity frame rate. Started once by the start
// window; runs until the process ends.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads.h"

// Half-seconds counted by the ticker; the frame loop resets it.
extern std::atomic<int32_t> g_idleTicks;
// Caret phase, 0 or 1; every text editor draws its caret while it is 1.
extern std::atomic<int32_t> g_caretBlink;
// Half-seconds left of the key-activity frame rate; under g_frameModeLock.
extern int32_t g_frameModeCountdown;
extern CriticalSection g_frameModeLock;

// The thread body: never returns.
void TickerThread();

// Starts TickerThread unless it runs already.
void StartTickerThread();
