/*
 * Defines the shared pacing atomics, each starting at its program-load value until something
 * stores another.
 */
#include "storage/workspace_header_pacing.h"

std::atomic<int32_t> g_baseFrameRate{0};
std::atomic<int32_t> g_frameRate{0};
std::atomic<int32_t> g_autosavePeriod{10};
std::atomic<int32_t> g_noThrottleSeconds{-1};
std::atomic<int32_t> g_updateAvailable{0};
