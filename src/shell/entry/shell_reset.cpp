/*
 * Takes the shell back to the state a fresh start window expects: the main view and every panel,
 * label, notice and menu context are freed or emptied, the start page and load state are reset,
 * the recent list and service configuration are forgotten, and the window, input, test, idle and
 * animation counters and skin and backdrop settings return to their first values.
 */
#include "shell/entry/shell_reset.h"

#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "shell/bars/bar_panels.h"
#include "shell/bars/ticker.h"
#include "shell/bars/top_bar.h"
#include "shell/commands/command_set.h"
#include "shell/commands/menu_context.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/entry/test_mode.h"
#include "shell/start/start_page.h"
#include "shell/view/assistant_panels.h"
#include "shell/view/backdrop.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view.h"
#include "shell/view/peer_list_view.h"
#include "shell/view/problem_labels.h"
#include "shell/view/skin.h"
#include "shell/view/user_notice.h"
#include "storage/recent_workspaces.h"
#include "storage/service_config.h"

void ForgetShellState() {
  // The view goes first; the frees below are given an empty InputState instead of the view's.
  delete g_mainView;
  g_mainView = nullptr;
  // With no view there is no input state to clear beside the pieces.
  InputState none;
  ResetInputState(none);
  FreeAssistantPanels();
  FreeBarPanels();
  FreeBoardPanels(none);
  FreePeerListPanel();
  FreeCommandSet();
  ResetPanelStack(none);
  ClearProblemLabels();
  ClearNotices();
  g_menuContext = CMenuContext{};

  // Start page and load state back to idle, with no status text.
  g_startPage.reset();
  g_startLoad.Reset();
  // What the start window reads from the program folder.
  ForgetRecentList();
  ForgetServiceConfig();

  g_mainWindow = 0;
  g_noMouseMessage = 0;
  g_noKeyMessage = 0;
  g_testMode = 0;
  g_testStepCountdown = 0;
  g_testActionCountdown = kTestActionCountdownStart;
  g_closeRequested = 0;
  g_idleTicks = 0;
  g_frameModeCountdown = 0;
  ClearAnimationMode();

  // -1 means no skin applied yet.
  g_appliedSkin = -1;
  g_backdropBlurCount = kBackdropBlurDone;
  g_backdropOffsetX = 0;
  g_backdropOffsetY = 0;
}
