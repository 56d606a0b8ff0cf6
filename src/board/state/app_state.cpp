#include "board/state/app_state.h"

std::atomic<int32_t> g_appState{kAppStarting};
int32_t g_windowX = 0;
int32_t g_windowY = 0;
int32_t g_keepWindowPosition = -1;
