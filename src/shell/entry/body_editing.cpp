// The front card's body editor reached from the key router and the mouse
// dispatcher.
#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/body/body_mouse.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "shell/bars/ticker.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/entry/call_point.h"
#include "shell/input/input_calls.h"

namespace {

CCaseView* CardAt(int slot) { return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr; }

}  // namespace

void InstallBodyEditing() {
  g_inputCalls.cardEditKey = [](int slot, int key) {
    if (CCaseView* view = CardAt(slot)) EditCommandIfBodyPage(*view, key);
  };
  g_inputCalls.cardBodyDoubleClick = [](int slot, int x, int y) {
    if (CCaseView* view = CardAt(slot)) ShowImageLineAt(*view, x, y);
  };
  // The body's caret blinks with the others, and hides behind a box.
  g_bodyHooks.caretShown = [] {
    return g_caretBlink.load() == 1 && g_newBoxType.load() == -1 && g_renameBoxOpen.load() == 0;
  };
}
