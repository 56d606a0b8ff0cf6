// KeyCode: what the keyboard step hands to a key handler. Characters pass as
// typed (control codes included: 1 Ctrl+A, 3 Ctrl+C, 8 Backspace, 13 Enter,
// 22 Ctrl+V, 27 Esc; each byte of a double-byte character as a code of its
// own), navigation keys as negative codes.
#pragma once

#include <optional>

#include "platform/input.h"

enum KeyCode : int {
  KEY_DELETE = -1,
  KEY_HOME = -2,
  KEY_END = -3,
  KEY_PAGE_UP = -4,
  KEY_PAGE_DOWN = -5,
  KEY_LEFT = -6,
  KEY_RIGHT = -7,
  KEY_UP = -8,
  KEY_DOWN = -9,
  KEY_CTRL_A = 1,
  KEY_CTRL_C = 3,
  KEY_BACKSPACE = 8,
  KEY_ENTER = 13,
  KEY_CTRL_V = 22,
  KEY_ESC = 27,
};

// The code of one key message: a key-down of a navigation key, or a char
// message's byte. Nothing for every other message (other keys pressed, key
// releases).
std::optional<int> TranslateKeyMessage(const key_msg& message);
