/*
 * Creates, lays out, draws and frees the bar panels, each held in a global pointer. Creation
 * deletes any earlier instance before making a new one, and freeing resets every pointer to null,
 * which the draw and input entry points test before use.
 */
#include "shell/bars/bar_panels.h"

#include "board/panels/panel_stack.h"
#include "platform/input.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/bars/update_notice.h"
#include "shell/commands/auto_menu.h"

void CreateBarPanels() {
  CreateCaseActionBar();
  delete g_updateNotice;
  g_updateNotice = new CUpdateNotice();
  delete g_aboutPanel;
  g_aboutPanel = new CAboutPanel();
  delete g_leftBar;
  g_leftBar = new CLeftBar();
  // A point off the window starts the left bar with no hover look.
  g_leftBar->OnHover(-1, -1);
}

bool DrawBarPanel(int32_t id) {
  if (id == ABOUT) DrawAbout();
  else if (id == UPDATE_NOTICE) DrawUpdateNotice();
  else return false;
  return true;
}

void LayoutBarPanels() {
  RebuildUpdateNoticeImages();
  RebuildAboutImages();
}

void BarsFollowPointer(int x, int y) {
  // The menu's closing gives the bar that opened it its look back.
  if (AutoMenuShown()) return;
  // Outside the window the point becomes (-1, -1), which lies over no bar, so every hover look is
  // dropped.
  if (!input::PointerInside()) x = y = -1;
  if (g_topBar) g_topBar->DropLooksAwayFrom(x, y);
  if (g_toolBar) g_toolBar->DropLooksAwayFrom(x, y);
}

void FreeBarPanels() {
  delete g_topBar;
  g_topBar = nullptr;
  delete g_toolBar;
  g_toolBar = nullptr;
  delete g_leftBar;
  g_leftBar = nullptr;
  delete g_aboutPanel;
  g_aboutPanel = nullptr;
  delete g_updateNotice;
  g_updateNotice = nullptr;
  FreeCaseActionBar();
}
