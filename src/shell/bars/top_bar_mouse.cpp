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

Rect AreaOf(const CTopBar& bar, ButtonIndex b) {
  const ButtonArea& area = kButtonAreas[b];
  const CTopBar::Point& at = bar.*area.at;
  return {at.x, at.y, area.w, area.h};
}

bool OverButton(const CTopBar& bar, ButtonIndex b, int x, int y) { return AreaOf(bar, b).Contains(x, y); }

// A button's look from its behaviour: 0 normal, 1 hovered, 2 pressed.
int32_t Look(ButtonState s) { return static_cast<int32_t>(s); }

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
  return Rect{tabs[t].x, tabs[t].y, tabs[t].w, tabs[t].h}.Contains(x, y);
}

void CTopBar::DropLooksAwayFrom(int x, int y) {
  for (int t = 0; t < 3; ++t)
    if (!TabContains(t, x, y)) tabHover[t] = 0;
  for (int b = kLock; b <= kMenu; ++b)
    if (!OverButton(*this, static_cast<ButtonIndex>(b), x, y))
      this->*kButtonAreas[b].state = b == kMaximise && maximised ? 3 : 0;
}

int CTopBar::OnMouse(InputState& input, int held, int x, int y) {
  PointerFrame p = PointerAt(input, x, y);
  p.held = held == 1;
  const bool locked = input.viewLocked == 1;
  lockState = minimiseState = sizeState = closeState = menuState = 0;
  maximiseState = maximised ? 3 : 0;
  for (int32_t& h : tabHover) h = 0;

  ButtonState s = ButtonState::kNormal;
  if (!locked && ButtonBehavior(AreaOf(*this, kLock), p, s)) {
    input.viewLocked = 1;
    OpenBox(5, -1, -1);
  }
  lockState = Look(s);
  if (ButtonBehavior(AreaOf(*this, kMinimise), p, s)) ShowWindow(g_mainWindow, SW_SHOWMINIMIZED);
  minimiseState = Look(s);
  if (ButtonBehavior(AreaOf(*this, kSize), p, s) && !locked) OpenBox(10, -1, -1);
  sizeState = Look(s);
  if (ButtonBehavior(AreaOf(*this, kMaximise), p, s)) {
    MaximiseOrRestore(*this);
    return 0;
  }
  maximiseState = Look(s) + (maximised ? 3 : 0);
  // Pressed on the close button, the frame in which the button goes up over
  // it ends the program (the frame loop asks CloseReleasedOverButton).
  if (ButtonBehavior(AreaOf(*this, kClose), p, s) || s == ButtonState::kPressed) g_closeRequested = -1;
  closeState = Look(s);
  if (CloseButtonContains(x, y)) return 0;
  // The menu would open behind the locked screen and take keys ahead of
  // the unlock box: a locked view ignores the button.
  if (!locked) {
    if (ButtonBehavior(AreaOf(*this, kMenu), p, s)) {
      SetAnimationMode(ANIM_MENU_OPEN);
      g_boardView.rightClickX = x;
      g_boardView.rightClickY = y;
      BuildAutoMenu(static_cast<int>(input.hoverRegion), -319, -407, -1);
      s = ButtonState::kPressed;
    }
    menuState = Look(s);
    for (int t : {OPTIONS_TAB, START_TAB, MANAGE_TAB}) {
      const Rect tab{tabs[t].x, tabs[t].y, tabs[t].w, tabs[t].h};
      tabHover[t] = tab.Contains(x, y) ? 1 : 0;
      if (!ClickedOn(tab, p)) continue;
      if (t == OPTIONS_TAB) {
        OpenBox(8, 0, -1);
      } else if (currentTab != t) {
        currentTab = t;
        LayoutToolBarForTab(t);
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

void TopBarDoubleClick() {
  if (g_topBar) MaximiseOrRestore(*g_topBar);
}

bool CloseReleasedOverButton(int x, int y) {
  return g_topBar && g_topBar->CloseButtonContains(x, y);
}
