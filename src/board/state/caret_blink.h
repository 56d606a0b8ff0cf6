// The caret's blink, turned every half-second by the shell's ticker and
// read by every text editor of the program.
#pragma once

#include <atomic>
#include <cstdint>

// Caret phase, 0 or 1; every text editor draws its caret while it is 1.
// Reading the phase notes that the frame being drawn shows it, so that the
// frame loops compose again when it turns (and only then).
class CaretBlink {
 public:
  int32_t load(std::memory_order order = std::memory_order_seq_cst) const {
    read_.store(true, std::memory_order_relaxed);
    return phase_.load(order);
  }
  // Whether a caret is drawn now (a read, as load).
  bool Shown() const { return load() == 1; }
  // The ticker's half-second turn.
  void Flip() { phase_.fetch_xor(1, std::memory_order_relaxed); }
  // The phase without noting a reader (the frame loops' own look).
  int32_t Peek() const { return phase_.load(std::memory_order_relaxed); }
  // Whether the phase was read since the last call.
  bool TakeRead() { return read_.exchange(false, std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> phase_{0};
  mutable std::atomic<bool> read_{false};
};
extern CaretBlink g_caretBlink;
