#include "shell/entry/frame_redraw.h"

#include <string>

#include "assistant/chat_client.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/discovered_workspaces.h"
#include "collab/peer_table.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/bars/ticker.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/view/main_view.h"

namespace {

// How long frames keep coming after input: longer than any movement that
// input starts and that runs in the frame steps on its own (hover fades,
// the zoom and jump steps, the timeline's scroll).
constexpr uint32_t kSettleMs = 1000;

// The frames' own bookkeeping, per window.
struct Shown {
  bool composed = false;     // a frame was composed since the last Forget
  bool drewLast = false;     // the last frame asked was composed
  bool moving = false;       // the last frame moved by itself
  uint32_t settleUntil = 0;  // frame clock
  int32_t caretPhase = 0;
  bool caretRead = false;    // the last composed frame showed a caret
};

// What the main window shows of the state that changes without a message
// to the window.
struct MainLooks {
  int32_t peerCount = 0;
  bool peerTableChanged = false;
  int32_t updateAvailable = 0;
  int32_t dwellState = 0;
  int lockedMinute = -1;
  int32_t llmStatus = -1;  // a request's start and end change the assistant's panels
  bool operator==(const MainLooks&) const = default;
};

// The same for the start window.
struct StartLooks {
  int discovered = 0;
  std::string statusText;
  bool operator==(const StartLooks&) const = default;
};

Shown g_main;
Shown g_start;
MainLooks g_mainLooks;
StartLooks g_startLooks;

bool Settling(const Shown& s, uint32_t now) { return static_cast<int32_t>(s.settleUntil - now) > 0; }

bool CaretTurned(const Shown& s) { return s.caretRead && g_caretBlink.Peek() != s.caretPhase; }

// The steps both windows share: the request (always taken), the yardstick
// mode, the first frame, input and its settling time, a movement and the
// frame after it, the caret's turn.
bool CommonNeedsDrawing(Shown& s, bool input, bool moving) {
  bool draw = TakeRedrawRequest();
  const uint32_t now = FrameClock();
  if (input) s.settleUntil = now + kSettleMs;
  draw = RedrawEveryFrame() || !s.composed || draw;
  draw = Settling(s, now) || draw;
  draw = moving || s.moving || draw;
  s.moving = moving;
  draw = CaretTurned(s) || draw;
  return draw;
}

// Whether a window whose last frame composed nothing still has nothing to
// do: no request, no input waiting or held, no movement, no caret turn.
// Its settling time ran out before that frame, and only input renews it.
bool CommonAtRest(const Shown& s, bool moving) {
  if (!s.composed || s.drewLast || RedrawEveryFrame() || RedrawRequested()) return false;
  if (mousemsg() || kbmsg() || input::AnyButtonHeld()) return false;
  if ((GetAsyncKeyState(VK_CONTROL) | GetAsyncKeyState(VK_MENU)) & 0x8000) return false;
  return !moving && !CaretTurned(s);
}

// A read since the last composed frame stays noted: the frame's own steps
// before composing (the hover pass renders the front card's body page, caret
// and all) drew part of what this frame shows.
void BeginComposing(Shown& s) { s.caretPhase = g_caretBlink.Peek(); }

void EndComposing(Shown& s) {
  s.caretRead = g_caretBlink.TakeRead();
  s.composed = true;
}

int LockedViewMinute(const InputState& state) {
  if (state.viewLocked != 1) return -1;
  const struct tm now = LocalTimeNow();
  return now.tm_hour * 60 + now.tm_min;
}

// The relation explorer and a streamed answer are not here: what moves in
// them asks for its own frames (the whole window or the part that moves).
bool MainMoving() {
  return g_animationMode != ANIM_NONE || g_boardLoadProgress.load() < 100.0f || g_testMode == 1;
}

MainLooks CurrentMainLooks(const CMainView& view) {
  return {g_peerCount.load(), g_peerTableChanged.load(), g_updateAvailable.load(), view.hoverDwell.State(),
          LockedViewMinute(view.input), g_llmStatus.load() < 0 ? -1 : g_llmStatus.load()};
}

bool StartMoving() { return g_startLoad.loadState.load() == StartLoadPhase::kLoading; }

StartLooks CurrentStartLooks() { return {DiscoveredWorkspaceCount(), g_startLoad.StatusText()}; }

}  // namespace

bool MainFrameNeedsDrawing(const CMainView& view, bool input, ScreenRect* part) {
  MainLooks looks = CurrentMainLooks(view);
  const bool whole = CommonNeedsDrawing(g_main, input, MainMoving()) || !(looks == g_mainLooks);
  ScreenRect asked{};
  const bool partAsked = TakeRedrawPart(&asked);
  if (part) *part = whole || !partAsked ? ScreenRect{} : asked;
  // A caller that composes whole frames only takes the part as the whole.
  const bool draw = whole || partAsked;
  g_main.drewLast = draw;
  if (!draw) return false;
  g_mainLooks = looks;
  BeginComposing(g_main);
  return true;
}

void NoteMainFrameComposed() { EndComposing(g_main); }

bool MainWindowAtRest(const CMainView& view) {
  return CommonAtRest(g_main, MainMoving()) && IncomingChangeCount() == 0 &&
         CurrentMainLooks(view) == g_mainLooks;
}

void ForgetMainFrame() {
  g_main = Shown{};
  g_mainLooks = MainLooks{};
}

bool StartFrameNeedsDrawing(bool input) {
  StartLooks looks = CurrentStartLooks();
  const bool draw = CommonNeedsDrawing(g_start, input, StartMoving()) || !(looks == g_startLooks);
  g_start.drewLast = draw;
  if (!draw) return false;
  g_startLooks = std::move(looks);
  BeginComposing(g_start);
  return true;
}

void NoteStartFrameComposed() { EndComposing(g_start); }

bool StartWindowAtRest() { return CommonAtRest(g_start, StartMoving()) && CurrentStartLooks() == g_startLooks; }

void ForgetStartFrame() {
  g_start = Shown{};
  g_startLooks = StartLooks{};
}
