// The update notice (UPDATE_NOTICE, command 103): a movable 600 x 380 panel
// framed like the About panel that says whether a newer version is known,
// shows the installed and the available version, links to the page that
// describes the update and offers the update button, which ends the frame
// loop with UPDATE.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "platform/image.h"
#include "shell/bars/about_panel.h"

class CUpdateNotice {
 public:
  CUpdateNotice();
  ~CUpdateNotice();
  CUpdateNotice(const CUpdateNotice&) = delete;
  CUpdateNotice& operator=(const CUpdateNotice&) = delete;

  void Layout();

  uint8_t shown = 0;
  PIMAGE background = nullptr;
  PIMAGE note = nullptr;
  PIMAGE updateImages[2] = {};
  PIMAGE closeImages[2] = {};
  int32_t updateHover = 0, closeHover = 0, linkHover = 0;
  MovablePanel place;
  int32_t width = kNoticePanelWidth, height = kNoticePanelHeight;
  int32_t titleBottom = 0;
  int32_t textX = 0, textY = 0;
  int32_t linkX = 0, linkY = 0;
  int32_t updateX = 0, updateY = 0;
  int32_t closeX = 0, closeY = 0;
};

extern CUpdateNotice* g_updateNotice;

void RebuildUpdateNoticeImages();
// The notice's first line: a newer version is known, none is, or no
// version source is set (so no check could run).
const char* UpdateNoticeHeadline();
void DrawUpdateNotice();
void UpdateNoticeOnMouse(int x, int y);
int UpdateNoticeOnDrag(int x, int y, int dx, int dy, int event);
void UpdateNoticeOnKey(int key);
void UpdateNoticeEndDrag();
// Command 103: shows the notice centred, or hides it.
void ToggleUpdateNotice();
