#include "shell/entry/frame_loop.h"

#include <algorithm>

#include "analysis/explorer.h"
#include "assistant/assistant_window.h"
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/view_state.h"
#include "collab/change_event_queue.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/key_code.h"
#include "shell/bars/ticker.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_draw.h"
#include "shell/entry/frame_redraw.h"
#include "shell/entry/incoming_changes.h"
#include "shell/entry/memory_end.h"
#include "shell/entry/test_mode.h"
#include "shell/input/input_routing.h"
#include "shell/view/main_view.h"
#include "shell/view/user_notice.h"
#include "storage/product_config.h"
#include "storage/workspace_header.h"

WindowHandle g_mainWindow = 0;
uint8_t g_noMouseMessage = 0;
uint8_t g_noKeyMessage = 0;
int32_t g_resizePending = 0;
int32_t g_testMode = 0;
int32_t g_testStepCountdown = 0;

namespace {

constexpr int kForegroundRate = 30;
constexpr int kHighPerformanceRate = 60;
constexpr int kMinimisedRate = 6;
constexpr int kRelayoutRate = 75;
// Ticks (half-seconds) without input after which the rate drops to 30.
constexpr int kIdleTicks = 5;
// The two link commands that Ctrl+Alt runs at once.
constexpr int kLinkCommand = 50;
constexpr int kLinkFromListCommand = 51;

bool InForeground() { return GetForegroundWindow() == g_mainWindow; }

// The key-input mode has run its five ticks since the last key.
bool KeyInputModeOver() {
  CriticalSectionGuard guard(g_frameModeLock);
  return g_frameModeCountdown <= 0;
}


bool WindowDragging(const InputState& input) { return input.dragRegion == kDragWindow; }

// A window drag runs the loop at its own quick rate for the moves, which
// change nothing the window shows; its frames are composed at the base
// rate, the pace the window had before the drag.
bool DragFrameDue() {
  static uint32_t lastComposed = 0;
  const uint32_t now = FrameClock();
  if (now - lastComposed < 1000u / static_cast<uint32_t>(std::max(1, g_baseFrameRate.load()))) return false;
  lastComposed = now;
  return true;
}

// The pending resize of the window-size keys: the window itself is not
// re-created, only the view and the saved size follow.
void ApplyPendingResize() {
  g_resizePending = 0;
  ResizeMainView(g_window.width, g_window.height);
  EditWorkspaceHeader([](WorkspaceHeader& h) {
    h.windowWidth = static_cast<uint16_t>(g_window.width);
    h.windowHeight = static_cast<uint16_t>(g_window.height);
  });
  SaveWorkspaceHeader();
}

}  // namespace

void UpdateBaseFrameRate() {
  if (IsOptionOn(OptionSwitch::HIGH_PERFORMANCE)) {
    g_baseFrameRate = kHighPerformanceRate;
    g_idleTicks = 0;
  } else if (InForeground()) {
    g_baseFrameRate = kForegroundRate;
  }
}

void ChooseFrameRate() {
  if (g_animationMode != ANIM_NONE) {
    if (g_animationMode == ANIM_KEY_INPUT && KeyInputModeOver()) {
      g_animationMode = ANIM_NONE;  // the rate stays for this frame
    } else {
      g_frameRate = g_animationRate;
    }
    return;
  }
  if (g_noMouseMessage == 1 && g_noKeyMessage == 1 && g_noThrottleSeconds <= 0) {
    if (!InForeground() && IsIconic(g_mainWindow)) g_frameRate = kMinimisedRate;
    else g_frameRate = g_idleTicks > kIdleTicks ? kForegroundRate : g_baseFrameRate.load();
    return;
  }
  g_frameRate = g_baseFrameRate.load();
  g_idleTicks = 0;
}

void PollKeyboard(CMainView& view) {
  InputState& input = view.input;
  if (InForeground()) {
    input.ctrlHeld = (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? 1 : 0;
    if ((GetAsyncKeyState(VK_MENU) & 0x8000) && input.ctrlHeld) {
      input.ctrlAltHeld = 1;
      input.lastDefaultCommand = BuildAutoMenu(input.hoverRegion, input.mouseX, input.mouseY, 1);
      if (input.lastDefaultCommand == kLinkCommand || input.lastDefaultCommand == kLinkFromListCommand)
        ExecuteMenuCommand(input, input.lastDefaultCommand);
    } else {
      input.ctrlAltHeld = 0;
    }
  } else {
    input.ctrlHeld = 0;
    input.ctrlAltHeld = 0;
  }
  if (!kbmsg()) {
    g_noKeyMessage = 1;
    return;
  }
  g_noKeyMessage = 0;
  SetAnimationMode(ANIM_KEY_INPUT);
  // Every key typed since the last frame, in order: fast typing keeps pace
  // with the hand. A key that starts a board load, or asks for a new window
  // generation or the end, leaves the rest queued for when that is done.
  do {
    const key_msg message = getkey();
    if (std::optional<int> code = TranslateKeyMessage(message))
      RouteKey(view, static_cast<KeyCode>(*code), message.repeat ? KeyPress::kRepeat : KeyPress::kFirst);
  } while (kbmsg() && BoardLoadComplete() && g_appState == RUNNING);
}

namespace {

// The frames of RunFrameLoop, until one ends it.
int RunFrames(CMainView& view) {
  InputState& input = view.input;
  for (;;) {
    UpdateBaseFrameRate();
    if (!is_run()) {
      g_appState = QUIT;
      return 0;
    }
    const int32_t state = g_appState;
    if (IsAppEnding(state)) return 0;
    if (state == RELAYOUT) {
      g_frameRate = kRelayoutRate;
      return RELAYOUT;
    }
    if (state == RESTART_WINDOW) return RESTART_WINDOW;
    RunMainThreadTasks();
    StepAssistantFrame();  // the streamed answer reaches the Report whatever the pointer rests on

    if (g_testMode == 1) {
      if (g_testStepCountdown > 0) {
        --g_testStepCountdown;
      } else {
        TestModeStep(input);
        if (g_testMode == 1) --g_testStepCountdown;
      }
    }

    ChooseFrameRate();

    const bool changeWaiting = IncomingChangeCount() > 0;
    if (!WindowDragging(input)) {
      ApplyNextIncomingChange();
      // The last frame showed nothing new and nothing has happened since:
      // the steps below would find nothing either.
      if (!changeWaiting && !WindowDragging(input) && MainWindowAtRest(view)) {
        ExplorerFrameNotComposed();
        delay_fps(g_frameRate, false);
        continue;
      }
      if (!WindowDragging(input) && UpdateHover(view) != 0) {
        g_appState = QUIT;
        return 0;
      }
    }

    g_noMouseMessage = mousemsg() ? 0 : 1;

    if (NoticeShown()) {
      NoticeInput();  // modal: nothing behind it takes input
    } else if (BoardLoadComplete()) {
      if (!WindowDragging(input)) PollKeyboard(view);
      if (BoardLoadComplete()) DispatchMouse(view);
    }

    // A frame that would show the same as the last one is not composed;
    // the window keeps showing the last. A moving window goes on showing
    // what changes meanwhile (a streamed answer), at the base rate.
    bool composed = false;
    const bool anyInput = changeWaiting || g_noMouseMessage == 0 || g_noKeyMessage == 0;
    ScreenRect part{};
    if ((!WindowDragging(input) || DragFrameDue()) && MainFrameNeedsDrawing(view, anyInput, &part)) {
      // Only a part changed: the same layers are drawn, limited to it; the
      // rest of the frame image already shows what they would draw there.
      const bool partial = part.left < part.right;
      if (partial) LimitDrawing(g_frameImage, part.left, part.top, part.right, part.bottom);
      if (DrawMainFrame(input) == -1) {
        UnlimitDrawing(g_frameImage);
        g_appState = QUIT;
        return 0;
      }
      composed = true;
      NoteMainFrameComposed();
      DrawNotice();
      if (partial) {
        UnlimitDrawing(g_frameImage);
        PresentOnlyPart(part);
      }
    }

    if (!composed && !WindowDragging(input)) ExplorerFrameNotComposed();

    if (g_resizePending == 1) {
      ApplyPendingResize();
      RequestRedraw();
    }

    delay_fps(g_frameRate, composed);
  }
}

}  // namespace

int RunFrameLoop() {
  CMainView& view = *g_mainView;
  g_appState = RUNNING;
  g_mainWindow = getHWnd();
  SwitchToThisWindow(g_mainWindow);
  ForgetMainFrame();
  for (;;) {
    try {
      return RunFrames(view);
    } catch (const CommandRefusedForMemory& refused) {
      // The command changed nothing: the frames go on, the notice first.
      UnlimitDrawing(g_frameImage);
      TellRefusedForMemory(refused);
      RequestRedraw();
    } catch (const std::bad_alloc&) {
      EndForMemory();
      return 0;
    }
  }
}
