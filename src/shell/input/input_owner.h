// Who takes the mouse and the keys: the one piece that owns input in the
// window's modal state, in the order of priority. The key route, the mouse
// handlers and the hover step ask here and switch on the answer; the order
// is written nowhere else.
//
// Main (UI) thread only.
#pragma once

#include "board/state/input_state.h"

enum class InputOwner {
  LOCKED_VIEW,     // the locked view: only its unlock box and the top bar
  MENU,            // the popup menu
  NEW_BOX,         // the input box (the unlock box is one)
  RENAME_BOX,      // the rename box
  PROBLEM_PICKER,  // the problem picker
  LINK_DRAG,       // a link dragged from a card
  MARKER_MODE,     // a card's marker mode
  EXPLORER,        // the relation explorer's overlay
  BOARD,           // the board with its panels, cards and bars
};

// The owner now. Asked afresh for each event: a handler may open or close a
// piece between two events of one frame (a right press closes the picker,
// a release opens the menu, Ctrl+D over the tool bar shows its chooser).
InputOwner DecideInputOwner(const InputState& input);

// The same order below the lock: what a locked view's event reaches in the
// handlers that let it through to the open pieces (the left press and
// release reach the unlock box as the input box).
InputOwner OwnerOfOpenPieces(const InputState& input);

// The tail of that order, below the problem picker: a link drag, marker
// mode, the explorer, else the board. The picker runs a link drag of its
// own, which still takes the left button's release while the picker owns
// the input; the left press asks here for it.
InputOwner OwnerBelowThePicker(const InputState& input);

// Whether a card's marker mode is on.
bool MarkerModeOn(const InputState& input);
