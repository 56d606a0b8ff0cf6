/*
 * Keeps keyboard and mouse state in one mutex-guarded instance: the feeders in the input namespace
 * push messages into two capped queues and update held keys, buttons, pointer position and focus,
 * while the top-level readers pop or peek those queues and query the held state. Every function
 * holds the lock for its whole body, so a feeder on one thread and a reader on another see
 * consistent state. getkey saves the popped message's modifiers, so HeldWithLastKey answers about
 * that message rather than about keys held now. Reset returns everything except the pointer
 * position to its starting values.
 */
#include "platform/input.h"

#include <bitset>
#include <deque>
#include <mutex>

namespace {

// Bounded so that a program that stops reading cannot grow without limit.
constexpr size_t kQueueCap = 4096;

// Both queues and all held state; every member is touched only while lock is held.
struct InputState {
  std::mutex lock;
  std::deque<key_msg> keys;
  std::deque<mouse_msg> mice;
  // Indexed by virtual-key number; keys outside 0..255 are still queued but never marked held.
  std::bitset<256> held;
  uint8_t lastKeyMods = 0;  // of the message getkey() returned last
  // MouseFlag bits of the buttons now down, kept by MouseButton and copied into move and wheel
  // messages.
  uint32_t buttons = 0;
  int x = 0, y = 0;
  // While false, keystate reports every key as up.
  bool focused = true;
  bool pointerInside = true;
};

// A function-local static, built on first use and shared by every caller.
InputState& State() {
  static InputState s;
  return s;
}

template <typename T>
void Push(std::deque<T>& q, const T& m) {
  // A message arriving when the queue already holds kQueueCap entries is dropped; the older ones
  // are kept.
  if (q.size() < kQueueCap) q.push_back(m);
}

// Read from the held bitset at the moment of the call, so the order in which a feeder updates held
// decides whether a modifier's own message carries its bit.
uint8_t HeldModifiers(const InputState& s) {
  uint8_t mods = 0;
  if (s.held[VK_CONTROL]) mods |= key_mod_ctrl;
  if (s.held[VK_SHIFT]) mods |= key_mod_shift;
  if (s.held[VK_MENU]) mods |= key_mod_alt;
  return mods;
}

// Any key other than the three modifiers gives 0, so HeldWithLastKey returns false for it.
uint8_t ModifierBit(int virtualKey) {
  switch (virtualKey) {
    case VK_CONTROL: return key_mod_ctrl;
    case VK_SHIFT: return key_mod_shift;
    case VK_MENU: return key_mod_alt;
    default: return 0;
  }
}

}  // namespace

bool kbmsg() {
  auto& s = State();
  std::lock_guard g(s.lock);
  return !s.keys.empty();
}

key_msg getkey() {
  auto& s = State();
  std::lock_guard g(s.lock);
  // An empty queue gives an all-zero key_msg and leaves lastKeyMods as it was.
  if (s.keys.empty()) return {};
  key_msg m = s.keys.front();
  s.keys.pop_front();
  s.lastKeyMods = m.mods;
  return m;
}

bool mousemsg() {
  auto& s = State();
  std::lock_guard g(s.lock);
  return !s.mice.empty();
}

mouse_msg getmouse() {
  auto& s = State();
  std::lock_guard g(s.lock);
  if (s.mice.empty()) return {};
  mouse_msg m = s.mice.front();
  s.mice.pop_front();
  return m;
}

// A null message still reports whether one is waiting.
bool peekmouse(mouse_msg* message) {
  auto& s = State();
  std::lock_guard g(s.lock);
  if (s.mice.empty()) return false;
  if (message) *message = s.mice.front();
  return true;
}

void mousepos(int* x, int* y) {
  auto& s = State();
  std::lock_guard g(s.lock);
  if (x) *x = s.x;
  if (y) *y = s.y;
}

int keystate(int virtualKey) {
  auto& s = State();
  std::lock_guard g(s.lock);
  // Out-of-range numbers and an unfocused window both read as not held.
  if (virtualKey < 0 || virtualKey > 255 || !s.focused) return 0;
  return s.held[static_cast<size_t>(virtualKey)] ? 1 : 0;
}

int16_t GetAsyncKeyState(int virtualKey) {
  // Only the high bit is ever set; no toggle or pressed-since bits are reported.
  return keystate(virtualKey) ? static_cast<int16_t>(0x8000) : 0;
}

bool HeldWithLastKey(int modifierKey) {
  auto& s = State();
  std::lock_guard g(s.lock);
  return (s.lastKeyMods & ModifierBit(modifierKey)) != 0;
}

namespace input {

void KeyDown(int virtualKey, bool repeat) {
  auto& s = State();
  std::lock_guard g(s.lock);
  if (virtualKey >= 0 && virtualKey < 256) s.held[static_cast<size_t>(virtualKey)] = true;
  Push(s.keys, key_msg{virtualKey, key_msg_down, HeldModifiers(s), repeat});
}

void KeyUp(int virtualKey) {
  auto& s = State();
  std::lock_guard g(s.lock);
  // Cleared before the message is built, so a modifier's own key-up does not carry its bit.
  if (virtualKey >= 0 && virtualKey < 256) s.held[static_cast<size_t>(virtualKey)] = false;
  Push(s.keys, key_msg{virtualKey, key_msg_up, HeldModifiers(s)});
}

void Char(uint8_t byte, bool repeat) {
  auto& s = State();
  std::lock_guard g(s.lock);
  // The byte goes in key; the held bitset is not touched.
  Push(s.keys, key_msg{byte, key_msg_char, HeldModifiers(s), repeat});
}

void Text(std::string_view gbk) {
  auto& s = State();
  std::lock_guard g(s.lock);
  // Both bytes of a character go in together or not at all.
  if (s.keys.size() + gbk.size() > kQueueCap) return;
  // Read once, so every byte of the text carries the same bits. Example: with 4090 messages
  // queued, a 6-byte text (4096 in all) is queued, a 7-byte one is dropped entirely.
  const uint8_t mods = HeldModifiers(s);
  for (char c : gbk) s.keys.push_back(key_msg{static_cast<uint8_t>(c), key_msg_char, mods});
}

void MouseMove(int x, int y) {
  auto& s = State();
  std::lock_guard g(s.lock);
  s.x = x;
  s.y = y;
  // flags holds every held button, so a drag shows which buttons are down.
  Push(s.mice, mouse_msg{x, y, mouse_msg_move, s.buttons, 0});
}

void MouseButton(int x, int y, uint32_t button, bool down) {
  auto& s = State();
  std::lock_guard g(s.lock);
  s.x = x;
  s.y = y;
  // The mask is updated before the message is built, but the message carries only the one button
  // passed.
  if (down) s.buttons |= button;
  else s.buttons &= ~button;
  Push(s.mice, mouse_msg{x, y, down ? mouse_msg_down : mouse_msg_up, button, 0});
}

void MouseWheel(int x, int y, int delta) {
  auto& s = State();
  std::lock_guard g(s.lock);
  s.x = x;
  s.y = y;
  Push(s.mice, mouse_msg{x, y, mouse_msg_wheel, s.buttons, delta});
}

void SetFocus(bool focused) {
  auto& s = State();
  std::lock_guard g(s.lock);
  s.focused = focused;
  if (!focused) s.held.reset();  // keys released elsewhere never reach us
}

bool HasFocus() {
  auto& s = State();
  std::lock_guard g(s.lock);
  return s.focused;
}

void SetPointerInside(bool inside) {
  auto& s = State();
  std::lock_guard g(s.lock);
  s.pointerInside = inside;
}

bool PointerInside() {
  auto& s = State();
  std::lock_guard g(s.lock);
  return s.pointerInside;
}

bool AnyButtonHeld() {
  auto& s = State();
  std::lock_guard g(s.lock);
  return s.buttons != 0;
}

void Reset() {
  auto& s = State();
  std::lock_guard g(s.lock);
  s.keys.clear();
  s.mice.clear();
  s.held.reset();
  s.lastKeyMods = 0;
  s.buttons = 0;
  // Back to true as at start; x and y keep their last values.
  s.focused = true;
  s.pointerInside = true;
}

}  // namespace input
