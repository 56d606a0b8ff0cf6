// Memory running out in a command on the main thread. A command that knows
// it changed nothing when memory ran out throws CommandRefusedForMemory: the
// frame loop refuses the command with a notice and the program goes on. Any
// other std::bad_alloc that reaches the frame loop may have left a change
// half made, and the program ends (shell/entry/memory_end.h).
#pragma once

#include <new>

class CommandRefusedForMemory : public std::bad_alloc {
 public:
  // `refused`: what the user asked for, as the notice names it (a literal).
  explicit CommandRefusedForMemory(const char* refused) noexcept : refused_(refused) {}
  const char* what() const noexcept override { return "command refused: out of memory"; }
  const char* Refused() const noexcept { return refused_; }

 private:
  const char* refused_;
};
