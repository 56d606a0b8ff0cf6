// The command set as the rest of the shell reaches it: the steps other
// pieces share with the commands.
#pragma once

#include <cstdint>

#include "board/state/input_state.h"

// The plain new-note action with quick notes on: an empty note of kind 102
// at once, the board manager told.
void CreateQuickNote();

// The box of a type opened with its index and argument (g_newBoxType set
// first).
void OpenBox(int32_t type, int32_t index, int32_t argument);

// A panel's button that runs a command of the set for its own region (the
// board manager's preview 59 and hand-over 111, the right bar's assessment
// 77 and hand-over 112; the right bar sets g_menuContext.problem first).
void RunPanelCommand(InputState& input, int32_t region, int32_t command);
