// The test mode ("-test"): the frame loop calls TestModeStep, which every so
// many calls performs one random user action on the open workspace: another
// problem explored, the selected problem's label toggled, a random card
// raised, or another board loaded. Every choice comes from NextRandom.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/state/input_state.h"

// Calls left until the next action; kTestActionCountdownStart at program
// start.
inline constexpr int32_t kTestActionCountdownStart = 30;
extern int32_t g_testActionCountdown;

// One call of the test mode; always 0.
int TestModeStep(InputState& input);
