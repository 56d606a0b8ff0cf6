// The nickname prompt of the start page: joining a workspace needs a user
// name, and a LAN row clicked while none is stored opens this small prompt
// over the page. Confirming a name stores it and starts the join for that
// row. It has its own single-line GBK editor.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/image.h"

struct StartImages;

// The prompt's line editor: at most maxLength - 1 bytes of GBK text.
struct NickEditor {
  static constexpr int kTextSize = 64;

  int selection = 0;  // 0 none, 2 all selected
  int length = 0;     // bytes in text
  int caret = 0;      // byte offset, always at a character start
  int maxLength = 24;
  char text[kTextSize] = {};
  // The start of each character, then the length, then -1.
  int charStarts[kTextSize + 2] = {0, 0, -1};
};

class NickPrompt {
 public:
  // Where the prompt sits in the start window.
  static constexpr int kImageX = 369, kImageY = 258;
  static constexpr int kOkX = 599, kOkY = 376, kOkW = 100, kOkH = 32;
  static constexpr int kNoX = 686, kNoY = 259, kNoW = 45, kNoH = 20;
  static constexpr int kTextX = 405, kTextY = 385;

  // Measures "a" in "宋体" 14 (the drawing itself uses fixed 7-pixel cells).
  NickPrompt();

  bool isOpen() const { return open_; }
  int row() const { return row_; }
  const NickEditor& editor() const { return editor_; }

  // Opens the prompt for a LAN row with an empty text.
  void OpenNickPrompt(int row);
  void Close() { open_ = false; }

  // One key for the editor; nothing while the prompt is closed.
  void NickEditorKey(int code);

  // The text becomes `text` (cut to the editor's bytes) and charStarts is
  // rebuilt from it.
  void SetNickText(std::string_view text);

  // The click step while the prompt is open: its two buttons. True when the
  // point is on one of them.
  bool HandleClick(bool clicked, int x, int y);

  void DrawNickPrompt(const StartImages& images, PIMAGE target) const;

  int okHover = 0;
  int noHover = 0;

 private:
  // Stores a usable non-empty name and starts the join; false (nothing
  // stored, nothing started) for an empty name or one that cannot name the
  // identity file.
  bool Confirm();
  void Empty();
  void Paste();
  void InsertAtCaret(const char* bytes, int count);
  void RemoveAt(int offset, int count);
  // The start of the character that ends at the caret.
  int PreviousCharStart() const;

  bool open_ = false;
  int row_ = -1;
  NickEditor editor_;
  int letterWidth_ = 7;
  int letterHeight_ = 14;
};
