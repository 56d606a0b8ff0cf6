// The single-line text field of the boxes: the one line editor of the
// program (platform/line_editor.h) with the boxes' own rules on top: caret
// placement by click, password fields, the selection step of a release and
// the numbers typed into a field.
#pragma once

#include "platform/line_editor.h"

using TextField = LineEditor;

// n := (x - textLeft) / letterWidth: 0 puts the caret at 0, n at or past
// the length at the end, otherwise at the first character start above n.
void PlaceCaretAtX(TextField& field, int x, int textLeft, int letterWidth);

// A password field takes every key of a field except Ctrl+C and Ctrl+V.
void EditPasswordField(TextField& field, int key);

// A left release while the owner is open: MARKED -> ALL, ALL -> NONE.
void AdvanceSelection(TextField& field);

// The decimal value the field holds: an optional sign and the digits that
// follow, 0 when there are none; saturated to the int range.
int FieldNumber(const TextField& field);
