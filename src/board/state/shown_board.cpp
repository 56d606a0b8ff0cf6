/*
 * Holds the shown frame and each frame's chosen board, and derives the shown board and case
 * locations from them.
 */
#include "board/state/shown_board.h"

int32_t g_currentFrame = 0;
int32_t g_boardOfFrame[kShownFrames] = {};

int32_t ShownBoard() {
  // Gives -1 for an out-of-range current frame rather than reading past the table.
  if (g_currentFrame < 0 || g_currentFrame >= kShownFrames) return -1;
  return g_boardOfFrame[g_currentFrame];
}

bool IsShownBoard(int32_t frame, int32_t board) {
  return frame == g_currentFrame && board == ShownBoard();
}

NodeRef ShownCaseRef(int32_t slot) { return NodeRef{0, g_currentFrame, ShownBoard(), slot}; }

void ResetShownBoard() {
  g_currentFrame = 0;
  for (int32_t& board : g_boardOfFrame) board = 0;
}
