/*
 * Holds the first byte of a double-byte character between key codes; the next byte fed completes
 * the pair and clears the pending state.
 */
#include "platform/pending_char.h"

int g_pendingCharBytes = 0;
uint8_t g_pendingBytes[2] = {0, 0};

void DropPendingChar() { g_pendingCharBytes = 0; }

bool FeedPendingCharByte(uint8_t byte) {
  if (g_pendingCharBytes == 0) {
    g_pendingBytes[0] = byte;
    g_pendingCharBytes = 1;
    return false;
  }
  g_pendingBytes[1] = byte;
  g_pendingCharBytes = 0;
  return true;
}

void DropPendingCharUnlessTrail(int code) {
  if (g_pendingCharBytes != 0 && !(code >= 0x40 && code <= 0xFE)) g_pendingCharBytes = 0;
}
