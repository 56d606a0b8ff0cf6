// The relation explorer's hooks into the shell, and the board's call that
// closes it.
#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "shell/bars/ticker.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_draw.h"
#include "shell/view/backdrop.h"

void InstallExplorer() {
  g_regionSources.explorerOpen = [] { return ExplorerIsOpen(); };
  g_boardHooks.closeExplorer = [] {
    // The board may call this at any time: with the explorer closed or no explorer object, nothing
    // happens.
    if (!ExplorerIsOpen() || !g_relationExplorer) return;
    RefreshExplorerBackdrop();
    g_relationExplorer->CloseOverlay();
  };
  g_explorerHooks.refreshExplorerBackdrop = [] { RefreshExplorerBackdrop(); };
  g_explorerHooks.setAnimationMode = [](int32_t mode) {
    // Any negative mode means none, so -1 clears the animation mode, while 2 sets mode 2.
    if (mode < 0) ClearAnimationMode();
    else SetAnimationMode(mode);
  };
  // Zeroing the idle count keeps ChooseFrameRate from dropping to the idle rate, which needs more
  // than kIdleTicks ticks without input.
  g_explorerHooks.resetIdle = [] { g_idleTicks = 0; };
}
