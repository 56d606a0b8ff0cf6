/*
 * Creates, lays out, draws and frees the popup menu, the input box and the rename box as one set.
 * Creation resets the shared menu context first, and freeing runs in the reverse order of
 * creation. The overlay draws at most one of the three in each frame.
 */
#include "shell/commands/command_set.h"

#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/menu_context.h"

void CreateCommandSet() {
  g_menuContext = CMenuContext{};
  CreateAutoMenu();
  CreateRenameBox();
  CreateNewBox();
}

void LayoutCommandSet(bool skinChanged) {
  if (skinChanged && g_autoMenu) g_autoMenu->BuildRowImages();
  LoadNewBoxImages();
  LoadRenameBoxImages();
}

void FreeCommandSet() {
  FreeNewBox();
  FreeRenameBox();
  FreeAutoMenu();
}

void DrawModalOverlay() {
  if (AutoMenuShown()) g_autoMenu->Draw();
  else if (g_newBoxType.load() != -1) DrawNewBox();
  else if (g_renameBoxOpen.load() != 0) DrawRenameBox();
}

void ExecuteMenuCommand(InputState& input, int command) {
  if (g_autoMenu) g_autoMenu->Execute(input, command);
}
