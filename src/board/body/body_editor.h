// The body editor of a note or title card: one key code at a time over the
// card's GBK body (caret moves over text and link lines, typing, double-byte
// pairs, line breaks, deletion, the selection's copy and deletion, undo and
// redo) and the few keys of photo and map cards.
//
// Every text change is made under g_caseStoreLock, marks the body dirty for
// the autosave, lays the body out again and takes an undo snapshot.
#pragma once

#include <cstdint>

#include "platform/key_code.h"

class CCaseView;

// The editor reads the key codes of platform/key_code.h (KeyCode) besides
// characters.

// Typing stops once the body is longer than this.
inline constexpr int32_t kBodyTypingLimit = 65499;

// Runs one key code (or one byte typed) on the card; nothing unless the
// card shows its body.
void EditCommand(CCaseView& view, KeyCode code);
// The key router's entry: forwards only while the body page is shown.
void EditCommandIfBodyPage(CCaseView& view, KeyCode code);
void CaretUp(CCaseView& view);
void CaretDown(CCaseView& view);
// Photo and map cards: copy the picture, forget the cut case, zoom.
void ImageCardKey(CCaseView& view, KeyCode code);

// Deletes the selected lines and parts of lines; text past the laid-out
// lines is kept. False when nothing was selected.
bool DeleteBodySelection(CCaseView& view);
// The selection as clipboard text (link lines give "\r\n" and their target).
void CopyBodySelection(CCaseView& view);

// Inserts bytes at the caret under the lock, then marks, lays out and takes
// an undo snapshot; false (nothing changed) when they do not fit. Paste uses
// it as well.
bool InsertAtCaret(CCaseView& view, const char* bytes, int32_t count);
// Marks the body dirty under the lock, lays it out and places the caret.
void FinishBodyChange(CCaseView& view);
void TakeUndoSnapshot(CCaseView& view);
