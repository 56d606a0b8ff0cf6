#include "shell/bars/bar_panels.h"

#include "board/panels/panel_input.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/update_notice.h"

namespace {

void ConnectPanelInput() {
  PanelInput& about = g_panelInput[ABOUT];
  about.onMouse = AboutOnMouse;
  about.onEscClose = [] {
    g_aboutOpen = 0;
    if (g_aboutPanel) g_aboutPanel->closeHover = 0;
  };
  about.onDrag = [](const mouse_msg& m, int dx, int dy, int event) {
    return AboutOnDrag(m.x, m.y, dx, dy, event);
  };
  about.onRelease = AboutOnRelease;
  PanelInput& notice = g_panelInput[UPDATE_NOTICE];
  notice.onMouse = UpdateNoticeOnMouse;
  notice.onEscClose = [] {
    g_updateNoticeOpen = 0;
    if (g_updateNotice) g_updateNotice->closeHover = 0;
  };
  notice.onDrag = [](const mouse_msg& m, int dx, int dy, int event) {
    return UpdateNoticeOnDrag(m.x, m.y, dx, dy, event);
  };
  notice.onRelease = [](int, int) { UpdateNoticeEndDrag(); };
}

}  // namespace

void CreateBarPanels() {
  ConnectPanelInput();
  CreateCaseActionBar();
  delete g_updateNotice;
  g_updateNotice = new CUpdateNotice();
  delete g_aboutPanel;
  g_aboutPanel = new CAboutPanel();
  delete g_leftBar;
  g_leftBar = new CLeftBar();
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

void FreeBarPanels() {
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
