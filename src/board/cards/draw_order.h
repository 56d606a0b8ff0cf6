// The stacking of the shown board's cards (g_caseViewOrder, position 0 on
// top): raising a card, sending it to the bottom, and the bottom lock that
// keeps a map card under the others.
#pragma once

#include <cstdint>

inline constexpr uint8_t kLockedAtBottom = 0xFF;

void FocusCaseView(int32_t slot);
// The slot, or -1 when it is not 0 .. count - 1 (or holds no card).
int32_t SendCaseViewToBottom(int32_t slot);
int32_t LockCaseViewAtBottom(int32_t slot);
int32_t UnlockCaseViewFromBottom(int32_t slot);
