// The panels and services as the command set, the bars and the labels
// reach them, and the panels' own buttons joined back to the command set.
#include "shell/commands/command_targets.h"

#include <algorithm>

#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/link_drag.h"
#include "board/cases/value_sync.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/input_state.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/commands.h"
#include "shell/commands/menu_context.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"
#include "storage/problem_store.h"

// ---- board manager ----------------------------------------------------------

namespace {

// Hover queries go through this so that a hidden manager answers nothing; the layout and draw
// calls below use g_boardManager directly and run whether it is shown or not.
CBoardManager* ShownManager() { return g_boardManager && g_boardManager->shown ? g_boardManager : nullptr; }

// The hovered row of the shown tab: its top and the point a link line
// leaves it from (the row's right end, half way down).
void FillRow(const CBoardManager& m, int32_t rowHeight, int32_t rowWidth, ListHit* hit) {
  hit->row = m.hoverRow;
  // The row's top counts from the tab's first scrolled row: with rowHeight 64, hoverRow 5 and
  // firstRow 3, rowTop is listTop() + 128, and the anchor sits 16 below that whatever the row
  // height.
  hit->rowTop = m.listTop() + rowHeight * (m.hoverRow - m.scroll[m.tab].firstRow);
  hit->anchorX = m.x + rowWidth;
  hit->anchorY = hit->rowTop + 16;
}

}  // namespace

int32_t ShownBoardManagerTab() { return ShownManager() ? ShownManager()->tab : -1; }

bool BoardManagerBoardAt(ListHit* hit) {
  const CBoardManager* m = ShownManager();
  // A hover past frame 0's board count (empty space under the rows) is no board.
  if (!m || m->tab != TAB_BOARDS || m->hoverRow < 0 || m->hoverRow >= FrameZeroBoardCount()) return false;
  // Board rows are 64 high with the anchor 187 right of the panel's x; case rows are 30 high with
  // it at 197.
  FillRow(*m, 64, 187, hit);
  // Only the third field carries the board slot; the others stay zero.
  hit->node = NodeRef{0, 0, m->hoverRow, 0};
  return true;
}

bool BoardManagerCaseAt(ListHit* hit) {
  const CBoardManager* m = ShownManager();
  NodeRef ref{};
  // HoveredCase fills ref for both the cases tab and the preview tab; any tab but boards is tried.
  if (!m || m->tab == TAB_BOARDS || !m->HoveredCase(true, &ref)) return false;
  FillRow(*m, 30, 197, hit);
  hit->node = ref;
  return true;
}

// The previewed board is read even while the manager is hidden.
int32_t BoardManagerPreviewedBoard() { return g_boardManager ? g_boardManager->previewBoard : -1; }

void PreviewBoard(int32_t board) {
  if (!g_boardManager) return;
  g_boardManager->previewBoard = board;
  g_boardManager->tab = TAB_PREVIEW;
  // Both fields are set before the list tab is laid out, so the layout sees the new board and tab.
  g_boardManager->LayoutListTab();
}

void BoardManagerLayoutListTab() {
  if (g_boardManager) g_boardManager->LayoutListTab();
}

void RedrawBoardList() {
  if (!g_boardManager) return;
  g_boardManager->DrawAllStatusBars();
  // Every status bar is redrawn, then the boards tab gets the full Layout and the other tabs only
  // their list.
  if (g_boardManager->tab == TAB_BOARDS) g_boardManager->Layout();
  else g_boardManager->LayoutListTab();
}

void BoardManagerDrawStatusBar(int32_t board) {
  if (g_boardManager) g_boardManager->DrawStatusBar(board);
}

void BoardManagerLayout() {
  if (g_boardManager) g_boardManager->Layout();
}

bool BoardManagerPlace(int32_t* x, int32_t* y, int32_t* width) {
  // On false the outputs are left untouched.
  if (!g_boardManager) return false;
  *x = g_boardManager->x;
  *y = g_boardManager->y;
  *width = g_boardManager->width;
  return true;
}

// ---- right bar ------------------------------------------------------------

namespace {

// As with the board manager, only a shown bar answers hover and row queries.
CRightBar* ShownBar() { return g_rightBar && g_rightBar->shown ? g_rightBar : nullptr; }

int32_t ListRowTop(const CRightBar& bar, int32_t list, int32_t index) {
  switch (list) {
    case 0:
    case 2:  // the problem and sentry tabs: the same rows, each list scrolled on its own
      // Example: problem list, index 6 and firstRow 2 give listTop() + 256.
      return bar.listTop() + 64 * (index - (list == 0 ? bar.problemScroll : bar.sentryScroll).firstRow);
    // Element rows are 30 high, start 5 above the element panel's top and do not scroll: index 2
    // lands at elementPanelTop() + 55.
    case 1: return bar.elementPanelTop() - 5 + 30 * index;
    // Any list number other than 0, 1 and 2 is placed as a watch-list row.
    default: return bar.elementPanelTop() + 30 * index;  // the watch list
  }
}

}  // namespace

bool GetRightBarSelection(RightBarSelection* out) {
  const CRightBar* bar = ShownBar();
  if (!bar) return false;
  *out = RightBarSelection{};
  // The reset above keeps second, nextSelection and watchedCase at -1 unless set here; the bar's
  // hover rows stand in as the selected rows.
  out->tab = bar->tab;
  out->problem = bar->hoverProblem;
  out->element = bar->hoverElement;
  out->sentry = bar->hoverSentry;
  // watchedCase is set only when the hovered watch row has a case, which the call writes into
  // watched.
  if (bar->HoveredWatchCase(&out->watched)) out->watchedCase = bar->hoverWatch;
  out->shownProblem = bar->selectedProblem;
  out->shownSentry = bar->activeSentry;
  return true;
}

int32_t RightBarRowTop(int32_t list, int32_t index) {
  const CRightBar* bar = ShownBar();
  // A hidden bar gives 0, the same as a row at the window's top.
  return bar ? ListRowTop(*bar, list, index) : 0;
}

bool RightBarListAnchor(int32_t list, int32_t index, int32_t* x, int32_t* y) {
  const CRightBar* bar = ShownBar();
  // List 0 (problems) has no anchor here. The anchor is the bar's left x, 16 below the row's top.
  if (!bar || index < 0 || list < 1 || list > 3) return false;
  *x = bar->x;
  *y = ListRowTop(*bar, list, index) + 16;
  return true;
}

void RightBarLayout() {
  if (g_rightBar) g_rightBar->Layout();
}

void RightBarLayoutList() {
  if (g_rightBar) g_rightBar->LayoutList();
}

// Counts, the rows' bars (their slots moved) and, when the shown row was
// at or behind the deleted one, the first row shown.
void RightBarProblemsChanged(bool selectionAffected) {
  CRightBar* bar = g_rightBar;
  if (!bar) return;
  // Counts are synced first so that problemCount is current when the selection is reset.
  bar->SyncCounts();
  // An affected selection falls back to the first problem, or -1 when none is left.
  if (selectionAffected) bar->selectedProblem = bar->problemCount > 0 ? 0 : -1;
  bar->CountAllProblemStatuses();
  // Element status bars are rebuilt for whichever problem is now selected.
  bar->BuildElementStatusBars();
  bar->Layout();
}

void RightBarSentriesChanged(bool selectionAffected) {
  CRightBar* bar = g_rightBar;
  if (!bar) return;
  bar->SyncCounts();
  bar->DrawAllSentryBars();
  if (selectionAffected) {
    // The active sentry is cleared before the first is activated, and stays -1 when the table is
    // empty.
    bar->activeSentry = -1;
    if (bar->sentryCount > 0) bar->ActivateSentry(0);
  }
  bar->LayoutList();
}

void DrawSentryClock(int32_t sentry) {
  // Indexes outside the sentry slots are ignored.
  if (g_rightBar && sentry >= 0 && sentry < kSentrySlots) g_rightBar->DrawSentryBar(sentry);
}


void SelectRightBarProblem(int32_t problem) {
  if (!g_rightBar) return;
  // The index is not range-checked here.
  g_rightBar->selectedProblem = problem;
  g_rightBar->BuildElementStatusBars();
}

int32_t ProblemStatusCounts(int problem, int32_t counts[4]) {
  // Out of range: 0 is returned and counts is left untouched.
  if (problem < 0 || problem >= kProblemSlots) return 0;
  std::copy_n(g_problemStatusCounts[problem], 4, counts);
  return g_problemCaseTotals[problem];
}

// ---- problem labels ---------------------------------------------------------

namespace {

// A problem is listed once its label has been opened; the order list is scanned linearly.
bool LabelListed(int32_t problem) {
  for (int i = 0; i < g_problemLabelOrder.count; ++i)
    if (g_problemLabelOrder.problems[i] == problem) return true;
  return false;
}

void OpenLabel(int32_t problem, int visible) {
  const ProblemRecord* r = GetProblemRecord(problem);
  // The label opens at the position stored in the problem's record; with no record nothing opens.
  if (r) OpenProblemLabel(problem, r->labelX, r->labelY, visible);
}

}  // namespace

void ShowFloatingProblemLabel(int32_t problem) {
  // A problem without a label yet is opened visible, and that is all.
  if (!LabelListed(problem)) {
    OpenLabel(problem, 1);
    return;
  }
  // A listed label is rendered only when showing it reports kLabelOk.
  if (ShowProblemLabel(problem) == kLabelOk) RenderProblemLabel(g_problemLabels[problem]);
}

void OpenNewProblemLabel(int32_t problem) {
  const ProblemRecord* r = GetProblemRecord(problem);
  // Visible only when the record exists and floats; a missing record opens nothing anyway.
  OpenLabel(problem, r && r->floating ? 1 : 0);
}

void ProblemLabelRenamed(int32_t problem) {
  // Only a label already opened has anything to re-measure.
  if (!LabelListed(problem)) return;
  ProblemLabel& label = g_problemLabels[problem];
  // Re-measuring first lets the clamp at the label's own position use its new size.
  RemeasureProblemLabel(label);
  ClampProblemLabel(label, label.x, label.y);
  RenderProblemLabel(label);
}

// ---- search, timeline --------------------------------------------------------

bool SearchHitAt(ListHit* hit) {
  const CSearchPanel* s = g_searchPanel;
  if (!s || !s->visible || s->hoverRow < 0 || s->hoverRow >= static_cast<int32_t>(s->hits.size())) return false;
  constexpr int32_t kRowHeight = 30;
  hit->node = s->hits[s->hoverRow].ref;
  hit->row = s->hoverRow;
  // Example: hoverRow 7 and firstRow 4 put rowTop at results.y + 90 and the anchor at the results'
  // right edge, 15 lower.
  hit->rowTop = s->layout.results.y + kRowHeight * (s->hoverRow - s->scroll.firstRow);
  hit->anchorX = s->layout.results.right();
  hit->anchorY = hit->rowTop + kRowHeight / 2;
  return true;
}

bool TimelineEntryAt(ListHit* hit) {
  const CTimelinePanel* t = g_timelinePanel;
  if (!t) return false;
  const int32_t i = t->hoveredEntry;
  // The hovered entry must index all three vectors, which may differ in length.
  if (i < 0 || i >= static_cast<int32_t>(t->entries.size()) || i >= static_cast<int32_t>(t->entryX.size()) ||
      i >= static_cast<int32_t>(t->entryY.size()))
    return false;
  hit->node = t->entries[i].ref;
  hit->row = i;
  hit->rowTop = t->y0 + t->entryY[i];
  // The anchor follows the horizontal scroll: 6 right of the entry's x and 6 below its top.
  hit->anchorX = t->x0 + t->scroll + t->entryX[i] + 6;
  hit->anchorY = hit->rowTop + 6;
  return true;
}

// ---- link drag ----------------------------------------------------------------

namespace {

// The card's anchor as the menu last set it; a drag whose anchor is (-1, -1) starts here.
int32_t g_menuLinkAnchorX = 0, g_menuLinkAnchorY = 0;

}  // namespace

void SetMenuLinkAnchor(int32_t x, int32_t y) {
  g_menuLinkAnchorX = x;
  g_menuLinkAnchorY = y;
}

void StartLinkDrag(const LinkDragStart& start) {
  int32_t x = start.anchorX, y = start.anchorY;
  // Only both at -1 take the menu's anchor; a single -1 is used as given.
  if (x == -1 && y == -1) {
    x = g_menuLinkAnchorX;
    y = g_menuLinkAnchorY;
  }
  if (start.fromList) {
    // An element or a sentry is dragged: the list's key is the source.
    const NodeRef source{start.listKey[0], start.listKey[1], start.listKey[2], start.listKey[3]};
    // g_linkDrag's case key and source row are not written on this path.
    BeginLinkDrag(start.sourceKind, source, x, y);
    return;
  }
  BeginLinkDrag(start.sourceKind, start.sourceRef, x, y);
  // Set after BeginLinkDrag, so these replace whatever it left in them.
  g_linkDrag.caseKey = start.sourceKey;
  g_linkDrag.sourceRow = start.sourceRow;
}

// ---- value sync ----------------------------------------------------------------

namespace {

CCaseView* CardOf(const NodeRef& node) {
  // The first view with a record whose frame, board and slot match wins; the node's first field is
  // not compared.
  for (int32_t slot = 0; slot < kCaseSlots; ++slot) {
    CCaseView* view = g_caseViews[slot];
    if (view && view->record && view->ref.frame == node.frame && view->ref.board == node.board &&
        view->ref.slot == node.slot)
      return view;
  }
  return nullptr;
}

}  // namespace

// The peers hear what the copy changed from the command itself; here only
// the local walk and copy run.
ValueSyncChanges WalkAndSyncLinked(const NodeRef& node) {
  CCaseView* card = CardOf(node);
  // A node with no card shown gives empty changes and walks nothing.
  return card ? WalkAndSyncLinked(*card) : ValueSyncChanges{};
}

ValueSyncChanges CollectAndSyncBoard(const NodeRef& node) {
  CCaseView* card = CardOf(node);
  return card ? CollectAndSyncBoard(*card) : ValueSyncChanges{};
}

// ---- bars ---------------------------------------------------------------------

bool ActionBarCase(NodeRef* node, int32_t* region) {
  // Both the bar and a selected record are needed; on false the outputs stay untouched.
  if (!g_caseActionBar || !SelectedNodeRecord()) return false;
  *node = g_caseActionBar->ref;
  *region = g_caseActionBar->region;
  return true;
}

bool ToolBarButtonCorner(int32_t button, int32_t* x, int32_t* y) {
  if (!g_toolBar || button < 0 || button >= kToolBarItemCount) return false;
  *x = g_toolBar->itemX[button];
  *y = g_toolBar->itemY[button] + g_toolBar->itemH[button];
  return true;
}

bool TopBarMenuButtonCorner(int32_t* x, int32_t* y) {
  if (!g_topBar) return false;
  *x = g_topBar->menuButton.x;
  *y = g_topBar->menuButton.y;
  return true;
}

bool OverCollabButton(int32_t x, int32_t y) {
  if (!g_topBar || !g_topBar->collabImages[0]) return false;
  const CTopBar::Point at = g_topBar->collabIndicator;
  // The hit box takes the first collab image's size.
  const int32_t w = getwidth(g_topBar->collabImages[0]), h = getheight(g_topBar->collabImages[0]);
  // The edges are outside: at x 100 with width 20, only x 101 to 119 hit.
  return at.x < x && x < at.x + w && at.y < y && y < at.y + h;
}

void SetCollabIndicator(int32_t on) {
  // Only the field is set here.
  if (g_topBar) g_topBar->collabState = on;
}

void SetTopBarMaximised(int32_t on) {
  if (g_topBar) g_topBar->maximised = on;
}

void SetTopBarSkinField(int32_t skin) {
  if (g_topBar) g_topBar->skin = skin;
}

PCIMAGE UpdateBadge() { return g_leftBar ? g_leftBar->badge : nullptr; }

void RefreshNavigator() {
  // A point off the map and the switches: nothing is pressed or released.
  InputState idle;
  if (g_navigator) g_navigator->OnClick(idle, 0, 0, 0);
}

// ---- assistant ------------------------------------------------------------------

// The row under the pointer at the window's last hover pass.
int32_t ConversationAt(int32_t, int32_t) {
  const CAssistantWindow* w = g_assistantWindow;
  // The point is ignored; the answer is the row the window marked at its last hover pass, and -1
  // when the window is closed or the row is past its sessions.
  return w && w->open && w->hoveredRow >= 0 && w->hoveredRow < w->sessionCount ? w->hoveredRow : -1;
}

void NewAssistantSession(int32_t kind, const char* title, const NodeRef& node) {
  if (g_assistantWindow) g_assistantWindow->NewSession(kind, title, "", node);
}

// A conversation is current when the window's selection is not negative.
bool AssistantHasConversation() { return g_assistantWindow && g_assistantWindow->selected >= 0; }

// ---- the panels' own buttons ----------------------------------------------------

// The panels call these through their hooks, which carry no input state:
// the buttons only exist on the main view, so its state is the one to use.
namespace {

void RunOnMainView(int32_t panel, int32_t command) {
  // Without a main view the button does nothing.
  if (g_mainView) RunPanelCommand(g_mainView->input, panel, command);
}

}  // namespace

// The board argument is not used; RunPanelCommand takes the hovered board row itself.
void PreviewBoardFromManager(int32_t) { RunOnMainView(BOARD_MANAGER, CMD_BOARD_PREVIEW); }

void HandBoardToAssistant(int32_t, int32_t) { RunOnMainView(BOARD_MANAGER, CMD_HAND_BOARD); }

void AssessProblemFromRightBar(int problem) {
  // The problem is stored in the shared menu context first, since RunPanelCommand resets only the
  // menu's own fields.
  g_menuContext.problem = problem;
  RunOnMainView(RIGHT_BAR, CMD_ASSESS_PROBLEM);
}

void HandProblemToAssistant(int32_t, int32_t) {
  // The bar's hovered problem, or -1 without a bar.
  g_menuContext.problem = g_rightBar ? g_rightBar->hoverProblem : -1;
  RunOnMainView(RIGHT_BAR, CMD_HAND_PROBLEM);
}
