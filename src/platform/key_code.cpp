/*
 * Turns one key message into a KeyCode, or nothing when the message has no code.
 */
#include "platform/key_code.h"

std::optional<int> TranslateKeyMessage(const key_msg& message) {
  if (message.msg == key_msg_char) return message.key & 0xFF;
  if (message.msg != key_msg_down) return std::nullopt;
  // Example: '2' down with Ctrl gives kKeyCtrl1 + 1 = 40962; with Alt also held it falls through
  // to the switch, which gives nothing.
  if (message.key >= '1' && message.key <= '3' && (message.mods & key_mod_ctrl) != 0 &&
      (message.mods & key_mod_alt) == 0)
    return kKeyCtrl1 + (message.key - '1');
  switch (message.key) {
    case VK_PRIOR: return kKeyPageUp;
    case VK_NEXT: return kKeyPageDown;
    case VK_END: return kKeyEnd;
    case VK_HOME: return kKeyHome;
    case VK_LEFT: return kKeyLeft;
    case VK_UP: return kKeyUp;
    case VK_RIGHT: return kKeyRight;
    case VK_DOWN: return kKeyDown;
    case VK_DELETE: return kKeyDelete;
    default: return std::nullopt;
  }
}
