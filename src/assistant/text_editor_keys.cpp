// The editor's keys: typing (double-byte characters arrive as two codes),
// line feeds, deletion, caret moves, the selection and the clipboard.
#include <algorithm>
#include <cstring>

#include "assistant/assistant_window.h"
#include "assistant/text_editor.h"
#include "board/cases/case_clipboard.h"
#include "board/cases/case_move.h"
#include "board/state/input_state.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/key_code.h"
#include "platform/pending_char.h"

// ---- helpers ---------------------------------------------------------------------

int32_t CTextEditor::PreviousCharStart(int32_t offset) const {
  // An offset of 0 or less gives 0.
  if (offset <= 0) return 0;
  // Lines start on character boundaries, so scanning from the start of the
  // line that holds the previous byte finds it.
  const Line& line = lines_[LineOf(offset - 1)];
  const int start = FindCharStart(LineOf(offset - 1), offset - 1 - line.start);
  // With no character start found, the result falls back one byte. For example, on a line starting
  // at 20 with a double-byte character at columns 4 and 5, offset 26 looks up column 5 and returns
  // 24.
  return start < 0 ? offset - 1 : line.start + start;
}

// The embedded-item lines of a card body ("**fle:01", "**img:02",
// "**htp:03" and their line feed) move and delete as a whole.
bool CTextEditor::MarkerLineAt(int32_t offset) const {
  // A marker needs 9 bytes, eight of marker and a line feed, and must sit at the text start or
  // right after a line feed.
  if (offset < 0 || offset + 9 > static_cast<int32_t>(text_.size())) return false;
  if (offset > 0 && text_[offset - 1] != '\n') return false;
  const char* p = text_.data() + offset;
  const bool kind = std::memcmp(p, "**fle:", 6) == 0 || std::memcmp(p, "**img:", 6) == 0 ||
                    std::memcmp(p, "**htp:", 6) == 0;
  return kind && p[6] >= '0' && p[6] <= '9' && p[7] >= '0' && p[7] <= '9' && p[8] == '\n';
}

// This marks the text dirty and lays it out again. Mode 0 keeps the caret and scroll, and
// PlaceCaret then recomputes the caret's line and column and scrolls to it if needed.
void CTextEditor::Changed() {
  dirty_ = true;
  Layout(0);
  PlaceCaret();
}

void CTextEditor::Insert(std::string_view bytes) {
  // Typing over a selection replaces it.
  if (selection_ == Selection::kSelected) DeleteSelection();
  // The limit is tested on the size before the insert, so one insert can still carry the text past
  // kTypingLimit.
  if (text_.size() > kTypingLimit) return;
  text_.insert(static_cast<size_t>(caret_), bytes);
  caret_ += static_cast<int32_t>(bytes.size());
  // Forgetting the column makes the next vertical move take it from the caret.
  rememberedColumn_ = -1;
  Changed();
}

// ---- selection ---------------------------------------------------------------------

void CTextEditor::ClearSelection() {
  selection_ = Selection::kNone;
  for (Line& line : lines_) line.selected = false;
}

void CTextEditor::SelectAll() {
  for (Line& line : lines_) {
    line.selected = true;
    line.from = 0;
    // `to` is the line's last byte; SelectedText and DeleteSelection count that byte in.
    line.to = line.bytes - 1;
  }
  selection_ = Selection::kSelected;
}

// Marks the lines between two offsets: one line from the smaller to the
// larger column; else the upper line to its end, the lines between whole,
// the lower line up to its column.
void CTextEditor::MarkSelection(int32_t anchor, int32_t end) {
  for (Line& line : lines_) line.selected = false;
  const int32_t lo = std::min(anchor, end), hi = std::max(anchor, end);
  const int first = LineOf(lo), last = LineOf(hi);
  for (int i = first; i <= last; ++i) {
    Line& line = lines_[i];
    line.selected = true;
    line.from = i == first ? lo - line.start : 0;
    line.to = i == last ? hi - line.start : line.bytes - 1;
    if (first == last) line.selected = lo != hi;
  }
}

std::string CTextEditor::SelectedText() const {
  std::string out;
  // A selection still being dragged also yields its text.
  if (selection_ == Selection::kNone) return out;
  for (const Line& line : lines_) {
    if (!line.selected) continue;
    // The end column's byte counts when it is the line's last byte.
    const int32_t to = line.to == line.bytes - 1 ? line.bytes : line.to;
    if (to > line.from) out.append(text_, static_cast<size_t>(line.start + line.from), static_cast<size_t>(to - line.from));
  }
  return out;
}

bool CTextEditor::DeleteSelection() {
  if (selection_ == Selection::kNone) return false;
  int32_t caret = -1;
  // The walk runs from the last line up, so erasing later bytes leaves the starts of earlier lines
  // valid. The caret ends at the topmost erased place.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    const Line& line = *it;
    if (!line.selected) continue;
    const int32_t to = line.to == line.bytes - 1 ? line.bytes : line.to;
    if (to > line.from) text_.erase(static_cast<size_t>(line.start + line.from), static_cast<size_t>(to - line.from));
    caret = line.start + line.from;
  }
  if (caret >= 0) caret_ = caret;
  // Layout rebuilds lines_ from the shortened text before the caret is placed. ClearSelection then
  // resets the state on the new lines.
  Layout(0);
  PlaceCaret();
  ClearSelection();
  dirty_ = true;
  return true;
}

// With nothing selected the clipboard keeps what it holds: an empty copy
// would throw away what the user copied elsewhere.
void CTextEditor::Copy() const {
  const std::string text = SelectedText();
  if (!text.empty()) PutTextOnClipboard(text);
}

void PutTextOnClipboard(std::string_view text) {
  ClipboardContent content;
  content.kind = kClipboardKindText;
  // count holds the byte length without the terminating zero.
  content.count = static_cast<int32_t>(text.size());
  content.data = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(content.data.get(), text.data(), text.size());
  content.data[text.size()] = '\0';
  PutClipboardText(content);
}

void CTextEditor::Paste() {
  ClipboardContent content = GetClipboardContent(0);
  if (content.kind != kClipboardKindText || !content.data) return;
  if (selection_ == Selection::kSelected) DeleteSelection();
  if (text_.size() > kTypingLimit) return;
  // The paste stops at `count` bytes or at the first zero byte, whichever comes first; a negative
  // count reads nothing.
  std::string_view paste(content.data.get(), strnlen(content.data.get(), static_cast<size_t>(std::max(0, content.count))));
  const size_t room = text_.size() < kPasteLimit ? kPasteLimit - text_.size() : 0;
  // The paste is cut by GbkCutLength to the room left under kPasteLimit; no room means nothing is
  // inserted.
  paste = paste.substr(0, GbkCutLength(paste, room));
  text_.insert(static_cast<size_t>(caret_), paste);
  caret_ += static_cast<int32_t>(paste.size());
  rememberedColumn_ = -1;
  Changed();
}

// ---- caret moves ------------------------------------------------------------------

void CTextEditor::MoveToLine(int line, int column) {
  const Line& l = lines_[line];
  int col;
  if (l.bytes > column) {
    col = column;
  } else {
    // A column past the end lands on the line's last byte. For example, on "abcd\n" column 8 puts
    // the caret on the line feed; the caret then snaps to the start of that column's character.
    col = l.bytes - 1;  // before its last byte
  }
  const int start = FindCharStart(line, std::max(0, col));
  caret_ = l.start + (start < 0 ? 0 : start);
  PlaceCaret();
}

void CTextEditor::LineDown() {
  if (caretLine_ >= static_cast<int>(lines_.size()) - 3) return;
  // The first vertical move stores the column. Later moves reuse it, so passing a short line does
  // not lose it.
  if (rememberedColumn_ < 0) rememberedColumn_ = caretColumn_;
  MoveToLine(caretLine_ + 1, rememberedColumn_);
}

void CTextEditor::LineUp() {
  if (caretLine_ <= 0) return;
  if (rememberedColumn_ < 0) rememberedColumn_ = caretColumn_;
  MoveToLine(caretLine_ - 1, rememberedColumn_);
}

// ---- the key table ------------------------------------------------------------------

int CTextEditor::OnKey(const InputState& input, KeyCode code) {
  caret_ = std::clamp<int32_t>(caret_, 0, static_cast<int32_t>(text_.size()));
  // The second byte of a double-byte character may be any code.
  if (g_pendingCharBytes == 1 || (code >= 129 && code <= 254)) {
    if (code < 0 || code > 255) {
      g_pendingCharBytes = 0;  // a navigation key drops a lone first byte
    } else if (FeedPendingCharByte(static_cast<uint8_t>(code))) {
      // A completed pair in g_pendingBytes is inserted as two bytes. A byte that completes nothing
      // only marks the text dirty.
      Insert(std::string_view(reinterpret_cast<const char*>(g_pendingBytes), 2));
      return 0;
    } else {
      dirty_ = true;
      return 0;
    }
  }
  const auto forget = [this] { rememberedColumn_ = -1; };
  switch (code) {
    case kKeyCtrlA: SelectAll(); break;
    case kKeyCtrlC: Copy(); break;
    case kKeyBackspace: {
      if (selection_ == Selection::kSelected) {
        DeleteSelection();
        break;
      }
      // Backspace will not eat into a marker line ending at the caret.
      if (caret_ == 0 || MarkerLineAt(caret_ - 9)) break;
      const int32_t from = PreviousCharStart(caret_);
      text_.erase(static_cast<size_t>(from), static_cast<size_t>(caret_ - from));
      caret_ = from;
      forget();
      Changed();
      break;
    }
    case kKeyCtrlEnter:
      if (g_assistantWindow) g_assistantWindow->sendRequest = 1;
      break;
    case kKeyEnter:
      if (text_.size() <= kTypingLimit) Insert("\n");
      break;
    case kKeyCtrlV: Paste(); break;
    case kKeyCtrlY:
    // Ctrl+Y and Ctrl+Z only lay the text out again and mark it dirty.
    case kKeyCtrlZ: Changed(); break;
    case kKeyEsc:
      if (g_cutCase.timeKey != 0) std::memset(&g_cutCase, 0, sizeof g_cutCase);
      break;
    case kKeyDelete: {
      if (selection_ == Selection::kSelected) {
        DeleteSelection();
        break;
      }
      // This refuses to delete a line feed that a marker line follows. A double-byte pair is
      // removed whole.
      if (caret_ >= static_cast<int32_t>(text_.size()) || MarkerLineAt(caret_ + 1)) break;
      text_.erase(static_cast<size_t>(caret_), PairAt(static_cast<size_t>(caret_)) ? 2 : 1);
      forget();
      Changed();
      break;
    }
    case kKeyHome:
      if (HeldWithLastKey(VK_CONTROL))
        while (caretLine_ > 0) LineUp();
      caret_ = lines_[caretLine_].start;
      PlaceCaret();
      rememberedColumn_ = 0;
      break;
    case kKeyEnd: {
      if (HeldWithLastKey(VK_CONTROL))
        for (int i = 0, before = -1; i < 999 && caretLine_ != before; ++i) {
          before = caretLine_;
          LineDown();
        }
      const Line& line = lines_[caretLine_];
      const int32_t lastByte = line.start + line.bytes - 1;
      // The caret lands on the last byte when it is below 128, usually the line feed; otherwise it
      // goes just past the last byte.
      caret_ = static_cast<uint8_t>(text_[lastByte]) < 128 ? lastByte : line.start + line.bytes;
      PlaceCaret();
      rememberedColumn_ = 30;
      break;
    }
    case kKeyPageUp: {
      if (caretLine_ == 0) break;
      // For example, with a page of 10, firstLine_ 20 and caretLine_ 10, n is 0. The view then
      // scrolls to 17, and n becomes 10 + 10 − 17 = 3.
      int n = std::min(linesPerPage_, std::abs(caretLine_ + linesPerPage_ - firstLine_));
      if (n == 0) {
        ScrollTo(firstLine_ - 3);
        n = linesPerPage_ + caretLine_ - firstLine_;
      }
      for (int i = 0; i < n; ++i) LineUp();
      break;
    }
    case kKeyPageDown:
      for (int i = 0; i < linesPerPage_; ++i) {
        LineDown();
        if ((caretLine_ - firstLine_) % linesPerPage_ == 0 && caretLine_ != 0) break;
      }
      break;
    case kKeyLeft:
      // Left skips back over a whole marker line ending at the caret.
      if (caret_ > 0) caret_ = MarkerLineAt(caret_ - 9) ? caret_ - 9 : PreviousCharStart(caret_);
      forget();
      PlaceCaret();
      break;
    case kKeyRight:
      // Right stops three bytes before the end, off the padding line feeds. It skips a marker line
      // whole, then a double-byte pair, else one byte.
      if (caret_ < static_cast<int32_t>(text_.size()) - 3)
        caret_ += MarkerLineAt(caret_) ? 9 : PairAt(static_cast<size_t>(caret_)) ? 2 : 1;
      forget();
      PlaceCaret();
      break;
    case kKeyUp: LineUp(); break;
    case kKeyDown: LineDown(); break;
    default:
      // Codes 32 to 127 are inserted as one byte; all other codes do nothing.
      if (code >= 32 && code <= 127) {
        const char byte = static_cast<char>(code);
        Insert(std::string_view(&byte, 1));
      }
      break;
  }
  return 0;
}
