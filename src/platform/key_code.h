// KeyCode: what the keyboard step hands to a key handler, the same codes for
// every owner of keys (boxes, fields, panels, the start page). Characters
// pass as typed (control codes included: 1 Ctrl+A, 3 Ctrl+C, 8 Backspace,
// 10 Ctrl+Enter, 13 Enter, 22 Ctrl+V, 25 Ctrl+Y, 26 Ctrl+Z, 27 Esc; each byte of a
// double-byte character as a code of its own), navigation keys as negative
// codes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/input.h"

enum KeyCode : int32_t {
  kKeyDelete = -1,
  kKeyHome = -2,
  kKeyEnd = -3,
  kKeyPageUp = -4,
  kKeyPageDown = -5,
  kKeyLeft = -6,
  kKeyRight = -7,
  kKeyUp = -8,
  kKeyDown = -9,
  kKeyCtrlA = 1,
  kKeyCtrlC = 3,
  kKeyCtrlD = 4,  // the default command of what lies under the pointer
  kKeyCtrlF = 6,  // the search panel
  kKeyBackspace = 8,
  kKeyCtrlEnter = 10,  // the Ask editor sends its question
  kKeyCtrlL = 12,  // locks the view
  kKeyEnter = 13,
  kKeyCtrlN = 14,  // a new note
  kKeyCtrlR = 18,  // the board back to its origin
  kKeyCtrlT = 20,  // the timeline
  kKeyCtrlV = 22,
  kKeyCtrlY = 25,  // the card body's redo
  kKeyCtrlZ = 26,  // the card body's undo
  kKeyEsc = 27,
  kKeyCtrl1 = 40961,  // the cards arranged compactly
  kKeyCtrl2 = 40962,  // spaced
  kKeyCtrl3 = 40963,  // by status
};

// A key's first message of a press, or one the desktop repeats while the
// key is held (key_msg::repeat).
enum class KeyPress : uint8_t { kFirst, kRepeat };

// The code of one key message: a key-down of a navigation key, or of 1, 2
// or 3 with Ctrl (and not Alt) held as it was sent, or a char message's
// byte. Nothing for every other message (other keys pressed, key releases).
std::optional<int> TranslateKeyMessage(const key_msg& message);
