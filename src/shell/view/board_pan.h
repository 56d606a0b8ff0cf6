// The bounds of the board origin.
#pragma once

// The origin stays within [window width - 3865, 3865] x
// [window height - 2185, 2185].
inline constexpr int kPanBoundX = 3865;
inline constexpr int kPanBoundY = 2185;

// origin + delta limited to [windowSide - bound, bound]; the upper bound
// wins when the window is wider than twice the bound.
int ClampPanOrigin(int origin, int delta, int windowSide, int bound);

// Every unpinned card of the shown board moves on screen by (dx, dy) by its
// form; the case action bar is placed again above an unpinned front card.
void MoveUnpinnedCards(int dx, int dy);
