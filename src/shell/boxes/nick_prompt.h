// The nickname prompt of the start page: joining a workspace needs a user
// name, and a LAN row clicked while none is stored opens this small prompt
// over the page. Confirming a name stores it and starts the join for that
// row. Its text is a line editor of its own.
#pragma once

#include "platform/button_behavior.h"
#include "platform/image.h"
#include "platform/line_editor.h"
#include "platform/rect.h"

class StartImages;

// Where the prompt sits in the start window.
struct NickPromptLayout {
  Point image;  // "START_NICK"
  Rect ok;      // the OK button and its image
  Rect no;      // the close button and its image
  Point text;   // the edited name
  int caretHeight = 0;

  void Relayout();
};

class NickPrompt {
 public:
  // maxLength: the name holds at most 23 bytes.
  static constexpr int kMaxLength = 24;

  // Measures "a" in "宋体" 14 (the drawing itself uses fixed 7-pixel cells).
  NickPrompt();

  bool isOpen() const { return open_; }
  int row() const { return row_; }
  const LineEditor& editor() const { return editor_; }
  const NickPromptLayout& layout() const { return layout_; }

  // Opens the prompt for a LAN row with an empty text.
  void OpenNickPrompt(int row);
  void Close() { open_ = false; }

  // One key: Enter confirms, Esc closes, the rest goes to the editor.
  // Nothing while the prompt is closed.
  void NickEditorKey(int code);

  // The click step of the prompt's two buttons (the page passes a pointer
  // elsewhere while the prompt is closed).
  void HandleClick(const PointerFrame& pointer);

  void DrawNickPrompt(const StartImages& images, PIMAGE target) const;

  ButtonState okState = ButtonState::kNormal;
  ButtonState noState = ButtonState::kNormal;

 private:
  // Stores a usable non-empty name and starts the join; false (nothing
  // stored, nothing started) for an empty name or one that cannot name the
  // identity file.
  bool Confirm();

  bool open_ = false;
  int row_ = -1;
  // A paste keeps a double-byte character only where it ends before the
  // name's last byte.
  LineEditor editor_{kMaxLength, PasteCut::kPairBeforeLastByte};
  NickPromptLayout layout_;
  int letterWidth_ = 7;
  int letterHeight_ = 14;
};
