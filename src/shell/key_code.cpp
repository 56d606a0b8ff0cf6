/*
 * Turns a key message into a KeyCode: a char message gives its byte, and a navigation key-down
 * gives a negative code.
 */
#include "shell/key_code.h"

std::optional<int> TranslateKeyMessage(const key_msg& message) {
  // Masking to the low byte passes each byte of a double-byte character on as its own code from 0
  // to 255.
  if (message.msg == key_msg_char) return message.key & 0xFF;
  if (message.msg != key_msg_down) return std::nullopt;
  switch (message.key) {
    case VK_PRIOR: return KEY_PAGE_UP;
    case VK_NEXT: return KEY_PAGE_DOWN;
    case VK_END: return KEY_END;
    case VK_HOME: return KEY_HOME;
    case VK_LEFT: return KEY_LEFT;
    case VK_UP: return KEY_UP;
    case VK_RIGHT: return KEY_RIGHT;
    case VK_DOWN: return KEY_DOWN;
    case VK_DELETE: return KEY_DELETE;
    default: return std::nullopt;
  }
}
