// The command set wired into the main view, the input routing, the frame
// loop, the composition and the entry: the popup menu, the input box, the
// rename box, the shortcuts that are commands and the long press.
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands.h"
#include "shell/commands/menu_context.h"
#include "shell/entry/call_point.h"
#include "shell/entry/frame_draw.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/program_entry.h"
#include "shell/input/input_calls.h"
#include "shell/view/main_view.h"

namespace {

bool MenuShown() { return g_autoMenu && g_autoMenuVisible.load() == 0; }

void CreateCommandSet() {
  g_menuContext = CMenuContext{};
  CreateAutoMenu();
  CreateRenameBox();
  CreateNewBox();
}

void FreeCommandSet() {
  FreeNewBox();
  FreeRenameBox();
  FreeAutoMenu();
}

void LayoutCommandSet(bool skinChanged) {
  if (skinChanged && g_autoMenu) g_autoMenu->BuildRowImages();
  LoadNewBoxImages();
  LoadRenameBoxImages();
}

void DrawModalOverlay() {
  if (MenuShown()) g_autoMenu->Draw();
  else if (g_newBoxType.load() != -1) DrawNewBox();
  else if (g_renameBoxOpen.load() != 0) DrawRenameBox();
}

}  // namespace

void InstallCommands() {
  InitHoverDwellLock();
  // ---- main view ----
  g_mainViewCalls.createCommandSet = CreateCommandSet;
  g_mainViewCalls.freeCommandSet = FreeCommandSet;
  g_mainViewCalls.layoutCommandSet = LayoutCommandSet;
  g_mainViewCalls.openUnlockBox = [] {
    g_viewLocked = 1;
    OpenBox(BOX_UNLOCK, -1, -1);
  };
  // ---- popup menu ----
  g_inputCalls.menuShown = MenuShown;
  g_inputCalls.menuOfTopBar = [] { return MenuShown() && g_autoMenu->region == REGION_TOP_BAR; };
  g_inputCalls.menuOnKey = [](int key) {
    if (MenuShown()) g_autoMenu->OnKey(key);
  };
  g_inputCalls.menuOnMouse = [](int x, int y) {
    if (MenuShown()) g_autoMenu->OnMouse(x, y);
  };
  g_inputCalls.menuContains = [](int x, int y) { return MenuShown() && g_autoMenu->HitTest(x, y) == 0; };
  g_inputCalls.openMenu = [](int region, int x, int y) {
    if (g_autoMenu) g_autoMenu->Build(region, x, y, -1);
  };
  g_inputCalls.closeMenu = [] {
    if (MenuShown()) g_autoMenu->Close();
  };
  g_frameLoopCalls.defaultCommand = [](int region, int x, int y, int kind) {
    return g_autoMenu ? g_autoMenu->Build(region, x, y, kind) : -1;
  };
  g_frameLoopCalls.executeCommand = [](int command) {
    if (g_autoMenu) g_autoMenu->Execute(command);
  };
  // ---- input box ----
  g_inputCalls.newBoxType = [] { return static_cast<int>(g_newBoxType.load()); };
  g_inputCalls.openNewBox = [](int type, int a, int b) { OpenBox(type, a, b); };
  g_inputCalls.newBoxOnKey = [](int key) { NewBoxOnKey(key); };
  g_inputCalls.newBoxOnHover = [](int x, int y) { NewBoxOnHover(x, y); };
  g_inputCalls.newBoxOnDrag = [](const mouse_msg& m, int event) { NewBoxOnDrag(m.x, m.y, event); };
  g_inputCalls.newBoxOnRelease = [](int, int x, int y) { NewBoxOnRelease(x, y); };
  g_frameLoopCalls.relayoutNewBox = [](int w, int h) { RelayoutNewBox(w, h); };
  g_frameDrawCalls.drawModalOverlay = DrawModalOverlay;
  g_frameDrawCalls.drawNewBox = [] { DrawNewBox(); };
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
  g_entryCalls.startHoverDwell = StartHoverDwell;
  g_entryCalls.stopHoverDwell = StopHoverDwell;
  InstallCommandTargets();
}
