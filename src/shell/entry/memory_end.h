// Memory running out on the main thread, as the frame loop meets it. A
// command that changed nothing (CommandRefusedForMemory) is refused with a
// notice and the program goes on. Any other std::bad_alloc may have left a
// change half made: the program ends. It says why (on stderr, and in the
// window as long as it can draw), saves what it still can, lets the store's
// writer land every write it holds and ends with kOutOfMemoryExit.
#pragma once

#include "board/state/memory_refusal.h"

inline constexpr int kOutOfMemoryExit = 3;

// The notice of a refused command: "内存不足，未能<what it refused>：…".
void TellRefusedForMemory(const CommandRefusedForMemory& refused) noexcept;

// The frame loop met memory running out where nothing tells it safe: the
// application state turns QUIT and the end below follows.
void EndForMemory() noexcept;
bool EndingForMemory() noexcept;
// A new program run: no end for memory was asked.
void ForgetEndForMemory() noexcept;

// The end's own steps, each tried as far as memory lets it: the user's
// unsaved cards are saved once (no question: the program cannot go on),
// and the notice of why it ends is shown until the user closes it (or the
// window goes, or drawing it finds no memory either).
void SaveAndSayWhyItEnds() noexcept;

// The end's notice.
const char* OutOfMemoryEndText() noexcept;
