// The tool bar's hover and click handling: the panel toggles, the items of
// the START tab and the password button of the MANAGE tab.
#include <cstdint>

#include "assistant/assistant_window.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/cards/zoom_steps.h"
#include "board/panels/panel_stack.h"
#include "board/panels/search_panel.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_loop.h"
#include "shell/view/main_view.h"
#include "storage/product_config.h"
#include "storage/workspace_header.h"

namespace {

// Toggles are hit-tested as 50-pixel squares and the zoom buttons as 18 by 21. One step serves the
// zoom bar and both buttons: positive on the zoom-in side and negated on the zoom-out side.
constexpr int kToggleSize = 50;
constexpr int kZoomButtonW = 18, kZoomButtonH = 21;
constexpr int kZoomStep = 120;

// Per toggle: its panel and its byte in the workspace header (the timeline
// has none).
struct ToggleTarget {
  int32_t panel;
  uint8_t* headerByte;
};

// The toggle index becomes a panel through the left bar's icon mapping, and the panel gives the
// header byte that records whether it is shown; that pointer may be null.
ToggleTarget TargetOf(int toggle) {
  const int32_t panel = PanelOfLeftBarIcon(toggle);
  return {panel, PanelShownHeaderByte(panel)};
}

// A null byte skips both the edit and the save, so such a panel opens and closes without touching
// the workspace header.
void SetHeaderByte(const ToggleTarget& t, uint8_t value) {
  if (!t.headerByte) return;
  EditWorkspaceHeader([&t, value](WorkspaceHeader&) { *t.headerByte = value; });
  SaveWorkspaceHeader();
}

// Only an open panel is closed, and focus is restored after each close.
void CloseAssistantPanel(InputState& input, int32_t panel) {
  if (!PanelIsOpen(panel)) return;
  ClosePanel(panel);
  RestoreFocus(input);
}

void OpenToFront(int32_t panel) {
  OpenPanel(panel);
  BringPanelToFront(panel);
}

// An open panel closes with header byte 0 and left-bar icon 0. A closed one opens in front with
// byte 1 and icon 2, and focus moves to it once the old focus is kept as the previous one.
void RunToggle(InputState& input, int toggle) {
  const ToggleTarget t = TargetOf(toggle);
  if (PanelIsOpen(t.panel)) {
    if (t.panel == ASSISTANT) {
      CloseAssistantPanel(input, ASK);
      CloseAssistantPanel(input, REPORT);
    }
    SetHeaderByte(t, 0);
    ClosePanel(t.panel);
    SetLeftBarIcon(t.panel, 0);
    RestoreFocus(input);
    return;
  }
  // The timeline will not open until loading has reached 100 and at least one case view exists;
  // nothing changes then, not even the header byte.
  if (t.panel == TIMELINE && (g_boardLoadProgress < 100.0f || g_caseViewCount == 0)) return;
  SetHeaderByte(t, 1);
  OpenToFront(t.panel);
  SetLeftBarIcon(t.panel, 2);
  input.prevFocusRegion = input.focusRegion;
  input.focusRegion = t.panel;
  if (t.panel == ASSISTANT && AssistantHasConversation()) {
    // REPORT comes forward before ASK so that ASK ends on top. Focus then goes to ASK, with REPORT
    // as the previous region, replacing the assistant focus set above.
    OpenToFront(REPORT);
    OpenToFront(ASK);
    // The two panels bind to the conversation they show.
    if (g_assistantWindow) g_assistantWindow->Select(input, g_assistantWindow->selected);
    input.focusRegion = ASK;
    input.prevFocusRegion = REPORT;
  }
}

// Opens the auto menu of this kind for the tool bar region at the click point, and lights item k
// itself, because a click takes this path instead of the hover branch.
void Chooser(CToolBar& bar, int k, int kind, int x, int y) {
  SetAnimationMode(ANIM_MENU_OPEN);
  g_boardView.rightClickX = x;
  g_boardView.rightClickY = y;
  BuildAutoMenu(static_cast<int>(REGION_TOOL_BAR), -319, -407, kind);
  bar.itemHover[k] = 1;
}

// Null when no node is selected or when the action bar's region falls outside the card slots. For
// example, region kRegionCardBase + 3 gives slot 3, whose entry is returned as it stands.
CCaseView* SelectedCard() {
  if (!SelectedNodeRecord()) return nullptr;
  const int slot = g_caseActionBar->region - kRegionCardBase;
  return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
}

// The region's default command of a kind, remembered, and run when it is
// the one this item stands for.
void DefaultCommand(InputState& input, int kind, int runs, int x, int y) {
  // The default command is stored even when it is not the wanted one; Pick, for example, builds
  // kind 2 and runs only if that default is 52.
  input.lastDefaultCommand = BuildAutoMenu(g_caseActionBar->region, x, y, kind);
  if (input.lastDefaultCommand == runs) ExecuteMenuCommand(input, runs);
}

void SetMarkerMode(InputState& input, CCaseView& card, int operation) {
  card.buttonToggles[operation == kMarkerAdd ? 10 : 11] = 1;
  input.markerMode = {1, operation, card.Slot()};
}

// The first switch covers items that work without a selection; every later item needs a selected
// card, and without one a click does nothing.
void RunItem(InputState& input, CToolBar& bar, int k, int x, int y) {
  const int W = g_window.width, H = g_window.height;
  switch (k) {
    case kItemAddBoard:
      CentreNewBoxPoint();
      OpenBox(1, -1, -1);
      return;
    case kItemAddCase:
      CentreNewBoxPoint();
      if (IsOptionOn(OptionSwitch::QUICK_NOTE)) CreateQuickNote();
      else OpenBox(2, FrontCardSlot(), 102);
      return;
    case kItemAddWho: CentreNewBoxPoint(); OpenBox(2, FrontCardSlot(), 103); return;
    case kItemAddObject: CentreNewBoxPoint(); OpenBox(2, FrontCardSlot(), 101); return;
    case kItemAddWhat: CentreNewBoxPoint(); OpenBox(2, FrontCardSlot(), 106); return;
    case kItemAddTask: CentreNewBoxPoint(); OpenBox(2, FrontCardSlot(), 110); return;
    case kItemAddProblem:
      CentreNewBoxPoint();
      OpenBox(13, 0, -1);
      return;
    case kItemAddSentry:
      // The sentry point is the window centre moved 308 left and 171 up, so a 1920 by 1080 window
      // gives (652, 369).
      g_boardView.rightClickX = W / 2 - 308;
      g_boardView.rightClickY = H / 2 - 171;
      OpenBox(15, 0, -1);
      return;
    case kItemTrim:
      Chooser(bar, k, 8, x, y);
      return;
    case kItemZoomBar:
      // A click to the right of thumb.x + 5 steps in and one to the left of thumb.x steps out.
      // With the thumb at 769, x 780 steps in, 760 steps out and 772 does nothing.
      if (x > bar.thumb.x + 5) ZoomStepAndTell(kZoomStep);
      else if (x < bar.thumb.x) ZoomStepAndTell(-kZoomStep);
      return;
    default:
      break;
  }
  CCaseView* card = SelectedCard();
  if (!card) return;
  const int region = g_caseActionBar->region;
  switch (k) {
    case kItemPin:
      if (card->record->pinned) card->Unpin();
      else card->Pin();
      ShowCaseActionBar(region);
      return;
    case kItemShow:
      // The form switches only at zoom exactly 1: a note-form card goes to title form, and any
      // other form goes to note form.
      if (g_boardZoom != 1.0f) return;
      if (card->Form() == FORM_NOTE) card->SwitchToTitle();
      else card->SwitchToNote();
      ShowCaseActionBar(region);
      return;
    case kItemStatus: Chooser(bar, k, 12, x, y); return;
    case kItemMark:
      // Marking needs zoom 1, map form and fewer than 50 markers; unmarking below needs at least
      // one marker.
      if (g_boardZoom == 1.0f && card->Form() == FORM_MAP && card->record->markerCount < 50)
        SetMarkerMode(input, *card, kMarkerAdd);
      return;
    case kItemUnmark:
      if (g_boardZoom == 1.0f && card->Form() == FORM_MAP && card->record->markerCount >= 1)
        SetMarkerMode(input, *card, kMarkerDelete);
      return;
    case kItemPick: DefaultCommand(input, 2, 52, x, y); return;
    case kItemAssess: DefaultCommand(input, 3, 76, x, y); return;
    case kItemAttr: Chooser(bar, k, 17, x, y); return;
    case kItemEss: Chooser(bar, k, 18, x, y); return;
    case kItemTarget: Chooser(bar, k, 19, x, y); return;
    case kItemCog: Chooser(bar, k, 20, x, y); return;
    case kItemLink: DefaultCommand(input, 1, 50, x, y); return;
    default: return;
  }
}

}  // namespace

Rect CToolBar::ToggleArea(int t) const { return {toggles[t].x, toggles[t].y, kToggleSize, kToggleSize}; }

Rect CToolBar::ItemArea(int k) const { return {itemX[k], itemY[k], itemW[k], itemH[k]}; }

Rect CToolBar::ZoomInArea() const { return {zoomIn.x, zoomIn.y, kZoomButtonW, kZoomButtonH}; }

Rect CToolBar::ZoomOutArea() const { return {zoomOut.x, zoomOut.y, kZoomButtonW, kZoomButtonH}; }

// A control acts on a click (press and release on it); under the pointer
// it is lit, also while held after a press elsewhere.
void CToolBar::OnMouseStart(InputState& input, int x, int y) {
  // Every call starts with no hover look and sets each left-bar icon from its panel, 2 when open
  // and 0 when closed, so only the control under the point ends up lit.
  zoomInHover = zoomOutHover = 0;
  for (int32_t& h : itemHover) h = 0;
  if (g_leftBar) {
    for (int t = 0; t < kPanelToggleCount; ++t)
      g_leftBar->iconStates[t] = PanelIsOpen(TargetOf(t).panel) ? 2 : 0;
  }
  if (!ToolBarContains(x, y)) return;
  const PointerFrame p = PointerAt(input, x, y);
  // The caps lie over the content's ends: a cap that scrolls takes the
  // point first.
  if (OnScrollCap(p)) return;
  // Toggles are tested before items, and items before the zoom buttons. The first area holding the
  // point takes it, so overlaps resolve in that order.
  for (int t = 0; t < kPanelToggleCount; ++t) {
    if (!ToggleArea(t).Contains(x, y)) continue;
    if (ClickedOn(ToggleArea(t), p)) RunToggle(input, t);
    else if (g_leftBar) g_leftBar->iconStates[t] = 1;
    return;
  }
  for (int k = 0; k < kToolBarItemCount; ++k) {
    if (!ItemArea(k).Contains(x, y)) continue;
    if (ClickedOn(ItemArea(k), p)) RunItem(input, *this, k, x, y);
    else itemHover[k] = 1;
    return;
  }
  if (ZoomInArea().Contains(x, y)) {
    if (ClickedOn(ZoomInArea(), p)) ZoomStepAndTell(kZoomStep);
    else zoomInHover = 1;
  } else if (ZoomOutArea().Contains(x, y)) {
    if (ClickedOn(ZoomOutArea(), p)) ZoomStepAndTell(-kZoomStep);
    else zoomOutHover = 1;
  }
}

// Unlike the start handler, this keeps the look under the point. For toggles only hover state 1 is
// reset, to 2 or 0 by the panel's state; icons already at 2 or 0 stay as they are.
void CToolBar::DropLooksAwayFrom(int x, int y) {
  for (int k = 0; k < kToolBarItemCount; ++k)
    if (!ItemArea(k).Contains(x, y)) itemHover[k] = 0;
  if (!ZoomInArea().Contains(x, y)) zoomInHover = 0;
  if (!ZoomOutArea().Contains(x, y)) zoomOutHover = 0;
  if (!g_leftBar) return;
  for (int t = 0; t < kPanelToggleCount; ++t) {
    int32_t& state = g_leftBar->iconStates[t];
    if (state == 1 && !ToggleArea(t).Contains(x, y)) state = PanelIsOpen(TargetOf(t).panel) ? 2 : 0;
  }
}

// The MANAGE tab uses only item slot 0. A click opens box 3 when the stored password is empty and
// box 4 otherwise.
void CToolBar::OnMouseManage(const InputState& input, int x, int y) {
  for (int32_t& h : itemHover) h = 0;
  if (!ItemArea(0).Contains(x, y)) return;
  if (ClickedOn(ItemArea(0), PointerAt(input, x, y))) {
    const int type = g_workspaceHeader.viewLockPassword[0] == '\0' ? 3 : 4;
    OpenBox(type, -1, -1);
  } else {
    itemHover[0] = 1;
  }
}

void ToolBarOnMouse(InputState& input, int x, int y) {
  if (!g_toolBar) return;
  // Without a top bar, the START handler runs.
  if (g_topBar && g_topBar->currentTab == MANAGE_TAB) g_toolBar->OnMouseManage(input, x, y);
  else g_toolBar->OnMouseStart(input, x, y);
}
