/*
 * Wires the bar panels into the shell. InstallBars fills the main-view, frame-draw, frame-loop,
 * input, board-hook and region-source call tables with the tool-bar, top-bar, problem-label and
 * case-action-bar functions. It registers one panel set covering the About panel and the update
 * notice, and sets the mouse, drag, release and Esc handlers of those two panels. The panels are
 * made through setUpLeftBar, which is CreateBarPanels, and FreeBarPanels deletes them.
 */
#include "shell/bars.h"

#include "board/board_hooks.h"
#include "board/input_state.h"
#include "board/panel_input.h"
#include "board/panel_stack.h"
#include "shell/about_panel.h"
#include "shell/arrange_cards.h"
#include "shell/bar_calls.h"
#include "shell/call_point.h"
#include "shell/case_action_bar.h"
#include "shell/frame_draw.h"
#include "shell/frame_loop.h"
#include "shell/input_calls.h"
#include "shell/left_bar.h"
#include "shell/main_view.h"
#include "shell/panel_sets.h"
#include "shell/problem_labels.h"
#include "shell/test_mode.h"
#include "shell/tool_bar.h"
#include "shell/top_bar.h"
#include "shell/update_notice.h"
#include "shell/version_check.h"

BarCalls g_barCalls;

namespace {

// True when the id is one of this set's two panels and it was drawn; any other id is left undrawn
// and gives false.
bool DrawBarPanel(int32_t id) {
  if (id == ABOUT) DrawAbout();
  else if (id == UPDATE_NOTICE) DrawUpdateNotice();
  else return false;
  return true;
}

// The bool argument is unused; both panels rebuild their images, the notice's first.
void LayoutBarPanels(bool) {
  RebuildUpdateNoticeImages();
  RebuildAboutImages();
}

// Each panel is deleted before it is made again, so repeating the set-up replaces the old panels
// rather than leaking them. The left bar starts with its hover at (-1, -1).
void CreateBarPanels() {
  CreateCaseActionBar();
  delete g_updateNotice;
  g_updateNotice = new CUpdateNotice();
  delete g_aboutPanel;
  g_aboutPanel = new CAboutPanel();
  delete g_leftBar;
  g_leftBar = new CLeftBar();
  g_leftBar->OnHover(-1, -1);
}

// Also deletes the tool bar, which createToolBar makes. Every pointer goes back to null, so checks
// such as the ones in the onEscClose handlers see no panel.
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

// A running drag over a label wins over the press region. Example: region kRegionLabelBase + 2
// gives &g_problemLabels[2]; a region below the base, or at or past kProblemLabelCapacity, gives
// null.
ProblemLabel* PressedLabel() {
  const int32_t region = g_dragRegion >= kRegionLabelBase ? g_dragRegion : g_pressRegion;
  const int p = region - kRegionLabelBase;
  return p >= 0 && p < kProblemLabelCapacity ? &g_problemLabels[p] : nullptr;
}

void InstallPanelInput() {
  PanelInput& about = g_panelInput[ABOUT];
  about.onMouse = AboutOnMouse;
  // Clearing closeHover keeps the close button from showing lit when the panel reopens.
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

void InstallBars() {
  g_mainViewCalls.createToolBar = [] {
    delete g_toolBar;
    g_toolBar = new CToolBar();
  };
  g_mainViewCalls.setUpLeftBar = CreateBarPanels;
  g_mainViewCalls.restoreToolBarMode = LayoutToolBarForCurrentTab;
  g_mainViewCalls.layoutToolBar = [] {
    LayoutToolBarForCurrentTab();
    if (g_toolBar) g_toolBar->LoadImages();
  };
  // Made by the left bar's set-up (setUpLeftBar), after the other panels.
  PanelSet set;
  set.layout = LayoutBarPanels;
  set.free = FreeBarPanels;
  set.draw = DrawBarPanel;
  RegisterPanelSet(set);
  g_frameDrawCalls.drawToolBar = DrawToolBar;
  g_frameDrawCalls.drawProblemLabels = DrawProblemLabels;
  g_frameLoopCalls.testModeStep = [] { TestModeStep(); };

  g_inputCalls.topBarOnMouse = [](int held, int x, int y) { TopBarOnMouse(held, x, y); };
  g_inputCalls.topBarDoubleClick = TopBarDoubleClick;
  g_inputCalls.toolBarOnMouse = ToolBarOnMouse;
  g_inputCalls.toolBarDropPress = [] { ToolBarOnMouse(-1, -1); };
  g_inputCalls.hoverProblemLabels = HoverProblemLabels;
  g_inputCalls.dragProblemLabel = [](int x, int y, int dx, int dy) {
    // True only when DragProblemLabel returns 1; with no pressed label nothing moves and false
    // comes back.
    if (ProblemLabel* label = PressedLabel()) return DragProblemLabel(*label, x, y, dx, dy, kDragStep) == 1;
    return false;
  };
  g_inputCalls.releaseProblemLabel = [] {
    if (ProblemLabel* label = PressedLabel()) DragProblemLabel(*label, -1, -1, 0, 0, kDragEnd);
  };
  g_inputCalls.placeCaseActionBar = PlaceCaseActionBar;
  g_inputCalls.arrangeCards = ArrangeCardsByKey;
  g_inputCalls.setLeftBarIcon = SetLeftBarIcon;
  g_boardHooks.showCaseActionBar = FillCaseActionBar;
  g_regionSources.problemLabelAt = ProblemLabelAt;
  g_regionSources.raiseProblemLabelAt = RaiseProblemLabelAt;
  g_regionSources.toolBarContains = ToolBarContains;
  g_regionSources.actionBarContains = CaseActionBarContains;
  InstallPanelInput();
}
