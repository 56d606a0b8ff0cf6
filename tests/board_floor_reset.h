// Between tests: the board floor and those below let go of through their
// owners' resets.
#pragma once

#include "board/state/board_reset.h"
#include "storage_floor_reset.h"

// No board shown (the cards freed unsaved), then the storage floor reset.
inline void ResetBoardFloor() {
  ForgetShownBoard();
  ResetStorageFloor();
}
