// The frame loop of the main window, its keyboard step and its pacing.
#pragma once

#include <cstdint>

#include "board/state/input_state.h"
#include "platform/window.h"

class CMainView;

// The main window's handle, stored by every entry of the frame loop.
extern WindowHandle g_mainWindow;
// 1 when the last check found no pending mouse message (frame loop) or no
// pending key message (keyboard poll).
extern uint8_t g_noMouseMessage;
extern uint8_t g_noKeyMessage;
// 1 asks the frame loop to resize the view at the end of the frame (the
// window-size keys).
extern int32_t g_resizePending;
// 1 when the program was started with "-test"; frames until the next test step.
extern int32_t g_testMode;
extern int32_t g_testStepCountdown;

// Runs frames until the application state asks for a rebuild or the end:
// 0 when the state is negative (it may set QUIT itself), RESTART_WINDOW or
// RELAYOUT. Memory running out in a frame is answered here (memory_end.h):
// a command refused for it is told and the frames go on; any other ends
// the loop with QUIT and EndingForMemory().
int RunFrameLoop();

// First in a frame: the base rate (60 in high-performance mode, which also
// keeps the idle count at 0; 30 in the foreground; else unchanged).
void UpdateBaseFrameRate();
// Before the input: the rate of this frame from the animation mode, the
// idle state, the foreground and the minimised state.
void ChooseFrameRate();

// One keyboard step: modifier state, the arrangement keys, then at most one
// key message routed as a KeyCode.
void PollKeyboard(CMainView& view);
