// The update notice (UPDATE_NOTICE, command 103): a movable 600 x 380 panel
// in the About panel's notice frame that says whether a newer version is
// known, shows the installed and the available version, links to the page
// that describes the update and offers the update button, which ends the
// frame loop with UPDATE.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/panels/panel_stack.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "shell/bars/notice_panel.h"

class CUpdateNotice : public NoticePanel {
 public:
  CUpdateNotice();
  ~CUpdateNotice();

  void Layout();

  PIMAGE note = nullptr;
  PIMAGE updateImages[2] = {};
  int32_t updateHover = 0, linkHover = 0;
  int32_t linkX = 0, linkY = 0;
  int32_t updateX = 0, updateY = 0;
};

extern CUpdateNotice* g_updateNotice;

void RebuildUpdateNoticeImages();
// The notice's first line: a newer version is known, none is, or no
// version source is set (so no check could run).
const char* UpdateNoticeHeadline();
void DrawUpdateNotice();
void UpdateNoticeOnMouse(InputState& input, int x, int y);
int UpdateNoticeOnDrag(InputState& input, int x, int y, int dx, int dy, DragEvent event);
void UpdateNoticeOnKey(InputState& input, KeyCode key);
void UpdateNoticeEndDrag(InputState& input);
// Esc closed the notice in front: hidden, hover cleared (the router closes
// it in the stack).
void UpdateNoticeOnEscClose();
// Command 103: shows the notice centred, or hides it.
void ToggleUpdateNotice(InputState& input);
