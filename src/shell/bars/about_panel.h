// The About panel (ABOUT, command 102): a movable 600 x 380 panel with the
// product's name and major version and the installed components. The
// update notice is framed the same way and shares the frame and the move
// drag declared here.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "platform/image.h"
#include "platform/input.h"

inline constexpr int kNoticePanelWidth = 600;
inline constexpr int kNoticePanelHeight = 380;

// Colours of the About panel and the update notice, by skin.
color_t AboutBackgroundColour(int skin);
color_t AboutTextColour(int skin);

// The position and move state of a movable 600 x 380 panel.
struct MovablePanel {
  int32_t x = 0, y = 0;
  int32_t moveFlag = 0;  // 1 while moved by its title strip
  // Centred in the window: (W/2 - 300, H/2 - 190).
  void Centre();
  // The move drag: event kDragEnd ends it (1); otherwise a press in the
  // title strip (titleHeight pixels) starts it and every step moves the
  // panel (1); any other point 0. The caller lays the panel out again.
  int Drag(int32_t panelId, int titleHeight, int px, int py, int dx, int dy, int event);
};

// A new frame image: the background, a title strip of titleHeight pixels,
// the border and the four corners for the skin.
PIMAGE RenderPanelFrame(int skin, int titleHeight);

class CAboutPanel {
 public:
  CAboutPanel();
  ~CAboutPanel();
  CAboutPanel(const CAboutPanel&) = delete;
  CAboutPanel& operator=(const CAboutPanel&) = delete;

  void Layout();

  uint8_t shown = 0;
  PIMAGE background = nullptr;
  PIMAGE title = nullptr;
  PIMAGE closeImages[2] = {};
  int32_t closeHover = 0;
  MovablePanel place;
  int32_t width = kNoticePanelWidth, height = kNoticePanelHeight;
  int32_t titleBottom = 0;
  int32_t closeX = 0, closeY = 0;
  int32_t textX = 0, textY = 0;
  char productLine[64] = {};
  char modelLine[64] = {};
};

extern uint8_t g_aboutOpen;
extern CAboutPanel* g_aboutPanel;

void RebuildAboutImages();
void DrawAbout();
void AboutOnMouse(int x, int y);
int AboutOnDrag(int x, int y, int dx, int dy, int event);
void AboutOnKey(int key);
void AboutOnRelease(int x, int y);
// Command 102: shows the panel centred, or hides it.
void ToggleAboutPanel();
