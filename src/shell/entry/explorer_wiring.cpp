// The relation explorer reached from the key router, the mouse dispatcher,
// the hover step, the board switch and the assessment windows.
#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "shell/bars/ticker.h"
#include "shell/entry/animation_mode.h"
#include "shell/input/input_calls.h"
#include "shell/view/backdrop.h"
#include "shell/view/main_view.h"

void InstallExplorer() {
  g_inputCalls.explorerOnKey = [](int key) {
    if (g_relationExplorer) g_relationExplorer->OnKey(key);
  };
  g_inputCalls.explorerOnDrag = [](const mouse_msg& m, int dx, int dy, int event) {
    return OnExplorerDrag(m.x, m.y, dx, dy, event);
  };
  g_inputCalls.explorerEndDrag = [] {
    const mouse_msg& m = g_mainView ? g_mainView->lastMouse : mouse_msg{};
    OnExplorerDrag(m.x, m.y, 0, 0, 3);
  };
  g_inputCalls.explorerOnMouse = [](int x, int y) { OnExplorerMouse(x, y); };
  g_regionSources.explorerOpen = [] { return ExplorerIsOpen(); };
  g_boardHooks.closeExplorer = [] {
    if (!ExplorerIsOpen() || !g_relationExplorer) return;
    RefreshExplorerBackdrop();
    g_relationExplorer->CloseOverlay();
  };
  g_assessmentHooks.explorerClearRings = [] { ClearExplorerPulseRings(); };
  g_assessmentHooks.explorerMarkNode = [](const NodeRef& node, float actual) { SetExplorerPulseRing(actual, node); };
  g_explorerHooks.refreshExplorerBackdrop = [] { RefreshExplorerBackdrop(); };
  g_explorerHooks.setAnimationMode = [](int32_t mode) {
    if (mode < 0) ClearAnimationMode();
    else SetAnimationMode(mode);
  };
  g_explorerHooks.resetIdle = [] { g_idleTicks = 0; };
}
