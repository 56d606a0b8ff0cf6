// The card body's caret joined to the blink and the boxes of the shell.
#include "board/body/body_layout.h"
#include "shell/bars/ticker.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/input/input_routing.h"

void InstallBodyEditing() {
  // The body's caret blinks with the others, and hides behind a box.
  g_bodyHooks.caretShown = [] {
    return g_caretBlink.load() == 1 && g_newBoxType.load() == -1 && g_renameBoxOpen.load() == 0;
  };
}
