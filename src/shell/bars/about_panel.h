// The About panel (ABOUT, command 102): a movable 600 x 380 panel with the
// product's name and major version and the installed components, in the
// notice frame it shares with the update notice.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/panels/panel_stack.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "shell/bars/notice_panel.h"

class CAboutPanel : public NoticePanel {
 public:
  CAboutPanel();
  ~CAboutPanel();

  PIMAGE title = nullptr;
  char productLine[64] = {};
  char modelLine[64] = {};
};

extern CAboutPanel* g_aboutPanel;

void RebuildAboutImages();
void DrawAbout();
void AboutOnMouse(InputState& input, int x, int y);
int AboutOnDrag(InputState& input, int x, int y, int dx, int dy, DragEvent event);
void AboutOnKey(InputState& input, KeyCode key);
void AboutOnRelease(InputState& input, int x, int y);
// Esc closed the panel in front: hidden, hover cleared (the router closes it
// in the stack).
void AboutOnEscClose();
// Command 102: shows the panel centred, or hides it.
void ToggleAboutPanel(InputState& input);
