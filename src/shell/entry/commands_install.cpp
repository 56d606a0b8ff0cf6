// The command set wired into the input routing: the popup menu, the input
// box, the rename box, the shortcuts that are commands and the long press.
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_calls.h"
#include "shell/commands/command_set.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands.h"
#include "shell/commands/menu_context.h"
#include "shell/entry/call_point.h"
#include "shell/input/input_calls.h"
#include "shell/view/main_view.h"

CommandCalls g_commandCalls;

void InstallCommands() {
  InitHoverDwellLock();
  // ---- popup menu ----
  g_inputCalls.menuShown = PopupMenuShown;
  g_inputCalls.menuOfTopBar = [] { return PopupMenuShown() && g_autoMenu->region == REGION_TOP_BAR; };
  g_inputCalls.menuOnKey = [](int key) {
    if (PopupMenuShown()) g_autoMenu->OnKey(key);
  };
  g_inputCalls.menuOnMouse = [](int x, int y) {
    if (PopupMenuShown()) g_autoMenu->OnMouse(x, y);
  };
  g_inputCalls.menuContains = [](int x, int y) { return PopupMenuShown() && g_autoMenu->HitTest(x, y) == 0; };
  g_inputCalls.openMenu = [](int region, int x, int y) {
    if (g_autoMenu) g_autoMenu->Build(region, x, y, -1);
  };
  g_inputCalls.closeMenu = [] {
    if (PopupMenuShown()) g_autoMenu->Close();
  };
  // ---- input box ----
  g_inputCalls.newBoxType = [] { return static_cast<int>(g_newBoxType.load()); };
  g_inputCalls.openNewBox = [](int type, int a, int b) { OpenBox(type, a, b); };
  g_inputCalls.newBoxOnKey = [](int key) { NewBoxOnKey(key); };
  g_inputCalls.newBoxOnHover = [](int x, int y) { NewBoxOnHover(x, y); };
  g_inputCalls.newBoxOnDrag = [](const mouse_msg& m, int event) { NewBoxOnDrag(m.x, m.y, event); };
  g_inputCalls.newBoxOnRelease = [](int, int x, int y) { NewBoxOnRelease(x, y); };
  // ---- rename box ----
  g_inputCalls.renameBoxOpen = [] { return g_renameBoxOpen.load() != 0; };
  g_inputCalls.renameBoxOnKey = [](int key) { RenameBoxOnKey(key); };
  g_inputCalls.renameBoxOnHover = [](int x, int y) { RenameBoxOnHover(x, y); };
  g_inputCalls.renameBoxOnDrag = [](int x, int y) { RenameBoxOnDrag(x, y); };
  g_inputCalls.renameBoxOnRelease = [] { RenameBoxOnRelease(); };
  // ---- shortcuts that are commands ----
  g_inputCalls.createQuickNote = CreateQuickNote;
  // ---- long press: detected, never acted on; no item list is shown ----
  g_inputCalls.resetDwell = ResetDwell;
  InstallCommandTargets();
}
