/*
 * Keeps the current animation mode and its frame rate, looked up from one of two per-mode tables
 * by the high-performance option. Key input also arms a countdown under the frame-mode lock.
 */
#include "shell/entry/animation_mode.h"

#include "shell/bars/ticker.h"
#include "storage/product_config.h"

int32_t g_animationMode = ANIM_NONE;
int32_t g_animationRate = 0;

namespace {

// Indexed by mode: ANIM_PANNING (3) runs at 30 fps here and at 60 in the high-performance table.
constexpr int kNormalRates[kAnimationRateCount] = {60, 180, 60, 30, 30, 30, 30, 30, 30, 30, 30};
constexpr int kHighPerformanceRates[kAnimationRateCount] = {60, 180, 60, 60, 60, 60,
                                                            60, 60,  60, 60, 60};
// Half-second ticks the key-input mode lasts after the last key.
constexpr int32_t kKeyInputTicks = 5;

}  // namespace

int AnimationRate(int mode, bool highPerformance) {
  if (mode < 0 || mode >= kAnimationRateCount) return 0;
  return highPerformance ? kHighPerformanceRates[mode] : kNormalRates[mode];
}

int SetAnimationMode(int mode) {
  if (mode < 0 || mode >= kAnimationRateCount) return -1;
  g_animationMode = mode;
  g_idleTicks = 0;
  g_animationRate = AnimationRate(mode, IsOptionOn(OptionSwitch::HIGH_PERFORMANCE));
  if (mode == ANIM_KEY_INPUT) {
    CriticalSectionGuard guard(g_frameModeLock);
    g_frameModeCountdown = kKeyInputTicks;
  }
  return 0;
}

void ClearAnimationMode() { g_animationMode = ANIM_NONE; }

void EndAnimationMode(int mode) {
  // A mode that has already replaced `mode` keeps running; for example,
  // EndAnimationMode(ANIM_ZOOM) after a drag started leaves ANIM_DRAGGING.
  if (g_animationMode == mode) ClearAnimationMode();
}
