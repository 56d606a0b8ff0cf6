// The command set's call points joined to the panels and services they
// reach, and the panels' own buttons joined back to the command set. Every
// target may be missing (before the main view made it, after it freed it):
// then a call does nothing and a query answers "nothing there".
#include "shell/commands/command_targets.h"

#include <string>

#include "assistant/ask_panel.h"
#include "assistant/assistant_commands.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/cases/link_drag.h"
#include "board/cases/value_sync.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "collab/collab_server.h"
#include "collab/hosting.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/bar_calls.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/bars/update_notice.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_calls.h"
#include "shell/commands/commands.h"
#include "shell/commands/menu_context.h"
#include "shell/view/arrange_cards.h"
#include "shell/view/problem_labels.h"
#include "storage/problem_store.h"

namespace {

// ---- board manager ----------------------------------------------------------

CBoardManager* ShownManager() { return g_boardManager && g_boardManager->shown ? g_boardManager : nullptr; }

// The hovered row of the shown tab: its top and the point a link line
// leaves it from (the row's right end, half way down).
void FillRow(const CBoardManager& m, int32_t rowHeight, int32_t rowWidth, ListHit* hit) {
  hit->row = m.hoverRow;
  hit->rowTop = m.listTop() + rowHeight * (m.hoverRow - m.scroll[m.tab].firstRow);
  hit->anchorX = m.x + rowWidth;
  hit->anchorY = hit->rowTop + 16;
}

bool BoardAt(ListHit* hit) {
  const CBoardManager* m = ShownManager();
  if (!m || m->tab != TAB_BOARDS || m->hoverRow < 0 || m->hoverRow >= FrameZeroBoardCount()) return false;
  FillRow(*m, 64, 187, hit);
  hit->node = NodeRef{0, 0, m->hoverRow, 0};
  return true;
}

bool CaseAt(ListHit* hit) {
  const CBoardManager* m = ShownManager();
  NodeRef ref{};
  if (!m || m->tab == TAB_BOARDS || !m->HoveredCase(true, &ref)) return false;
  FillRow(*m, 30, 197, hit);
  hit->node = ref;
  return true;
}

void PreviewBoard(int32_t board) {
  if (!g_boardManager) return;
  g_boardManager->previewBoard = board;
  g_boardManager->tab = TAB_PREVIEW;
  g_boardManager->LayoutListTab();
}

// The boards' status bars follow their slots, and the shown tab its row count.
void RedrawBoardList() {
  if (!g_boardManager) return;
  g_boardManager->DrawAllStatusBars();
  if (g_boardManager->tab == TAB_BOARDS) g_boardManager->Layout();
  else g_boardManager->LayoutListTab();
}

// ---- right bar ------------------------------------------------------------

CRightBar* ShownBar() { return g_rightBar && g_rightBar->shown ? g_rightBar : nullptr; }

bool BarSelection(RightBarSelection* out) {
  const CRightBar* bar = ShownBar();
  if (!bar) return false;
  *out = RightBarSelection{};
  out->tab = bar->tab;
  out->problem = bar->hoverProblem;
  out->element = bar->hoverElement;
  out->sentry = bar->hoverSentry;
  if (bar->HoveredWatchCase(&out->watched)) out->watchedCase = bar->hoverWatch;
  out->shownProblem = bar->selectedProblem;
  out->shownSentry = bar->activeSentry;
  return true;
}

int32_t ListRowTop(const CRightBar& bar, int32_t list, int32_t index) {
  switch (list) {
    case 0: return bar.listTop() + 64 * (index - bar.problemScroll.firstRow);
    case 1: return bar.elementPanelTop() - 5 + 30 * index;
    case 2: return bar.listTop() + 64 * (index - bar.sentryScroll.firstRow);
    default: return bar.elementPanelTop() + 30 * index;  // the watch list
  }
}

int32_t BarRowTop(int32_t list, int32_t index) {
  const CRightBar* bar = ShownBar();
  return bar ? ListRowTop(*bar, list, index) : 0;
}

// A link line leaves a row of the bar at its left edge, towards the board.
bool BarListAnchor(int32_t list, int32_t index, int32_t* x, int32_t* y) {
  const CRightBar* bar = ShownBar();
  if (!bar || index < 0 || list < 1 || list > 3) return false;
  *x = bar->x;
  *y = ListRowTop(*bar, list, index) + 16;
  return true;
}

// The table changed under the bar: counts, the rows' bars (their slots
// moved) and, when the shown row was at or behind the deleted one, the
// first row shown.
void ProblemsChanged(bool selectionAffected) {
  CRightBar* bar = g_rightBar;
  if (!bar) return;
  bar->SyncCounts();
  if (selectionAffected) bar->selectedProblem = bar->problemCount > 0 ? 0 : -1;
  bar->CountAllProblemStatuses();
  bar->BuildElementStatusBars();
  bar->Layout();
}

void SentriesChanged(bool selectionAffected) {
  CRightBar* bar = g_rightBar;
  if (!bar) return;
  bar->SyncCounts();
  bar->DrawAllSentryBars();
  if (selectionAffected) {
    bar->activeSentry = -1;
    if (bar->sentryCount > 0) bar->ActivateSentry(0);
  }
  bar->LayoutList();
}

// ---- problem labels ---------------------------------------------------------

bool LabelListed(int32_t problem) {
  for (int i = 0; i < g_problemLabelOrder.count; ++i)
    if (g_problemLabelOrder.problems[i] == problem) return true;
  return false;
}

void OpenLabel(int32_t problem, int visible) {
  const ProblemRecord* r = GetProblemRecord(problem);
  if (r) OpenProblemLabel(problem, r->labelX, r->labelY, visible);
}

void ShowLabel(int32_t problem) {
  if (!LabelListed(problem)) {
    OpenLabel(problem, 1);
    return;
  }
  if (ShowProblemLabel(problem) == kLabelOk) RenderProblemLabel(g_problemLabels[problem]);
}

void LabelRenamed(int32_t problem) {
  if (!LabelListed(problem)) return;
  ProblemLabel& label = g_problemLabels[problem];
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
  hit->rowTop = s->layout.results.y + kRowHeight * (s->hoverRow - s->scroll.firstRow);
  hit->anchorX = s->layout.results.right();
  hit->anchorY = hit->rowTop + kRowHeight / 2;
  return true;
}

bool TimelineEntryAt(ListHit* hit) {
  const CTimelinePanel* t = g_timelinePanel;
  if (!t) return false;
  const int32_t i = t->hoveredEntry;
  if (i < 0 || i >= static_cast<int32_t>(t->entries.size()) || i >= static_cast<int32_t>(t->entryX.size()) ||
      i >= static_cast<int32_t>(t->entryY.size()))
    return false;
  hit->node = t->entries[i].ref;
  hit->row = i;
  hit->rowTop = t->y0 + t->entryY[i];
  hit->anchorX = t->x0 + t->scroll + t->entryX[i] + 6;
  hit->anchorY = hit->rowTop + 6;
  return true;
}

// ---- link drag ----------------------------------------------------------------

// The card's own anchor, given when its menu was built; a drag from the
// card starts there.
int32_t g_menuLinkAnchorX = 0, g_menuLinkAnchorY = 0;

void StartLinkDrag(const LinkDragStart& start) {
  int32_t x = start.anchorX, y = start.anchorY;
  if (x == -1 && y == -1) {
    x = g_menuLinkAnchorX;
    y = g_menuLinkAnchorY;
  }
  if (start.fromList) {
    // An element or a sentry is dragged: the list's key is the source.
    const NodeRef source{start.listKey[0], start.listKey[1], start.listKey[2], start.listKey[3]};
    BeginLinkDrag(start.sourceKind, source, x, y);
    return;
  }
  BeginLinkDrag(start.sourceKind, start.sourceRef, x, y);
  g_linkDrag.caseKey = start.sourceKey;
  g_linkDrag.sourceRow = start.sourceRow;
}

// ---- value sync ----------------------------------------------------------------

CCaseView* CardOf(const NodeRef& node) {
  for (int32_t slot = 0; slot < kCaseSlots; ++slot) {
    CCaseView* view = g_caseViews[slot];
    if (view && view->record && view->ref.frame == node.frame && view->ref.board == node.board &&
        view->ref.slot == node.slot)
      return view;
  }
  return nullptr;
}

// The peers' copy is queued by the command itself (SYNC_LINKED_VALUES,
// SYNC_BOARD_VALUES); here only the local walk and copy run.
int32_t WalkAndSyncLinked(const NodeRef& node) {
  CCaseView* card = CardOf(node);
  if (!card) return 0;
  WalkLinks(*card, card->ref);
  SyncValuesToLinked(*card);
  return card->visited.count;
}

int32_t CollectAndSyncBoard(const NodeRef& node) {
  CCaseView* card = CardOf(node);
  if (!card) return 0;
  CollectBoardCases(*card, card->ref);
  SyncValuesToBoard(*card);
  return card->visited.count;
}

// ---- bars ---------------------------------------------------------------------

bool ActionBarCase(NodeRef* node, int32_t* region) {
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
  const int32_t w = getwidth(g_topBar->collabImages[0]), h = getheight(g_topBar->collabImages[0]);
  return at.x < x && x < at.x + w && at.y < y && y < at.y + h;
}

// ---- assistant ------------------------------------------------------------------

// The row under the pointer at the window's last hover pass.
int32_t ConversationAt(int32_t, int32_t) {
  const CAssistantWindow* w = g_assistantWindow;
  return w && w->open && w->hoveredRow >= 0 && w->hoveredRow < w->sessionCount ? w->hoveredRow : -1;
}

void LayoutAssistantPanels() {
  if (g_assistantWindow) g_assistantWindow->Layout();
  if (g_reportPanel) g_reportPanel->Layout();
  if (g_askPanel) g_askPanel->Layout();
}

void InstallBoardPanelCalls() {
  CommandCalls& c = g_commandCalls;
  c.boardManagerTab = [] { return ShownManager() ? ShownManager()->tab : -1; };
  c.boardManagerBoardAt = BoardAt;
  c.boardManagerCaseAt = CaseAt;
  c.boardManagerPreviewedBoard = [] { return g_boardManager ? g_boardManager->previewBoard : -1; };
  c.boardManagerPreview = PreviewBoard;
  c.boardManagerLayoutListTab = [] {
    if (g_boardManager) g_boardManager->LayoutListTab();
  };
  c.boardManagerDrawBoardList = RedrawBoardList;
  c.boardManagerDrawStatusBar = [](int32_t board) {
    if (g_boardManager) g_boardManager->DrawStatusBar(board);
  };
  c.boardManagerLayout = [] {
    if (g_boardManager) g_boardManager->Layout();
  };

  c.rightBarSelection = BarSelection;
  c.rightBarRowTop = BarRowTop;
  c.rightBarListAnchor = BarListAnchor;
  c.rightBarLayout = [] {
    if (g_rightBar) g_rightBar->Layout();
  };
  c.rightBarLayoutList = [] {
    if (g_rightBar) g_rightBar->LayoutList();
  };
  c.rightBarProblemsChanged = ProblemsChanged;
  c.rightBarSentriesChanged = SentriesChanged;
  c.removeCaseFromAllSentries = RemoveCaseFromAllSentries;
  c.removeCaseFromAllElements = RemoveCaseFromAllElements;
  c.drawSentryClock = [](int32_t sentry) {
    if (g_rightBar && sentry >= 0 && sentry < kSentrySlots) g_rightBar->DrawSentryBar(sentry);
  };
  c.applySentryHighlights = [](int32_t sentry) { ApplySentryHighlights(sentry); };
  c.stopWatchPulse = RestartWatchPulse;
  c.countProblemStatuses = [](int32_t problem) { CountProblemStatuses(problem); };
  c.refreshProblemsForCase = [](const ObjectKey& key) {
    RefreshProblemsForCase(key);
    RefreshSelectedProblemForCase(key);
  };

  c.searchHitAt = SearchHitAt;
  c.timelineEntryAt = TimelineEntryAt;
  c.timelineBuildLinkCurves = [] {
    if (g_timelinePanel) g_timelinePanel->BuildLinkCurves();
  };

  // The panels' own buttons run the command as its menu row would.
  g_boardManagerHooks.previewCommand = [](int32_t) { RunPanelCommand(BOARD_MANAGER, CMD_BOARD_PREVIEW); };
  g_boardManagerHooks.assistantButton = [](int32_t, int32_t) { RunPanelCommand(BOARD_MANAGER, CMD_HAND_BOARD); };
  g_rightBarHooks.assessProblem = [](int problem) {
    g_menuContext.problem = problem;
    RunPanelCommand(RIGHT_BAR, CMD_ASSESS_PROBLEM);
  };
  g_rightBarHooks.assistantButton = [](int32_t, int32_t) {
    g_menuContext.problem = g_rightBar ? g_rightBar->hoverProblem : -1;
    RunPanelCommand(RIGHT_BAR, CMD_HAND_PROBLEM);
  };
}

void InstallLabelCalls() {
  CommandCalls& c = g_commandCalls;
  c.removeProblemLabel = [](int32_t problem) { RemoveProblemLabel(problem); };
  c.showProblemLabel = ShowLabel;
  c.hideProblemLabel = [](int32_t problem) { HideProblemLabel(problem); };
  c.openProblemLabel = [](int32_t problem) {
    const ProblemRecord* r = GetProblemRecord(problem);
    OpenLabel(problem, r && r->floating ? 1 : 0);
  };
  c.problemRenamed = LabelRenamed;
}

void InstallLinkCalls() {
  CommandCalls& c = g_commandCalls;
  c.startLinkDrag = StartLinkDrag;
  c.setLinkAnchor = [](int32_t x, int32_t y) {
    g_menuLinkAnchorX = x;
    g_menuLinkAnchorY = y;
  };
  c.walkAndSyncLinked = WalkAndSyncLinked;
  c.collectAndSyncBoard = CollectAndSyncBoard;
}

void InstallBarCalls() {
  CommandCalls& c = g_commandCalls;
  c.arrangeCards = ArrangeCardsByKey;
  c.toggleAbout = ToggleAboutPanel;
  c.toggleUpdateNotice = ToggleUpdateNotice;
  c.actionBarCase = ActionBarCase;
  c.toolBarButtonCorner = ToolBarButtonCorner;
  c.topBarMenuButtonCorner = TopBarMenuButtonCorner;
  c.overCollabButton = OverCollabButton;
  c.topBarOnMouse = [](int32_t leftDown, int32_t x, int32_t y) { TopBarOnMouse(leftDown, x, y); };
  c.toolBarClearHover = [] { ToolBarOnMouse(-1, -1); };
  c.setCollabIndicator = [](int32_t on) {
    if (g_topBar) g_topBar->collabState = on;
  };
  c.setTopBarMaximised = [](int32_t on) {
    if (g_topBar) g_topBar->maximised = on;
  };
  c.setTopBarSkinField = [](int32_t skin) {
    if (g_topBar) g_topBar->skin = skin;
  };
  c.updateBadge = []() -> PCIMAGE { return g_leftBar ? g_leftBar->badge : nullptr; };
  g_barCalls.buildMenu = [](int region, int a, int b, int kind) {
    if (g_autoMenu) g_autoMenu->Build(region, a, b, kind);
  };

  c.collabServerRunning = CollabServerRunning;
  c.startCollabServer = [] { return static_cast<int32_t>(StartHosting()); };

  c.conversationAt = ConversationAt;
  c.newSession = [](int32_t kind, const char* title, const NodeRef& node) {
    if (g_assistantWindow) g_assistantWindow->NewSession(kind, title, "", node);
  };
  c.deleteSession = [](int32_t conversation) { DeleteAssistantConversation(conversation); };
  c.copyReportAnswer = CopyReportAnswer;
  c.layoutAssistantPanels = LayoutAssistantPanels;
}

}  // namespace

void InstallCommandTargets() {
  InstallBoardPanelCalls();
  InstallLabelCalls();
  InstallExplorerCommandTargets();
  InstallLinkCalls();
  InstallBarCalls();
}
