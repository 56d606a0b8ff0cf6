#include "board/state/view_state.h"

#include "storage/workspace_header.h"

std::atomic<int32_t> g_baseFrameRate{0};
std::atomic<int32_t> g_frameRate{0};
std::atomic<int32_t> g_autosavePeriod{10};
std::atomic<int32_t> g_noThrottleSeconds{-1};
std::atomic<int32_t> g_updateAvailable{0};

void ApplyHeaderPacing(const HeaderPacing& pacing) {
  g_baseFrameRate = pacing.baseFrameRate;
  g_frameRate = pacing.frameRate;
  g_autosavePeriod = pacing.autosavePeriod;
  if (g_updateAvailable == 1) g_noThrottleSeconds = pacing.noThrottleSecondsOnUpdate;
}

BoardView g_boardView;
std::atomic<float> g_boardZoom{1.0f};

WindowPlacement g_window;

PIMAGE g_boardCanvas = nullptr;
PIMAGE g_statusDotImages[4] = {};
PIMAGE g_accentDotImage = nullptr;

void RestoreBoardCanvas() { settarget(g_boardCanvas); }

int32_t g_pulseOwner = -1;
CaseJump g_caseJump;

int CurrentSkin() { return g_workspaceHeader.skin; }

int32_t g_cardSelected = -1;
int32_t g_actionBarVisible = -1;
