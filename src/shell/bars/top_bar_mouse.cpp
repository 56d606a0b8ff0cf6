// The top bar's hover, press and click handling.
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/window.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/commands.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_loop.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view.h"
#include "storage/workspace_header.h"

namespace {

bool Strictly(int px, int py, int x, int y, int w, int h) {
  return x < px && px < x + w && y < py && py < y + h;
}
bool Over(const CTopBar::Point& at, int w, int h, int x, int y) {
  return Strictly(x, y, at.x, at.y, w, h);
}

constexpr int kButtonW = 45, kButtonH = 29;

// Each button's hit area and the look it keeps (0 normal, 1 hovered, 2
// pressed); the maximise button's looks are 3 higher while maximised.
struct ButtonArea {
  CTopBar::Point CTopBar::*at;
  int w, h;
  int32_t CTopBar::*state;
};
enum ButtonIndex { kLock, kMinimise, kSize, kMaximise, kClose, kMenu };
constexpr ButtonArea kButtonAreas[] = {
    {&CTopBar::lockButton, 26, 20, &CTopBar::lockState},
    {&CTopBar::minimiseButton, kButtonW, kButtonH, &CTopBar::minimiseState},
    {&CTopBar::sizeButton, kButtonW, kButtonH, &CTopBar::sizeState},
    {&CTopBar::maximiseButton, kButtonW, kButtonH, &CTopBar::maximiseState},
    {&CTopBar::closeButton, kButtonW, kButtonH, &CTopBar::closeState},
    {&CTopBar::menuButton, 28, 29, &CTopBar::menuState},
};

bool OverButton(const CTopBar& bar, ButtonIndex b, int x, int y) {
  const ButtonArea& area = kButtonAreas[b];
  return Over(bar.*area.at, area.w, area.h, x, y);
}

// Maximise to the work area, or back to the header's size at the saved
// position; the header's size fields keep the restored size.
void MaximiseOrRestore(CTopBar& bar) {
  const ScreenRect area = GetWorkArea();
  int32_t newW, newH, keep;
  if (bar.maximised) {
    g_window.x = bar.savedX;
    g_window.y = bar.savedY;
    bar.maximised = 0;
    newW = g_workspaceHeader.windowWidth;
    newH = g_workspaceHeader.windowHeight;
    keep = -1;
  } else {
    bar.savedX = g_window.x;
    bar.savedY = g_window.y;
    bar.maximised = 1;
    newW = area.right - area.left;
    newH = area.bottom - area.top;
    keep = 0;
  }
  g_window.width = newW;
  g_window.height = newH;
  g_window.keepPosition = keep;
  g_appState = RESTART_WINDOW;
  if (g_mainView) g_mainView->PanBoard(0, 0);
  LayoutPanelsAfterGrip();
  if (g_mainView) g_mainView->StretchBackdrop();
  g_closeRequested = 0;
}

}  // namespace

bool CTopBar::CloseButtonContains(int x, int y) const { return OverButton(*this, kClose, x, y); }

bool CTopBar::TabContains(int t, int x, int y) const {
  return Strictly(x, y, tabs[t].x, tabs[t].y, tabs[t].w, tabs[t].h);
}

void CTopBar::DropLooksAwayFrom(int x, int y) {
  for (int t = 0; t < 3; ++t)
    if (!TabContains(t, x, y)) tabHover[t] = 0;
  for (int b = kLock; b <= kMenu; ++b)
    if (!OverButton(*this, static_cast<ButtonIndex>(b), x, y))
      this->*kButtonAreas[b].state = b == kMaximise && maximised ? 3 : 0;
}

int CTopBar::OnMouse(InputState& input, int held, int x, int y) {
  const bool click = input.leftReleased == 1, pressed = held == 1;
  const bool locked = input.viewLocked == 1;
  lockState = minimiseState = sizeState = closeState = menuState = 0;
  maximiseState = maximised ? 3 : 0;
  for (int32_t& h : tabHover) h = 0;

  if (!locked && OverButton(*this, kLock, x, y)) {
    if (pressed) {
      lockState = 2;
    } else if (click) {
      input.viewLocked = 1;
      OpenBox(5, -1, -1);
    } else {
      lockState = 1;
    }
  } else if (OverButton(*this, kMinimise, x, y)) {
    if (pressed) minimiseState = 2;
    else if (click) ShowWindow(g_mainWindow, SW_SHOWMINIMIZED);
    else minimiseState = 1;
  } else if (OverButton(*this, kSize, x, y)) {
    if (pressed) sizeState = 2;
    else if (click) {
      if (!locked) OpenBox(10, -1, -1);
    } else {
      sizeState = 1;
    }
  } else if (OverButton(*this, kMaximise, x, y)) {
    if (pressed) {
      maximiseState = maximised ? 5 : 2;
    } else if (!click) {
      maximiseState = maximised ? 4 : 1;
    } else {
      MaximiseOrRestore(*this);
      return 0;
    }
  } else if (CloseButtonContains(x, y)) {
    if (pressed) {
      closeState = 2;
      g_closeRequested = -1;
    } else if (click) {
      g_closeRequested = -1;
    } else {
      closeState = 1;
    }
    return 0;
  } else if (OverButton(*this, kMenu, x, y)) {
    // The menu would open behind the locked screen and take keys ahead of
    // the unlock box: a locked view ignores the button.
    if (!locked) {
      if (pressed) {
        menuState = 2;
      } else if (click) {
        SetAnimationMode(ANIM_MENU_OPEN);
        g_boardView.rightClickX = x;
        g_boardView.rightClickY = y;
        BuildAutoMenu(static_cast<int>(input.hoverRegion), -319, -407, -1);
        menuState = 2;
      } else {
        menuState = 1;
      }
    }
  } else if (!locked) {
    if (TabContains(OPTIONS_TAB, x, y)) {
      tabHover[OPTIONS_TAB] = 1;
      if (click) OpenBox(8, 0, -1);
    } else {
      for (int t : {START_TAB, MANAGE_TAB}) {
        if (!TabContains(t, x, y)) continue;
        tabHover[t] = 1;
        if (click && currentTab != t) {
          currentTab = t;
          LayoutToolBarForTab(t);
        }
      }
    }
  }
  g_closeRequested = 0;
  return 0;
}

void LoadTopBarImages() {
  if (g_topBar) g_topBar->LoadImages();
}

void DrawTopBar(const InputState& input) {
  if (g_topBar) g_topBar->Draw(input);
}

int TopBarOnMouse(InputState& input, int held, int x, int y) {
  return g_topBar ? g_topBar->OnMouse(input, held, x, y) : 0;
}

void TopBarDoubleClick(InputState& input) {
  if (!g_topBar) return;
  const uint8_t released = input.leftReleased;
  input.leftReleased = 1;
  g_topBar->OnMouse(input, 0, g_topBar->maximiseButton.x + 1, g_topBar->maximiseButton.y + 1);
  input.leftReleased = released;
}

bool CloseReleasedOverButton(int x, int y) {
  return g_topBar && g_topBar->CloseButtonContains(x, y);
}
