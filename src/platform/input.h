// Keyboard and mouse in the shape the program's input code was written for:
// queued key messages (down, up, one char message per GBK byte) with Windows
// virtual-key numbers, queued mouse messages, and the held state of keys.
//
// The window backend fills the queues (the SDL backend from its events, the
// headless backend from what tests inject); the program reads them on the
// main thread.
#pragma once

#include <cstdint>
#include <string_view>

// Virtual-key numbers of the keys the program reads.
enum VirtualKey : int {
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
  VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
  VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
  VK_F1 = 112  // F1..F12 are 112..123; '0'..'9' and 'A'..'Z' are their ASCII codes
};

enum KeyMessageKind : int { key_msg_down = 1, key_msg_up = 2, key_msg_char = 4 };

// The modifier keys held when a key message was sent.
enum KeyModifier : uint8_t { key_mod_ctrl = 1, key_mod_shift = 2, key_mod_alt = 4 };

struct key_msg {
  int key = 0;       // virtual key for down/up, the byte (0..255) for char
  int msg = 0;       // KeyMessageKind
  uint8_t mods = 0;  // KeyModifier bits held as the message was sent (the key itself included)
  // The desktop's auto-repeat of a key held down: a key-down after the
  // first, and the control character such a key-down types.
  bool repeat = false;
};

enum MouseMessageKind : int {
  mouse_msg_down = 0x10, mouse_msg_up = 0x20, mouse_msg_move = 0x40, mouse_msg_wheel = 0x80
};
enum MouseFlag : uint32_t { mouse_flag_left = 1, mouse_flag_right = 2 };

struct mouse_msg {
  int x = 0, y = 0;    // window pixels
  int msg = 0;         // MouseMessageKind
  uint32_t flags = 0;  // the button of a down/up; the held buttons of a move
  int wheel = 0;       // +-120 per notch, positive away from the user
  bool is_left() const { return flags & mouse_flag_left; }
  bool is_right() const { return flags & mouse_flag_right; }
  bool is_down() const { return msg == mouse_msg_down; }
  bool is_up() const { return msg == mouse_msg_up; }
  bool is_move() const { return msg == mouse_msg_move; }
  bool is_wheel() const { return msg == mouse_msg_wheel; }
};

// ---- reading (main thread) ----
bool kbmsg();          // a key message is waiting
key_msg getkey();      // the next one (a zero message when none)
bool mousemsg();       // a mouse message is waiting
mouse_msg getmouse();  // the next one (a zero message when none)
bool peekmouse(mouse_msg* message);  // the next one, left queued; false when none
void mousepos(int* x, int* y);  // the last known pointer position
// Non-zero while the key is held (only while the window has the focus).
int keystate(int virtualKey);
// The high bit (0x8000) is set while the key is held and the window has the focus.
int16_t GetAsyncKeyState(int virtualKey);
// Whether a modifier (VK_CONTROL, VK_SHIFT, VK_MENU) was held when the key
// message getkey() returned last was sent. A chord is read from its own
// message: a quick one may have been let go of before the program reads it,
// so the held state above no longer shows it.
bool HeldWithLastKey(int modifierKey);

// ---- feeding (window backends and tests) ----
namespace input {
// `repeat`: the desktop repeats a key that is still held.
void KeyDown(int virtualKey, bool repeat = false);
void KeyUp(int virtualKey);
void Char(uint8_t byte, bool repeat = false);
// Text from the keyboard or the input method, in GBK: one char message per byte.
void Text(std::string_view gbk);
void MouseMove(int x, int y);
void MouseButton(int x, int y, uint32_t button, bool down);
void MouseWheel(int x, int y, int delta);
// Focus lost: every held key counts as released.
void SetFocus(bool focused);
bool HasFocus();
// The pointer left the window or came back; the last position stays where
// it was last seen inside, so only this says that nothing is under it.
void SetPointerInside(bool inside);
bool PointerInside();
bool AnyButtonHeld();
// Empties both queues and the held state (a new window).
void Reset();
}  // namespace input
