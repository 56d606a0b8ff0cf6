// The half-second beat of the interface: caret blink, idle count and the
// countdown of the key-activity frame rate. Started once by the start
// window; runs until the process ends.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/state/caret_blink.h"
#include "platform/threads.h"

// Half-seconds counted by the ticker; the frame loop resets it.
extern std::atomic<int32_t> g_idleTicks;
// Half-seconds left of the key-activity frame rate; under g_frameModeLock.
extern int32_t g_frameModeCountdown;
extern CriticalSection g_frameModeLock;

// The thread body: never returns.
void TickerThread();

// Starts TickerThread unless it runs already.
void StartTickerThread();
