/*
 * Defines the board-view globals with their starting values and empty autosave-sync and
 * skin-loading steps.
 */
#include "shell/board_standin.h"
BoardView g_boardView;
float g_boardZoom = 1;
int32_t g_pulseOwner = -1;
int32_t g_actionBarVisible = -1;
int32_t g_currentFrame = 0;
int32_t g_boardOfFrame[kShownFrames] = {};
int32_t ShownBoard() { return g_boardOfFrame[g_currentFrame]; }
void StartAutosaveSyncThread() {}
void LoadSkinImages() {}
