// The half-second beat of the interface: caret blink, idle count and the
// countdown of the key-activity frame rate. Started by the start window;
// runs until the program's end stops it.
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

// The thread body: returns only once StopTickerThread asks it to.
void TickerThread();

// Starts TickerThread unless it runs already.
void StartTickerThread();
// Ends the thread and returns once it is joined; a later start runs it again.
void StopTickerThread();
