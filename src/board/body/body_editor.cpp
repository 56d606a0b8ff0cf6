/*
 * Runs key codes against a card's body text, a GBK byte buffer in which link and image lines stand
 * as fixed-size markers of kBodyItemBytes bytes. EditCommand routes each code: photo and map cards
 * go to ImageCardKey, bytes of a double-byte pair go through the pending-character buffer to
 * TypeGbkByte, and the rest go to caret moves, deletion, selection, paste or undo. Each edit
 * changes body->text under g_caseStoreLock. It then calls FinishBodyChange, which lays the body
 * out again and derives the caret's line and column from its byte offset, and only then
 * TakeUndoSnapshot, so the snapshot holds the new line and column. Caret moves set only the byte
 * offset and let the layout snap it.
 */
#include "board/body/body_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/body/body_layout.h"
#include "board/body/body_paste.h"
#include "board/cards/case_view.h"
#include "board/cases/case_clipboard.h"
#include "board/cases/case_move.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/pending_char.h"
#include "platform/threads.h"
#include "storage/case_grid.h"


namespace {

// Bounded by the buffer's capacity, so a body with no terminating zero still gives a length that
// leaves room for one.
int32_t BodyLength(const CaseBody* body) {
  return static_cast<int32_t>(strnlen(body->text, kCaseBodySize - 1));
}

// True when the caret's laid-out line is a link or image line; false also when the caret line lies
// outside the laid-out lines.
bool OnLinkLine(const CCaseView& v) {
  const BodyLayout& L = v.bodyLayout;
  return L.caretLine >= 0 && L.caretLine < L.lineCount && L.lines[L.caretLine].type != TEXT_LINE;
}

// The end (exclusive) of the selected bytes of the selection's first or
// last text line. An end column past the last byte takes the whole line
// (select all). One on the last byte takes it too, as the highlight shows
// it, except a line feed on the selection's last line: the highlight shows
// no line feed there, and a drag that ends at a line's end stands before it.
int32_t SelectedEnd(const BodyLine& line, int32_t from, bool lastLine) {
  // For "abc\n" (4 bytes, last byte 3): selEnd 5 gives 4. selEnd 3 gives 3 on the selection's last
  // line, leaving the line feed out, and 4 on its first. selEnd 1 gives 1, or `from` when that is
  // larger.
  const int32_t lastByte = line.bytes - 1;
  if (line.selEnd > lastByte) return line.bytes;
  if (line.selEnd == lastByte) {
    const bool lineFeed = !line.text.empty() && line.text.back() == '\n';
    return lastLine && lineFeed ? std::max(from, lastByte) : line.bytes;
  }
  return std::clamp<int32_t>(line.selEnd, from, line.bytes);
}

// Where the caret may stand at the end of a text line: before its line
// feed; on a wrapped line, before its last character.
int32_t LineEndColumn(const BodyLine& line) {
  // An empty line takes column 0. "ab\n" gives 2, and a wrapped "abcd" gives 3. A wrapped line
  // ending in a double-byte pair gives the pair's first byte, read from the character index.
  if (line.bytes <= 0) return 0;
  if (!line.text.empty() && line.text.back() == '\n') return line.bytes - 1;
  int32_t last = 0;
  for (int32_t k = 0; k < kBodyLineChars && line.charStarts[k] >= 0; ++k) last = line.charStarts[k];
  return last;
}

// Bytes of the character before the caret: 2 for a double-byte pair.
int32_t StepBack(const CCaseView& v) {
  const BodyLayout& L = v.bodyLayout;
  if (L.caretLine < 0 || L.caretLine >= L.lineCount) return 1;
  // Snapping the column before the caret to a character start tells a pair from a single byte:
  // with the caret at 4 after a pair at 2..3, column 3 snaps to 2, a step of 2.
  if (L.caretColumn > 0) {
    const int32_t start = SnapToCharStart(v, L.caretLine, L.caretColumn - 1);
    return start >= 0 && L.caretColumn - start == 2 ? 2 : 1;
  }
  // At column 0 the step crosses into the line above. Its line feed is one byte; a wrapped line's
  // last character is measured from its start column instead.
  if (L.caretLine == 0) return 1;
  const BodyLine& above = L.lines[L.caretLine - 1];
  if (above.type != TEXT_LINE) return 1;
  const int32_t last = LineEndColumn(above);
  return above.text.empty() || above.text.back() == '\n' ? 1 : (above.bytes - last == 2 ? 2 : 1);
}

// Moves the tail up over the removed bytes together with the terminating zero (hence +1), so
// t[len] must be that zero. n is cut to the bytes left after `at`.
void RemoveBytes(char* t, int32_t len, int32_t at, int32_t n) {
  n = std::min(n, len - at);
  if (at < 0 || n <= 0) return;
  std::memmove(t + at, t + at + n, static_cast<size_t>(len - at - n + 1));
}

// Empties a content slot whose link line is gone; its number is free again.
void EmptySlotWithLockHeld(CCaseView& v, int32_t slot) {
  // The caller holds g_caseStoreLock. The thumbnail is dropped along with the slot's type, title
  // and target; an out-of-range slot changes nothing.
  if (slot < 0 || slot >= kContentSlots) return;
  v.bodyLayout.thumbnails[slot].reset();
  CaseContentSlot& item = v.record->contents[slot];
  item.type = 0;
  std::memset(item.title, 0, sizeof item.title);
  std::memset(item.target, 0, sizeof item.target);
}

// Removes the link line at byte `at` whole and empties its slot.
void RemoveLinkLine(CCaseView& v, int32_t at) {
  CaseBody* body = ViewBody(v);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const int32_t len = BodyLength(body);
    int32_t slot = -1;
    // The marker is read again under the lock, and with no marker at `at` nothing is removed. The
    // slot number comes from the marker's digits, so the slot is emptied before the bytes go.
    if (BodyItemAt(body->text, at, len, &slot) < 0) return;
    EmptySlotWithLockHeld(v, slot);
    RemoveBytes(body->text, len, at, kBodyItemBytes);
  }
}

// Like RemoveLinkLine, this does not lay the body out; the callers follow with FinishBodyChange
// and TakeUndoSnapshot.
void RemoveAt(CCaseView& v, int32_t at, int32_t n) {
  CaseBody* body = ViewBody(v);
  CriticalSectionGuard guard(g_caseStoreLock);
  RemoveBytes(body->text, BodyLength(body), at, n);
}

// A negative offset becomes 0. FinishBodyChange then clamps the offset to the body, snaps it to a
// character or link-line start, recomputes the caret's line and column, and scrolls when that line
// is off the page.
void MoveCaretTo(CCaseView& v, int32_t offset) {
  v.bodyLayout.caretOffset = std::max(0, offset);
  FinishBodyChange(v);
}

void Left(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  const CaseBody* body = ViewBody(v);
  const int32_t off = L.caretOffset;
  if (off <= 0) return;
  // A whole marker right before the caret is stepped over at once. On a link line the caret stands
  // at the line's start, so one byte back reaches the last byte of the line above, and the layout
  // maps the caret onto that line.
  if (BodyItemAt(body->text, off - kBodyItemBytes, BodyLength(body), nullptr) >= 0)
    MoveCaretTo(v, off - kBodyItemBytes);
  else if (OnLinkLine(v))
    MoveCaretTo(v, off - 1);
  else
    MoveCaretTo(v, off - StepBack(v));
}

void Right(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  const CaseBody* body = ViewBody(v);
  const int32_t len = BodyLength(body), off = L.caretOffset;
  // The caret stops short of the body's last three bytes, so the reads up to t[off + 2] stay
  // inside the text. A link line is crossed whole, and a lead byte moves two.
  if (off >= len - 3) return;
  const char* t = body->text;
  if (OnLinkLine(v))
    MoveCaretTo(v, off + kBodyItemBytes);
  else if (t[off] == '\n' && t[off + 1] == '*' && t[off + 2] == '*')
    MoveCaretTo(v, off + 1);
  else
    MoveCaretTo(v, off + (IsGbkLeadByte(static_cast<uint8_t>(t[off])) ? 2 : 1));
}

// Puts the caret on laid-out line `index` at the remembered column.
void CaretToLine(CCaseView& v, int32_t index) {
  BodyLayout& L = v.bodyLayout;
  const BodyLine& line = L.lines[index];
  int32_t column = 0;
  // A remembered column of 10 on "ab\n" lands at its end, column 2, and a column inside a pair
  // snaps back to the pair's start. A link line takes its start.
  if (line.type == TEXT_LINE) {
    const int32_t end = LineEndColumn(line);
    column = L.rememberedColumn < end ? std::max(0, SnapToCharStart(v, index, L.rememberedColumn)) : end;
  }
  MoveCaretTo(v, line.start + column);
}

void Home(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  if (HeldWithLastKey(VK_CONTROL)) MoveCaretTo(v, 0);
  L.rememberedColumn = 0;
  if (L.caretLine >= 0 && L.caretLine < L.lineCount) MoveCaretTo(v, L.lines[L.caretLine].start);
}

void End(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  // Ctrl steps down until CaretDown stops moving the caret, bounded at 999 steps.
  if (HeldWithLastKey(VK_CONTROL)) {
    for (int32_t k = 0; k < 999; ++k) {
      const int32_t before = L.caretLine;
      CaretDown(v);
      if (L.caretLine == before) break;
    }
  }
  // With 30 remembered, a following Up or Down lands at the end of a line shorter than 30 columns
  // and at column 30 on a longer one.
  L.rememberedColumn = 30;
  if (L.caretLine >= 0 && L.caretLine < L.lineCount && L.lines[L.caretLine].type == TEXT_LINE)
    MoveCaretTo(v, L.lines[L.caretLine].start + LineEndColumn(L.lines[L.caretLine]));
}

void PageUp(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  const int32_t page = std::max(1, v.bodyRows);
  int32_t n = std::min(page, std::abs(L.caretLine - v.bodyFirstLine + page));
  if (n == 0) {
    v.bodyFirstLine = std::max(0, v.bodyFirstLine - 3);
    n = std::min(page, std::abs(L.caretLine - v.bodyFirstLine + page));
  }
  for (int32_t k = 0; k < n; ++k) CaretUp(v);
}

void PageDown(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  const int32_t page = std::max(1, v.bodyRows);
  for (int32_t k = 0; k < page; ++k) {
    const int32_t before = L.caretLine;
    CaretDown(v);
    if (L.caretLine == before) break;
    const int32_t shown = L.caretLine - v.bodyFirstLine;
    if (shown != 0 && shown % page == 0) break;
  }
}

void Backspace(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  CaseBody* body = ViewBody(v);
  const int32_t off = L.caretOffset;
  if (off <= 0) return;
  // A marker right before the caret goes whole, together with its slot.
  if (BodyItemAt(body->text, off - kBodyItemBytes, BodyLength(body), nullptr) >= 0) {
    RemoveLinkLine(v, off - kBodyItemBytes);
    L.caretOffset = off - kBodyItemBytes;
  } else if (OnLinkLine(v) && L.caretLine > 0 && L.lines[L.caretLine - 1].type == TEXT_LINE) {
    // The last character of the text line above goes; its line feed stays.
    const BodyLine& above = L.lines[L.caretLine - 1];
    const int32_t end = LineEndColumn(above);
    // The line above ends at column 0 (an empty line or a wrapped one-character line), so the byte
    // right before the link line goes.
    if (end <= 0) {
      RemoveAt(v, off - 1, 1);
      L.caretOffset = off - 1;
    } else {
      const int32_t start = std::max(0, SnapToCharStart(v, L.caretLine - 1, end - 1));
      RemoveAt(v, above.start + start, end - start);
      L.caretOffset = above.start + start;
    }
  } else {
    // With no text line above a link line, a single byte goes. typedBefore, the count of typed
    // bytes right before the caret, shrinks by the bytes erased and never below 0; typedEnd
    // follows the caret.
    const int32_t n = OnLinkLine(v) ? 1 : StepBack(v);
    RemoveAt(v, off - n, n);
    L.typedBefore = std::max(0, TypedBeforeCaret(L) - n);
    L.caretOffset = L.typedEnd = off - n;
  }
  FinishBodyChange(v);
  TakeUndoSnapshot(v);
}

void Delete(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  CaseBody* body = ViewBody(v);
  const int32_t len = BodyLength(body);
  int32_t off = L.caretOffset;
  if (off >= len) return;
  const char* t = body->text;
  // On a link line past the body's start, deletion acts from the byte before it, normally the line
  // feed closing the line above, so the check below finds the marker and removes the link line.
  if (OnLinkLine(v)) {
    if (off == 0) {
      // Nothing above to step onto: the link line itself goes.
      RemoveLinkLine(v, 0);
      FinishBodyChange(v);
      TakeUndoSnapshot(v);
      return;
    }
    --off;
  }
  // A marker must end before the body's end to be taken whole. Otherwise one character goes: two
  // bytes for a lead byte with a byte after it.
  if (t[off] == '\n' && off + 1 + kBodyItemBytes < len && BodyItemAt(t, off + 1, len, nullptr) >= 0) {
    RemoveLinkLine(v, off + 1);
  } else {
    RemoveAt(v, off, IsGbkLeadByte(static_cast<uint8_t>(t[off])) && off + 1 < len ? 2 : 1);
  }
  L.caretOffset = off;
  FinishBodyChange(v);
  TakeUndoSnapshot(v);
}

void StepUndo(CCaseView& v, bool redo) {
  BodyLayout& L = v.bodyLayout;
  CaseBody* body = ViewBody(v);
  UndoCaret caret;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    // Only a step the undo stack reports as kUndoOk changes anything. The record, the body and the
    // caret to restore come back from it under the lock.
    const UndoResult result = redo ? L.undo.Redo(*v.record, body, &caret) : L.undo.Undo(*v.record, body, &caret);
    if (result != kUndoOk) return;
    v.body.dirty |= kBodyDirtyContent;
  }
  // The selected lines and columns described the text before the step.
  ClearSelection(v);
  L.caretOffset = caret.caretOffset;
  L.caretLine = caret.caretLine;
  L.caretColumn = caret.caretColumn;
  L.rememberedColumn = caret.rememberedColumn;
  L.firstVisibleRow = caret.firstVisibleRow;
  // A restored image slot whose thumbnail was released loads it again.
  LayoutCaseBody(v, 0);
  // The restored offset decides the caret's line and column once more, scrolling to it when it is
  // off the page.
  CaretLineFromOffset(v);
}

void TypeCharacter(CCaseView& v, int32_t code) {
  BodyLayout& L = v.bodyLayout;
  // Nothing is typed once the body passes the typing limit. A finished selection is removed first,
  // so the character takes its place.
  if (BodyLength(ViewBody(v)) > kBodyTypingLimit) return;
  DeleteBodySelection(v);
  const char c = code == kKeyEnter ? '\n' : static_cast<char>(code);
  if (OnLinkLine(v)) {
    if (code != kKeyEnter) return;
    // A new empty line above the link line; the caret stays on it.
    const int32_t at = L.lines[L.caretLine].start;
    // Inserting at the link line's start pushes its marker one byte on; InsertAtCaret leaves the
    // caret at at + 1, the marker's new start.
    L.caretOffset = at;
    InsertAtCaret(v, &c, 1);  // the caret moves on with the link line
    return;
  }
  InsertAtCaret(v, &c, 1);
}

void TypeGbkByte(CCaseView& v, int32_t code) {
  if (OnLinkLine(v)) {
    g_pendingCharBytes = 0;  // dropped on a link line
    return;
  }
  DeleteBodySelection(v);
  // The selection goes even for a lead byte. Only when FeedPendingCharByte returns true are the
  // two bytes of g_pendingBytes inserted, and the typing limit is checked only then, after the
  // pair is complete.
  if (!FeedPendingCharByte(static_cast<uint8_t>(code))) return;
  if (BodyLength(ViewBody(v)) > kBodyTypingLimit) return;
  InsertAtCaret(v, reinterpret_cast<const char*>(g_pendingBytes), 2);
}

// Codes that stay commands while a lead byte waits for its second byte; any other code from 0 to
// 0xFF is then taken as that second byte. Codes -1 to -9 count as commands too.
bool IsTableCommand(int32_t code) {
  switch (code) {
    case kKeyCtrlA: case kKeyCtrlC: case kKeyBackspace: case kKeyEnter: case kKeyCtrlV:
    case kKeyCtrlY: case kKeyCtrlZ: case kKeyEsc:
      return true;
    default:
      return code <= -1 && code >= -9;
  }
}

}  // namespace

void FinishBodyChange(CCaseView& v) {
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    v.body.dirty |= kBodyDirtyContent;
  }
  // Only the dirty flag is set under the lock. LayoutCaseBody, which takes the lock itself to mend
  // the body's end, runs after this guard is released.
  LayoutCaseBody(v, 0);
  CaretLineFromOffset(v);
}

void TakeUndoSnapshot(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  CaseBody* body = ViewBody(v);
  CriticalSectionGuard guard(g_caseStoreLock);
  // Pushed under the lock, as the autosave writes the same record and body. The caret fields are
  // the ones FinishBodyChange has just derived.
  L.undo.Push(*v.record, body,
              {BodyLength(body), L.caretOffset, L.caretLine, L.caretColumn, L.rememberedColumn, L.firstVisibleRow});
}

bool InsertAtCaret(CCaseView& v, const char* bytes, int32_t count) {
  BodyLayout& L = v.bodyLayout;
  CaseBody* body = ViewBody(v);
  if (!body || count <= 0) return false;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const int32_t len = BodyLength(body);
    // The caret is clamped into the text. Bytes that would leave no room for the terminating zero
    // are refused whole. Example: with len 10, caret 4 and count 2, bytes 4..10 (zero included)
    // move to 6..12 and the new bytes fill 4..5.
    const int32_t at = std::clamp(L.caretOffset, 0, len);
    if (len + count > static_cast<int32_t>(kCaseBodySize) - 1) return false;
    std::memmove(body->text + at + count, body->text + at, static_cast<size_t>(len - at + 1));
    std::memcpy(body->text + at, bytes, static_cast<size_t>(count));
    L.typedBefore = TypedBeforeCaret(L) + count;
    L.caretOffset = L.typedEnd = at + count;
  }
  FinishBodyChange(v);
  TakeUndoSnapshot(v);
  return true;
}

bool DeleteBodySelection(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  // Only a finished selection, state 2, is deleted.
  if (L.selectionState != 2) return false;
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < L.lineCount; ++i)
    if (L.lines[i].selected) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) {
    ClearSelection(v);
    return false;
  }
  CaseBody* body = ViewBody(v);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const char* t = body->text;
    const int32_t len = BodyLength(body);
    std::string out;
    out.reserve(static_cast<size_t>(len));
    int32_t caret = -1;
    // The text is rebuilt line by line. Unselected lines are copied, selected link lines are
    // dropped with their slots, and whole selected text lines between the first and last are
    // dropped. The first line keeps its bytes before selStart and the last its bytes from
    // SelectedEnd on; one line that is both keeps both. The caret goes to the first cut point.
    for (int32_t i = 0; i < L.lineCount; ++i) {
      const BodyLine& line = L.lines[i];
      const char* src = t + line.start;
      if (line.type != TEXT_LINE) {
        if (line.selected) {
          if (caret < 0) caret = static_cast<int32_t>(out.size());
          EmptySlotWithLockHeld(v, line.slot);
          continue;
        }
        // A kept marker must start a line: after a head kept without its line feed ("ab" from
        // "ab|cd\n"), a line feed is added before it.
        if (!out.empty() && out.back() != '\n') out += '\n';
        out.append(src, kBodyItemBytes);
        continue;
      }
      if (!line.selected) {
        out.append(src, static_cast<size_t>(line.bytes));
        continue;
      }
      if (i != first && i != last) continue;
      const int32_t from = std::clamp<int32_t>(line.selStart, 0, line.bytes);
      const int32_t to = SelectedEnd(line, from, i == last);
      const bool keepHead = i == first, keepTail = i == last;
      if (keepHead) out.append(src, static_cast<size_t>(from));
      if (caret < 0) caret = static_cast<int32_t>(out.size());
      if (keepTail) out.append(src + to, static_cast<size_t>(line.bytes - to));
    }
    // Text past the laid-out lines is not part of any selection: kept.
    if (L.lineCount > 0) {
      const int32_t rest = L.lines[L.lineCount - 1].start + L.lines[L.lineCount - 1].bytes;
      if (rest < len) out.append(t + rest, static_cast<size_t>(len - rest));
    }
    // Added line feeds can make the text longer than before. It is cut to capacity and the rest of
    // the buffer is zeroed, so no old bytes follow the terminating zero.
    out.resize(std::min(out.size(), static_cast<size_t>(kCaseBodySize - 1)));
    std::memcpy(body->text, out.data(), out.size());
    std::memset(body->text + out.size(), 0, kCaseBodySize - out.size());
    L.caretOffset = std::max(0, caret);
  }
  FinishBodyChange(v);
  TakeUndoSnapshot(v);
  ClearSelection(v);
  LayoutCaseBody(v, 0);
  return true;
}

void CopyBodySelection(CCaseView& v) {
  const BodyLayout& L = v.bodyLayout;
  const CaseBody* body = ViewBody(v);
  std::string out;
  if (L.selectionState == 2 && body) {
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < L.lineCount; ++i)
      if (L.lines[i].selected) {
        if (first < 0) first = i;
        last = i;
      }
    bool afterLink = false;
    // Middle selected lines are copied whole. A link line gives "\r\n" and its target, and text
    // after it starts with another "\r\n", while text lines keep their own line feed: "ab\n"
    // selected whole, a link to X, then "cd" copy as "ab\n\r\nX\r\ncd".
    for (int32_t i = first; first >= 0 && i <= last; ++i) {
      const BodyLine& line = L.lines[i];
      if (!line.selected) continue;
      if (line.type != TEXT_LINE) {
        const CaseContentSlot& item = v.record->contents[line.slot];
        out += "\r\n";
        out.append(item.target, strnlen(item.target, sizeof item.target));
        afterLink = true;
        continue;
      }
      if (afterLink) out += "\r\n";
      afterLink = false;
      const char* src = body->text + line.start;
      int32_t from = 0, to = line.bytes;
      if (i == first || i == last) {
        from = std::clamp<int32_t>(line.selStart, 0, line.bytes);
        to = SelectedEnd(line, from, i == last);
      }
      out.append(src + from, static_cast<size_t>(to - from));
    }
  }
  // Nothing selected copies nothing: the clipboard keeps what the user put
  // there elsewhere.
  if (out.empty()) return;
  ClipboardContent content;
  content.kind = kClipboardKindText;
  content.count = static_cast<int32_t>(out.size());
  // The count leaves out the terminating zero copied with the text.
  content.data = std::make_unique<char[]>(out.size() + 1);
  std::memcpy(content.data.get(), out.c_str(), out.size() + 1);
  PutClipboardText(content);
}

void CaretUp(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  if (L.caretLine <= 0 || L.caretLine >= L.lineCount) return;
  // -1 means no column is remembered. The first vertical move remembers the current one, so a run
  // of Up and Down keeps it across shorter lines; Left, Right, typing and deletion set -1 again.
  if (L.rememberedColumn == -1) L.rememberedColumn = L.caretColumn;
  CaretToLine(v, L.caretLine - 1);
}

void CaretDown(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  if (L.caretOffset < 0 || L.caretOffset > static_cast<int32_t>(kCaseBodySize)) L.caretOffset = 0;
  if (L.caretLine < 0 || L.caretLine >= L.lineCount - 3) return;
  if (L.rememberedColumn == -1) L.rememberedColumn = L.caretColumn;
  CaretToLine(v, L.caretLine + 1);
}

void ImageCardKey(CCaseView& v, KeyCode code) {
  // Typed characters arrive as their bytes, which the key enum does not name.
  switch (static_cast<int32_t>(code)) {
    case kKeyCtrlC:
      // One pixel inside the card's top-left corner, so CopyPictureAt's check that the point lies
      // strictly inside the picture passes.
      CopyPictureAt(v, v.x + 1, v.y + 1);
      break;
    case kKeyEsc:
      g_cutCase = CaseMoveRecord{};  // Esc forgets the case the cut command remembered
      break;
    case '+': case '=':
      // '+' or '=' zooms in by 120, and '-' or '_' zooms out by 120.
      v.Zoom(120);
      break;
    case '-': case '_':
      v.Zoom(-120);
      break;
    default:
      break;
  }
}

void EditCommand(CCaseView& v, KeyCode code) {
  // Acts only on a card whose record shows the body page and has a body.
  if (!v.record || !ViewBody(v) || v.record->page != kPageBody) return;
  const int32_t form = v.Form();
  if (form == FORM_PHOTO || form == FORM_MAP) {
    ImageCardKey(v, code);
    return;
  }
  BodyLayout& L = v.bodyLayout;
  // A body not laid out yet is laid out first, so the line lookups below have lines to read.
  if (L.lineCount <= 0) LayoutCaseBody(v, 0);
  DropPendingCharUnlessTrail(code);
  // A lead byte, or any byte while a lead byte waits and the code is not a command, is part of a
  // double-byte character. The remembered column is dropped as for any typing.
  if (code >= 0 && code <= 0xFF && (IsGbkLeadByte(static_cast<uint8_t>(code)) ||
                                    (g_pendingCharBytes != 0 && !IsTableCommand(code)))) {
    L.rememberedColumn = -1;
    TypeGbkByte(v, code);
    return;
  }
  const bool linkLine = OnLinkLine(v);
  switch (code) {
    case kKeyLeft: case kKeyRight: case kKeyUp: case kKeyDown: case kKeyHome: case kKeyEnd:
    case kKeyPageUp: case kKeyPageDown:
      // A finished selection does not follow the caret: kept, the next paste
      // or typed character would replace it instead of landing at the caret.
      if (linkLine || L.selectionState == 2) ClearSelection(v);
      break;
    case kKeyEnter:
      if (linkLine) ClearSelection(v);
      break;
    default:
      break;
  }
  switch (code) {
    case kKeyCtrlA:
      SelectAll(v);
      break;
    case kKeyCtrlC:
      CopyBodySelection(v);
      break;
    case kKeyBackspace:
      L.rememberedColumn = -1;
      if (!DeleteBodySelection(v)) Backspace(v);
      break;
    case kKeyDelete:
      L.rememberedColumn = -1;
      if (!DeleteBodySelection(v)) Delete(v);
      break;
    case kKeyCtrlV:
      if (BodyLength(ViewBody(v)) > kBodyTypingLimit) break;
      DeleteBodySelection(v);
      PasteIntoBody(v);
      break;
    case kKeyCtrlZ: case kKeyCtrlY:
      // Undo and redo act on note cards only.
      if (form == FORM_NOTE) StepUndo(v, code == kKeyCtrlY);
      break;
    case kKeyEsc:
      g_cutCase = CaseMoveRecord{};  // Esc forgets the case the cut command remembered
      break;
    case kKeyHome: Home(v); break;
    case kKeyEnd: End(v); break;
    case kKeyPageUp: PageUp(v); break;
    case kKeyPageDown: PageDown(v); break;
    case kKeyLeft: L.rememberedColumn = -1; Left(v); break;
    case kKeyRight: L.rememberedColumn = -1; Right(v); break;
    case kKeyUp: CaretUp(v); break;
    case kKeyDown: CaretDown(v); break;
    default:
      // Printable ASCII from 32 to 127 and Enter are typed; other codes do nothing.
      if (code == kKeyEnter || (code >= 32 && code <= 127)) {
        L.rememberedColumn = -1;
        TypeCharacter(v, code);
      }
      break;
  }
}

void EditCommandIfBodyPage(CCaseView& v, KeyCode code) {
  if (v.record && v.record->page == kPageBody) EditCommand(v, code);
}
