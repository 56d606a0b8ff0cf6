// Card body layout: the body of a case laid out into at most 80 typed lines
// (text wrapped to the editor width; file, image and web-link items), the
// caret's line and column, the row <-> line mapping, the selection, the
// body page's drawing and scrolling, the text size (Ctrl + wheel), and the
// link lines' hit tests with their open and copy actions.
//
// Layout reads the record and never changes it: a missing image shows a
// placeholder, control bytes become spaces only in the drawn copy.
#pragma once

#include <cstdint>

class CCaseView;
struct CaseBody;

// Calls into the shell, set at start-up; unset, the caret is drawn.
struct BodyHooks {
  // True while the caret blink is on and no input or rename box is open.
  bool (*caretShown)() = nullptr;
};
extern BodyHooks g_bodyHooks;

// Each call of BodyHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(BodyHooks) == 1 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const BodyHooks& t, Visit&& visit) {
  visit("caretShown", t.caretShown != nullptr);
}

// Mode -1: first layout (title copy, editor state from the record, first
// undo snapshot); 2: thumbnails reloaded from their files; 0 and 1 keep them.
void LayoutCaseBody(CCaseView& view, int32_t mode);

struct BodyRowHit {
  int32_t line = -1;       // -1: no line holds the row
  int32_t rowsAbove = 0;   // rows of an image line above the row
  int32_t subRow = -1;
};
BodyRowHit LineAtRow(const CCaseView& view, int32_t row);

// Caret line and column from the caret offset; scrolls the caret into view
// and stores the editor state in the record.
void CaretLineFromOffset(CCaseView& view);
// The fourteen editor-state values into the record.
void StoreEditorState(CCaseView& view);

// The start of the character of laid-out `line` that holds byte column
// `column`, or -1 when the line has no such column.
int32_t SnapToCharStart(const CCaseView& view, int32_t line, int32_t column);

int32_t ClearSelection(CCaseView& view);
int32_t SelectAll(CCaseView& view);
// A finished selection of which the body page, as last rendered, shows a
// highlighted part: a selected item line, or a text line's characters.
bool BodySelectionShown(const CCaseView& view);

void RenderCaseBodyPage(CCaseView& view);
// Whether the body page shows its caret now: on the top card while the
// keys go to it, the blink is on and no box is open.
bool BodyCaretShown(const CCaseView& view);
// Wheel (+-120) or thumb drag (delta -9999 with the dragged pixels).
void ScrollCaseBody(CCaseView& view, int32_t delta, int32_t pixels);
// Ctrl + wheel on the body page at board zoom 1: one text size up (delta
// > 0) or down; false when the size already is at that end.
bool StepTextSize(CCaseView& view, int32_t delta);

// Screen point -> content slot of the line under it (-1 none).
int32_t HitImageLine(const CCaseView& view, int32_t x, int32_t y);
int32_t HitLinkLine(const CCaseView& view, int32_t x, int32_t y);
// 0, or -1 when no item line lies at the point.
int32_t OpenLinkAt(const CCaseView& view, int32_t x, int32_t y);
int32_t CopyLinkTarget(const CCaseView& view, int32_t x, int32_t y);
int32_t CopyPictureAt(const CCaseView& view, int32_t x, int32_t y);

// The loaded body of the card's case (null when none is loaded).
CaseBody* ViewBody(const CCaseView& view);

// The item line that starts at byte i: 0 image, 1 file, 2 web link, -1 none
// (a marker, exactly two digits and a line feed). Its slot into *slot.
enum BodyItemKind : int { kBodyItemImage = 0, kBodyItemFile = 1, kBodyItemWeb = 2 };
int BodyItemAt(const char* text, int32_t i, int32_t length, int32_t* slot);
