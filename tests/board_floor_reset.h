// Between tests: the board floor and those below let go of through their
// owners' resets.
#pragma once

#include "board/cases/workspace_session.h"
#include "board/state/board_reset.h"
#include "board/state/main_thread_tasks.h"
#include "collab_wire_floor_reset.h"

// No board shown (the cards freed unsaved), the workspace session empty (the
// cases those cards left kept unsaved among it), no task left for the main
// thread (a notice an ended program posted), then the change events' floor
// and the storage floor reset.
inline void ResetBoardFloor() {
  ForgetShownBoard();
  ResetWorkspaceSession();
  ForgetMainThreadTasks();
  ResetCollabWireFloor();
}
