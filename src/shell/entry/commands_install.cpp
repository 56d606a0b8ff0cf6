// The command set at start-up: the long press's lock and the hooks of the
// panels into the command set.
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands.h"
#include "shell/commands/menu_context.h"
#include "shell/view/main_view.h"

void InstallCommands() {
  InitHoverDwellLock();
  InstallCommandTargets();
}
