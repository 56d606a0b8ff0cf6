// The half of a double-byte character that the input method has delivered
// so far. One state for every text editor of the program: the two bytes of a
// character arrive as two key codes, and the second may reach whichever
// editor has the keys by then. Main thread only.
#pragma once

#include <cstdint>

// 0, or 1 while a first byte waits for its second.
extern int g_pendingCharBytes;
extern uint8_t g_pendingBytes[2];
// No first byte waits: the half character is dropped.
void DropPendingChar();

// Feeds one byte that belongs to a double-byte character (a lead byte, or
// any byte while a lead waits). True when it completed the pair, which is
// then in g_pendingBytes and no longer pending.
bool FeedPendingCharByte(uint8_t byte);

// Only a byte 0x40..0xFE completes a pending first byte: any other code
// (a control or navigation key, a space, a digit) drops the half character,
// and the code is then handled as it was typed.
void DropPendingCharUnlessTrail(int code);
