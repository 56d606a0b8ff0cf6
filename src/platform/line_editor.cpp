/*
 * Edits one line of GBK bytes in a fixed buffer, keeping a table of character starts so that the
 * caret moves and deletes by whole characters. Every change goes through Assign, which copies the
 * new text into the buffer, zero-fills the rest, clamps the caret and rebuilds the table; callers
 * that move the caret set it first. Edit dispatches one key code to caret moves, deletes,
 * clipboard work or insertion, and double-byte characters are put together through the shared
 * pending-byte state before both bytes go in at once. The limit is checked before each insert, so
 * the length stays at most limit_ - 1.
 */
#include "platform/line_editor.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "platform/pending_char.h"

namespace {

bool IsLead(char c) { return IsGbkLeadByte(static_cast<uint8_t>(c)); }

}  // namespace

// Outside 0..kTextSize's range of 3..kTextSize, the assert trips in debug builds; otherwise the
// limit is clamped.
LineEditor::LineEditor(int limit, PasteCut cut) : limit_(std::clamp(limit, 3, kTextSize)), cut_(cut) {
  assert(limit >= 3 && limit <= kTextSize);
}

void LineEditor::Assign(std::string_view newText) {
  // A copy first: the text given is often the editor's own.
  std::string text(newText.substr(0, std::min(newText.find('\0'), newText.size())));
  // At most kTextSize - 1 bytes are kept, so the buffer always ends in at least one zero byte.
  const size_t n = std::min(text.size(), static_cast<size_t>(kTextSize - 1));
  std::memcpy(text_, text.data(), n);
  std::memset(text_ + n, 0, sizeof text_ - n);
  length_ = static_cast<int>(n);
  // Only clamped to the new length, not moved to a character start.
  caret_ = std::clamp(caret_, 0, length_);
  BuildCharStarts();
}

// Steps two bytes after a lead byte and one otherwise, recording each start, then the length and
// -1. Example: lead, trail, 'a' gives 0, 2, 3, -1.
void LineEditor::BuildCharStarts() {
  int k = 0;
  for (int i = 0; i < length_; ++k) {
    charStarts_[k] = i;
    i += IsLead(text_[i]) ? 2 : 1;
  }
  charStarts_[k] = length_;
  charStarts_[k + 1] = -1;
}

void LineEditor::SetText(std::string_view text) {
  selection_ = FieldSelection::NONE;
  // Past any possible length, so Assign clamps it to the end.
  caret_ = kTextSize;
  Assign(text.substr(0, std::min(text.size(), static_cast<size_t>(limit_ - 1))));
  // A double-byte character cut in half by the limit leaves the text.
  int whole = 0;
  // Example: limit 5 keeps 4 bytes; 'abc' and a lead byte stop whole at 3, since 3 + 2 > 4, and
  // the text is cut to 'abc'.
  while (whole < length_) {
    const int step = IsLead(text_[whole]) ? 2 : 1;
    if (whole + step > length_) break;
    whole += step;
  }
  if (whole < length_) Assign(Text().substr(0, static_cast<size_t>(whole)));
  caret_ = length_;
}

// A negative offset gives 0; an offset past the end gives the length, which is in the table.
void LineEditor::SetCaret(int offset) {
  int caret = 0;
  for (int k = 0; charStarts_[k] >= 0 && charStarts_[k] <= offset; ++k) caret = charStarts_[k];
  caret_ = caret;
}

void LineEditor::Clear() {
  caret_ = 0;
  selection_ = FieldSelection::NONE;
  Assign("");
}

// Example: starts 0, 2, 3 with the caret at 3 give 2; the caret at 0 gives 0.
int LineEditor::PreviousCharStart() const {
  int previous = 0;
  for (int k = 0; charStarts_[k] >= 0 && charStarts_[k] < caret_; ++k) previous = charStarts_[k];
  return previous;
}

// The caller checks the limit; caret_ is advanced before Assign so the clamp keeps it after the
// inserted bytes.
void LineEditor::InsertAtCaret(const char* bytes, int count) {
  std::string text(Text());
  text.insert(static_cast<size_t>(caret_), bytes, static_cast<size_t>(count));
  caret_ += count;
  Assign(text);
}

// count is clipped to the bytes left after offset; nothing happens when none remain.
void LineEditor::RemoveAt(int offset, int count) {
  count = std::min(count, length_ - offset);
  if (offset < 0 || count <= 0) return;
  std::string text(Text());
  text.erase(static_cast<size_t>(offset), static_cast<size_t>(count));
  Assign(text);
}

// With a selection the clip replaces the whole text, otherwise it goes in at the caret; the caret
// ends after the pasted bytes.
void LineEditor::Paste() {
  if (length_ >= limit_ - 1) return;
  std::string clip;
  if (!ClipboardGetText(&clip) || clip.empty()) return;
  // Cut at the clip's first NUL and at kPasteMax bytes.
  clip.resize(std::min({clip.size(), clip.find('\0'), static_cast<size_t>(kPasteMax)}));

  std::string result;
  int caret;
  if (Selected()) {
    result = clip;
    caret = static_cast<int>(clip.size());
  } else {
    result.assign(Text());
    result.insert(static_cast<size_t>(caret_), clip);
    caret = caret_ + static_cast<int>(clip.size());
  }
  const int keep = limit_ - 1;
  // Example: limit 10 keeps 9 bytes; after 7 single bytes a pair makes kFill keep 9, while
  // kPairBeforeLastByte, whose pair must end by 8, keeps 7.
  const int pairEnd = cut_ == PasteCut::kPairBeforeLastByte ? keep - 1 : keep;
  if (static_cast<int>(result.size()) > keep) {
    // Whole characters only: the cut falls after the last character kept,
    // and nothing after a double-byte one left out.
    int copied = 0;
    while (copied < keep) {
      if (IsLead(result[static_cast<size_t>(copied)])) {
        if (copied + 2 > pairEnd) break;
        copied += 2;
      } else {
        copied += 1;
      }
    }
    result.resize(static_cast<size_t>(copied));
    // A cut moves the caret to the end of the kept text, even when the paste went in earlier.
    caret = copied;
  }
  selection_ = FieldSelection::NONE;
  caret_ = caret;
  Assign(result);
}

void LineEditor::Edit(int code) {
  DropPendingCharUnlessTrail(code);
  switch (code) {
    case kKeyCtrlA:
      // An empty field stays unselected, and pressing it again leaves the selection as it is.
      if (!Selected() && length_ > 0) selection_ = FieldSelection::ALL;
      break;
    case kKeyCtrlC:
      // Copies the whole text whatever the selection kind, MARKED included.
      if (length_ > 0 && Selected()) ClipboardSetText(Text());
      break;
    case kKeyCtrlV:
      Paste();
      break;
    case kKeyBackspace:
      if (Selected()) {
        // Any selection deletes the whole text.
        Clear();
      } else if (caret_ > 0) {
        // A two-byte gap before the caret is one double-byte character; anything else removes one
        // byte.
        const int count = caret_ - PreviousCharStart() == 2 ? 2 : 1;
        caret_ -= count;
        RemoveAt(caret_, count);
      }
      break;
    case kKeyDelete:
      if (Selected()) {
        Clear();
      } else if (caret_ < length_) {
        // A lead byte at the caret goes with its trail byte.
        RemoveAt(caret_, IsLead(text_[caret_]) ? 2 : 1);
      }
      break;
    case kKeyLeft:
      selection_ = FieldSelection::NONE;
      if (caret_ > 0) caret_ = PreviousCharStart();
      break;
    case kKeyRight:
      selection_ = FieldSelection::NONE;
      if (caret_ < limit_ && caret_ < length_)
        caret_ = std::min(length_, caret_ + (IsLead(text_[caret_]) ? 2 : 1));
      break;
    case kKeyHome:
      selection_ = FieldSelection::NONE;
      caret_ = 0;
      break;
    case kKeyEnd:
      selection_ = FieldSelection::NONE;
      caret_ = length_;
      break;
    default:
      // A byte goes to the pending-character path while one is pending or when it is a lead byte;
      // otherwise only 32..127 is inserted directly.
      if (code >= 0 && code <= 0xFF &&
          (g_pendingCharBytes != 0 || IsGbkLeadByte(static_cast<uint8_t>(code)))) {
        // Typing over a selection empties the field already on the first byte of a pair.
        if (Selected()) Clear();
        // Both bytes or neither: a character that no longer fits is dropped
        // whole, its second byte included, so no half character (nor a
        // stray trail byte read as a letter) reaches the text.
        if (FeedPendingCharByte(static_cast<uint8_t>(code)) && length_ < limit_ - 2)
          InsertAtCaret(reinterpret_cast<const char*>(g_pendingBytes), 2);
      } else if (code >= 32 && code <= 127) {
        if (Selected()) Clear();
        // A single byte needs one free byte below limit_ - 1, a pair two, so the length never
        // exceeds limit_ - 1.
        if (length_ < limit_ - 1) {
          const char c = static_cast<char>(code);
          InsertAtCaret(&c, 1);
        }
      }
      break;
  }
}
