// The card body's editor joined to its caret placement and selection, the
// caret's blink and the cut case.
#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/body/body_mouse.h"
#include "board/cases/case_move.h"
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
