// The pacing values that opening a workspace header resets: the frame loop's
// rates, the autosave period and the no-throttle countdown, and the
// update-available flag that decides the countdown. They are read by other
// threads without a lock, hence atomics. Owned here so that the header code
// can set them without reaching up into the shell.
#pragma once

#include <atomic>
#include <cstdint>

// The frame loop's rate when nothing special happens: 0 at program load, 30
// once a workspace header has been opened.
extern std::atomic<int32_t> g_baseFrameRate;
// The rate handed to delay_fps at the end of a frame.
extern std::atomic<int32_t> g_frameRate;
// Seconds between autosave passes: 10 at program load, 1 once a header has
// been opened.
extern std::atomic<int32_t> g_autosavePeriod;
// While above 0 the frame loop does not lower its rate; counted down once a
// second by the autosave thread. -1 at program load.
extern std::atomic<int32_t> g_noThrottleSeconds;
// 1 when a newer version is known (set by whatever learns of it), else 0.
extern std::atomic<int32_t> g_updateAvailable;
