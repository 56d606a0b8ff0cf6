// One line of GBK text being edited: a byte caret that always stands at a
// character start, a byte limit, the table of character starts, a
// whole-field selection, typed and pasted characters, copy, and double-byte
// characters that arrive as two key codes (through g_pendingCharBytes, the
// one pending-byte state of every editor).
//
// Every single-line field edits through it (the nickname prompt; the boxes'
// text fields, the search and rename boxes). The owner handles its own keys
// first (Enter, Esc, Tab; a password field keeps Ctrl+C and Ctrl+V) and
// hands the rest to Edit. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

enum class FieldSelection : uint8_t {
  NONE = 0,    // nothing selected
  MARKED = 1,  // the pointer was dragged over the text
  ALL = 2,     // the whole text is selected
};

// How a paste longer than the field is cut; whole characters either way.
enum class PasteCut : uint8_t {
  kFill = 0,            // as many characters as fit
  kPairBeforeLastByte,  // a double-byte character only where it ends before the last byte
};

class LineEditor {
 public:
  // The text buffer; a limit never exceeds it.
  static constexpr int kTextSize = 128;
  // Clipboard text taken by one paste.
  static constexpr int kPasteMax = 255;

  // limit: the field's size in bytes with its terminator, 3..kTextSize; the
  // text holds at most limit - 1 bytes.
  explicit LineEditor(int limit, PasteCut cut = PasteCut::kFill);

  // One key (a KeyCode): caret keys, Backspace, Delete, Ctrl+A, Ctrl+C,
  // Ctrl+V, printable characters and the bytes of double-byte characters.
  // Other keys change nothing.
  void Edit(int code);

  // Empty text, caret 0, nothing selected.
  void Clear();
  // The text (cut to the limit on a character boundary), caret at its end,
  // nothing selected.
  void SetText(std::string_view text);
  // The caret at the last character start not after offset.
  void SetCaret(int offset);
  void SetSelection(FieldSelection selection) { selection_ = selection; }

  std::string_view Text() const { return {text_, static_cast<size_t>(length_)}; }
  int length() const { return length_; }
  int caret() const { return caret_; }
  FieldSelection selection() const { return selection_; }
  // Any selection but NONE counts for editing, copying and drawing.
  bool Selected() const { return selection_ != FieldSelection::NONE; }
  // The offset where each character starts, then the length, then -1.
  const int* charStarts() const { return charStarts_; }

 private:
  // The text becomes `text` (cut to the buffer) and charStarts is rebuilt.
  void Assign(std::string_view text);
  void BuildCharStarts();
  void InsertAtCaret(const char* bytes, int count);
  void RemoveAt(int offset, int count);
  void Paste();
  // The start of the character that ends at the caret.
  int PreviousCharStart() const;

  int limit_;
  PasteCut cut_;
  FieldSelection selection_ = FieldSelection::NONE;
  int length_ = 0;
  int caret_ = 0;
  char text_[kTextSize] = {};
  int charStarts_[kTextSize + 2] = {0, 0, -1};
};
