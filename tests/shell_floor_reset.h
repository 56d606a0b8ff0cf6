// Between tests: the shell floor and those below let go of through their
// owners' resets.
#pragma once

#include "collab_floor_reset.h"
#include "shell/entry/shell_reset.h"

// No main view, start page or panel (each freed by its owner), then the
// collaboration floor and the floors below it.
inline void ResetShellFloor() {
  ForgetShellState();
  ResetCollabFloor();
}
