/*
 * Defines the view-state globals at their program-load values and the two writers that touch many
 * at once: ApplyHeaderPacing copies an opened header's pacing into the atomics, and ResetViewState
 * writes every listed global back, leaving the status and accent dot images as they are.
 */
#include "board/state/view_state.h"

#include "storage/workspace_header.h"

namespace {

// The values at program load, which a reset puts back.
constexpr int32_t kStartAutosavePeriod = 10;
constexpr int32_t kNoThrottleNone = -1;
constexpr float kStartZoom = 1.0f;
constexpr int32_t kNoPulseOwner = -1;
constexpr int32_t kNoCardSelected = -1;
constexpr int32_t kActionBarHidden = -1;

}  // namespace

std::atomic<int32_t> g_baseFrameRate{0};
std::atomic<int32_t> g_frameRate{0};
std::atomic<int32_t> g_autosavePeriod{kStartAutosavePeriod};
std::atomic<int32_t> g_noThrottleSeconds{kNoThrottleNone};
std::atomic<int32_t> g_updateAvailable{0};

void ApplyHeaderPacing(const HeaderPacing& pacing) {
  g_baseFrameRate = pacing.baseFrameRate;
  g_frameRate = pacing.frameRate;
  g_autosavePeriod = pacing.autosavePeriod;
  // Only an update flag of exactly 1 starts the countdown; otherwise it keeps its current value,
  // which is -1 right after load.
  if (g_updateAvailable == 1) g_noThrottleSeconds = pacing.noThrottleSecondsOnUpdate;
}

BoardView g_boardView;
std::atomic<float> g_boardZoom{kStartZoom};

WindowPlacement g_window;

PIMAGE g_boardCanvas = nullptr;
PIMAGE g_statusDotImages[4] = {};
PIMAGE g_accentDotImage = nullptr;

// With g_boardCanvas null this targets the window image.
void RestoreBoardCanvas() { settarget(g_boardCanvas); }

int32_t g_pulseOwner = kNoPulseOwner;
CaseJump g_caseJump;

int CurrentSkin() { return g_workspaceHeader.skin; }

int32_t g_cardSelected = kNoCardSelected;
int32_t g_actionBarVisible = kActionBarHidden;

// Each line restores the same value its definition above starts with, so a reset and a fresh load
// agree.
void ResetViewState() {
  g_baseFrameRate = 0;
  g_frameRate = 0;
  g_autosavePeriod = kStartAutosavePeriod;
  g_noThrottleSeconds = kNoThrottleNone;
  g_updateAvailable = 0;
  g_boardView = BoardView{};
  g_boardZoom = kStartZoom;
  g_window = WindowPlacement{};
  // Until the main view sets a canvas again, cards draw into the window image.
  g_boardCanvas = nullptr;
  g_pulseOwner = kNoPulseOwner;
  g_caseJump = CaseJump{};
  g_cardSelected = kNoCardSelected;
  g_actionBarVisible = kActionBarHidden;
}
