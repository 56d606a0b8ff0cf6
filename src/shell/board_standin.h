// Stand-in for the board views' state until they land.
#pragma once
#include <cstdint>
// The board origin, the origin at a press, and the last right-click point that the new box opens
// at.
struct BoardView {
  int32_t originX = 0, originY = 0, pressOriginX = 0, pressOriginY = 0, rightClickX = 0,
          rightClickY = 0;
};
extern BoardView g_boardView;
extern float g_boardZoom;
extern int32_t g_pulseOwner;
extern int32_t g_actionBarVisible;
// Number of frames; g_currentFrame indexes g_boardOfFrame to find the shown board.
inline constexpr int kShownFrames = 20;
extern int32_t g_currentFrame;
extern int32_t g_boardOfFrame[kShownFrames];
int32_t ShownBoard();
void StartAutosaveSyncThread();
void LoadSkinImages();
