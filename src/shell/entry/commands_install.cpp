// The command set wired into the main view, the frame loop, the composition
// and the entry: the popup menu, the input box and the long press.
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
  g_frameLoopCalls.defaultCommand = [](int region, int x, int y, int kind) {
    return g_autoMenu ? g_autoMenu->Build(region, x, y, kind) : -1;
  };
  g_frameLoopCalls.executeCommand = [](int command) {
    if (g_autoMenu) g_autoMenu->Execute(command);
  };
  // ---- input box ----
  g_frameLoopCalls.relayoutNewBox = [](int w, int h) { RelayoutNewBox(w, h); };
  g_frameDrawCalls.drawModalOverlay = DrawModalOverlay;
  g_frameDrawCalls.drawNewBox = [] { DrawNewBox(); };
  // ---- long press: detected, never acted on; no item list is shown ----
  g_entryCalls.startHoverDwell = StartHoverDwell;
  g_entryCalls.stopHoverDwell = StopHoverDwell;
  InstallCommandTargets();
}
