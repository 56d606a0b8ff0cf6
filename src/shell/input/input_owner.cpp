/*
 * Picks the one piece that owns input by checking, in fixed priority, the locked view, the menu,
 * the new box, the rename box and the problem picker, then a link drag, marker mode and the
 * explorer, falling back to the board; each function is the tail of the one calling it.
 */
#include "shell/input/input_owner.h"

#include "analysis/explorer.h"
#include "board/cases/link_drag.h"
#include "board/panels/problem_picker.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"

bool MarkerModeOn(const InputState& input) { return input.markerMode.on != -1; }

InputOwner OwnerBelowThePicker(const InputState& input) {
  if (LinkDragRunning()) return InputOwner::LINK_DRAG;
  if (MarkerModeOn(input)) return InputOwner::MARKER_MODE;
  if (ExplorerIsOpen()) return InputOwner::EXPLORER;
  return InputOwner::BOARD;
}

InputOwner OwnerOfOpenPieces(const InputState& input) {
  if (AutoMenuShown()) return InputOwner::MENU;
  if (NewBoxOpen()) return InputOwner::NEW_BOX;
  if (RenameBoxOpen()) return InputOwner::RENAME_BOX;
  if (ProblemPickerOpen()) return InputOwner::PROBLEM_PICKER;
  return OwnerBelowThePicker(input);
}

// Only a viewLocked of exactly 1 locks the view; any other value falls through to the open pieces.
InputOwner DecideInputOwner(const InputState& input) {
  if (input.viewLocked == 1) return InputOwner::LOCKED_VIEW;
  return OwnerOfOpenPieces(input);
}
