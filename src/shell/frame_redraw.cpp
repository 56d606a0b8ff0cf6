#include "shell/frame_redraw.h"

#include <string>

#include "assistant/chat_client.h"
#include "board/board_load_progress.h"
#include "board/input_state.h"
#include "board/panel_stack.h"
#include "board/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/discovered_workspaces.h"
#include "collab/peer_table.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "shell/animation_mode.h"
#include "shell/frame_loop.h"
#include "shell/load_workspace_thread.h"
#include "shell/menu_context.h"
#include "shell/ticker.h"

namespace {

// How long frames keep coming after input: longer than any movement that
// input starts and that runs in the frame steps on its own (hover fades,
// the zoom and jump steps, the timeline's scroll).
constexpr uint32_t kSettleMs = 1000;

// What the last composed frame showed of the state that changes without a
// message to the window, and the frames' own bookkeeping.
struct Shown {
  bool composed = false;        // a frame was composed since the last Forget
  bool moving = false;          // the last frame moved by itself
  uint32_t settleUntil = 0;     // frame clock
  int32_t caretPhase = 0;
  bool caretRead = false;       // the last composed frame showed a caret
  // Main window.
  int32_t peerCount = 0;
  bool peerTableChanged = false;
  int32_t updateAvailable = 0;
  int32_t dwellState = 0;
  int lockedMinute = -1;
  // Start window.
  int discovered = 0;
  std::string statusText;
};

Shown g_main;
Shown g_start;

bool Settling(Shown& s, bool input) {
  const uint32_t now = FrameClock();
  if (input) s.settleUntil = now + kSettleMs;
  return static_cast<int32_t>(s.settleUntil - now) > 0;
}

// The steps both windows share: the request (always taken), the yardstick
// mode, the first frame, input and its settling time, a movement and the
// frame after it, the caret's turn.
bool CommonNeedsDrawing(Shown& s, bool input, bool moving) {
  bool draw = TakeRedrawRequest();
  draw = RedrawEveryFrame() || !s.composed || draw;
  draw = Settling(s, input) || draw;
  draw = moving || s.moving || draw;
  s.moving = moving;
  draw = (s.caretRead && g_caretBlink.Peek() != s.caretPhase) || draw;
  return draw;
}

void BeginComposing(Shown& s) {
  s.caretPhase = g_caretBlink.Peek();
  g_caretBlink.TakeRead();
}

void EndComposing(Shown& s) {
  s.caretRead = g_caretBlink.TakeRead();
  s.composed = true;
}

int LockedViewMinute() {
  if (g_viewLocked != 1) return -1;
  const struct tm now = LocalTimeNow();
  return now.tm_hour * 60 + now.tm_min;
}

}  // namespace

bool MainFrameNeedsDrawing(bool input) {
  const bool moving = g_animationMode != ANIM_NONE || g_boardLoadProgress.load() < 100.0f ||
                      RelationExplorerOpen() || g_llmStatus.load() >= 0 || g_testMode == 1;
  bool draw = CommonNeedsDrawing(g_main, input, moving);
  const int32_t peers = g_peerCount.load();
  const bool peersChanged = g_peerTableChanged.load();
  const int32_t update = g_updateAvailable.load();
  const int32_t dwell = g_dwellState.load();
  const int minute = LockedViewMinute();
  draw = draw || peers != g_main.peerCount || peersChanged != g_main.peerTableChanged ||
         update != g_main.updateAvailable || dwell != g_main.dwellState ||
         minute != g_main.lockedMinute;
  if (!draw) return false;
  g_main.peerCount = peers;
  g_main.peerTableChanged = peersChanged;
  g_main.updateAvailable = update;
  g_main.dwellState = dwell;
  g_main.lockedMinute = minute;
  BeginComposing(g_main);
  return true;
}

void NoteMainFrameComposed() { EndComposing(g_main); }

void ForgetMainFrame() { g_main = Shown{}; }

bool StartFrameNeedsDrawing(bool input) {
  const bool moving = g_startLoad.loadState.load() == StartLoadPhase::kLoading;
  bool draw = CommonNeedsDrawing(g_start, input, moving);
  const int discovered = DiscoveredWorkspaceCount();
  std::string status = g_startLoad.StatusText();
  draw = draw || discovered != g_start.discovered || status != g_start.statusText;
  if (!draw) return false;
  g_start.discovered = discovered;
  g_start.statusText = std::move(status);
  BeginComposing(g_start);
  return true;
}

void NoteStartFrameComposed() { EndComposing(g_start); }

void ForgetStartFrame() { g_start = Shown{}; }
