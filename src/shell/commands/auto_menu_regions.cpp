// CAutoMenu::FillRows: the rows of each region's menu, one function per
// region or panel, and what each menu acts on. A fill that finds nothing
// under the pointer answers NoMenu: Build then shows nothing at all.
#include "analysis/assessment_window.h"
#include "board/cases/case_move.h"
#include "board/panels/panel_stack.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/collab_server.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/auto_menu_fill.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/menu_context.h"
#include "storage/frame_board.h"
#include "storage/workspace_header.h"

namespace {

// The tool bar kind of the arrange chooser; the case action bar's choosers use kinds from 12 up.
constexpr int32_t kArrangeChooser = 8;

// Tells Build, through shown, to drop the rows and hide the menu; the -1 means no default command.
int32_t NoMenu(bool* shown) {
  *shown = false;
  return -1;
}

// Counts the board slots of frame that have a record; FillBoardListRows offers deletion only when
// this is above 1.
int LiveBoards(int frame) {
  int n = 0;
  for (int b = 0; b < kBoardSlots; ++b)
    if (GetBoardRecord(frame, b)) ++n;
  return n;
}

// A slot with no record counts as having no cases.
int CaseCountOf(int frame, int board) {
  const BoardRecord* r = GetBoardRecord(frame, board);
  return r ? static_cast<int>(r->caseCount) : 0;
}

}  // namespace

// Clears the case target first, so a fill that sets none leaves it empty. The tool bar, label
// regions (from kRegionLabelBase up) and card regions are routed before the switch, in that order;
// the offset from each base becomes the problem or card slot index. Returns the default command
// for kind, or -1.
int32_t CAutoMenu::FillRows(int32_t r, int32_t x, int32_t y, int32_t kind, bool* shown) {
  targetNode = {};
  if (r == REGION_TOOL_BAR) return FillToolBarRows(x, y, kind, shown);
  if (r >= kRegionLabelBase) return FillProblemLabelRows(r - kRegionLabelBase, kind);
  if (IsCardRegion(r)) return FillCardRows(r - kRegionCardBase, x, y, kind);
  switch (r) {
    case ASSISTANT:
      return FillAssistantRows(x, y);
    case REPORT:
      AddRow(CMD_COPY_ANSWER, 'c');
      return -1;
    case CASE_ASSESSMENT:
    case PROBLEM_ASSESSMENT:
      return FillAssessmentRows(r, kind, shown);
    case RIGHT_BAR:
      return FillRightBarRows(kind, shown);
    case BOARD_MANAGER:
      return FillBoardManagerRows(kind, shown);
    case SEARCH:
    case TIMELINE:
      return FillListHitRows(r, kind, shown);
    case REGION_TOP_BAR:
      return FillTopBarRows(x, y, shown);
    case REGION_EMPTY_BOARD:
      FillEmptyBoardRows();
      return -1;
    case REGION_EXPLORER:
      return FillExplorerRows(kind);
    default:
      return NoMenu(shown);
  }
}

// The arrange chooser, and the choosers of the case action bar, which act
// on its card and take that card's region.
int32_t CAutoMenu::FillToolBarRows(int32_t x, int32_t y, int32_t kind, bool* shown) {
  // Choosers pass the fixed top-bar menu position instead of a pointer, so any real pointer
  // position on the tool bar opens nothing.
  if (x != kTopBarMenuX || y != kTopBarMenuY) return NoMenu(shown);
  if (kind == kArrangeChooser) {
    AddRow(CMD_COMPACT, 'q');
    AddRow(CMD_SPACED, 'w');
    AddRow(CMD_BY_STATUS, 'e');
    return -1;
  }
  NodeRef node{};
  int32_t cardRegion = REGION_NONE;
  // Kinds below 12, or no case in the action bar, open nothing; otherwise the card region
  // ActionBarCase gives replaces region, so the context and placement Build sets up belong to that
  // card.
  if (kind < 12 || !ActionBarCase(&node, &cardRegion)) return NoMenu(shown);
  switch (kind) {
    case 12: AddStatusRows(); break;
    case 17: AddPropertyRows(CaseProperty::kType); break;
    case 18: AddPropertyRows(CaseProperty::kImportance); break;
    case 19: AddPropertyRows(CaseProperty::kDifficulty); break;
    case 20: AddPropertyRows(CaseProperty::kCognition); break;
    // Kinds 13 to 16 and any above 20 open nothing.
    default: return NoMenu(shown);
  }
  SetNode(node);
  region = cardRegion;
  return -1;
}

int32_t CAutoMenu::FillProblemLabelRows(int32_t problem, int32_t kind) {
  AddRow(CMD_SORT, 's');
  AddRow(CMD_ASSESS_PROBLEM, 'd');
  AddRow(CMD_UNFLOAT, 'q', true);
  AddRow(CMD_DESCRIBE_PROBLEM, 'r');
  target = MenuTarget::OfProblem(problem);
  return DefaultOf(kSortOnly, kind);
}

int32_t CAutoMenu::FillAssistantRows(int32_t x, int32_t y) {
  AddRow(CMD_NEW_ASSISTANT, 'n');
  // Kept for the delete command; a negative index means no conversation under the pointer and so
  // no delete row.
  conversationIndex = ConversationAt(x, y);
  if (conversationIndex >= 0) AddRow(CMD_DELETE_CONVERSATION, 'x', true);
  return -1;
}

// A row of the window's list, else a node bubble of one of its charts.
int32_t CAutoMenu::FillAssessmentRows(int32_t r, int32_t kind, bool* shown) {
  const CAssessmentWindow* w = r == CASE_ASSESSMENT ? g_caseAssessment : g_problemAssessment;
  if (!w || !w->open) return NoMenu(shown);
  const AssessmentReport& report = w->report;
  // A hovered list entry wins over a hovered chart bubble; both indices are range checked before
  // use.
  if (w->hoveredEntry >= 0 && w->hoveredEntry < static_cast<int>(report.hitEntries.size())) {
    AddNodeRows();
    SetNode(report.hitEntries[static_cast<size_t>(w->hoveredEntry)].node);
    return DefaultOf(kCardDefaults, kind);
  }
  if (report.hoveredNode >= 0 && report.hoveredNode < report.nodeCount) {
    // Bubbles get no link row, so kind 1 has no default here.
    AddNodeRows(false);
    SetNode(report.nodes[report.hoveredNode].node);
    return DefaultOf(kChartBubbleDefaults, kind);
  }
  return NoMenu(shown);
}

int32_t CAutoMenu::FillListHitRows(int32_t r, int32_t kind, bool* shown) {
  ListHit hit;
  const bool found = r == SEARCH ? SearchHitAt(&hit) : TimelineEntryAt(&hit);
  if (!found) return NoMenu(shown);
  AddNodeRows();
  SetNode(hit.node);
  return DefaultOf(kNodeListDefaults, kind);
}

// The menu button's menu, the collaboration button's (none while the
// server runs), else the window's own rows.
int32_t CAutoMenu::FillTopBarRows(int32_t x, int32_t y, bool* shown) {
  if (x == kTopBarMenuX && y == kTopBarMenuY) {
    AddRow(CMD_CHECK_UPDATE);
    AddRow(CMD_ABOUT, 'a', true);
    return -1;
  }
  if (OverCollabButton(x, y)) {
    // While the server runs, the collaboration button opens nothing.
    if (CollabServerRunning()) return NoMenu(shown);
    AddRow(CMD_START_COLLAB);
    return -1;
  }
  AddRow(CMD_WINDOW_SIZE);
  AddRow(CMD_LOCK, 'l', true);
  AddRow(CMD_CLOSE);
  return -1;
}

// Frame 0 offers a new note and the arrangements; every frame the view lock.
void CAutoMenu::FillEmptyBoardRows() {
  // Any nonempty view-lock password turns the set row into a change row.
  const bool hasPassword = g_workspaceHeader.viewLockPassword[0] != '\0';
  if (g_currentFrame == 0) {
    AddRow(CMD_NEW_NOTE, 'n');
    // Paste is offered only while the cut case has a nonzero timeKey.
    if (g_cutCase.timeKey != 0) AddRow(CMD_PASTE_NOTE);
    AddRow(CMD_COMPACT, 'q', true);
    AddRow(CMD_SPACED, 'w');
    AddRow(CMD_BY_STATUS, 'e');
  }
  AddRow(hasPassword ? CMD_CHANGE_PASSWORD : CMD_SET_PASSWORD, -1, true);
  AddRow(CMD_LOCK, 'l');
}

int32_t CAutoMenu::FillExplorerRows(int32_t kind) {
  NodeRef node{};
  // With no case selected, the explorer offers only the image export.
  if (ExplorerSelectedCase(&node)) {
    AddNodeRows(false);
    SetNode(node);
    return DefaultOf(kSortOnly, kind);
  }
  AddRow(CMD_EXPORT_IMAGE);
  return -1;
}

// ---- right bar ----

// The bar's selection goes into the menu context for the commands to read.
int32_t CAutoMenu::FillRightBarRows(int32_t kind, bool* shown) {
  // No selection in the bar means no menu. Every selection field is copied into g_menuContext,
  // where the commands read them.
  RightBarSelection sel;
  if (!GetRightBarSelection(&sel)) return NoMenu(shown);
  g_menuContext.problem = sel.problem;
  g_menuContext.second = sel.second;
  g_menuContext.element = sel.element;
  g_menuContext.sentry = sel.sentry;
  g_menuContext.watchedCase = sel.watchedCase;
  g_menuContext.rightBarTab = sel.tab;
  g_menuContext.shownProblem = sel.shownProblem;
  g_menuContext.shownSentry = sel.shownSentry;
  g_menuContext.nextSelection = sel.nextSelection;
  rightBarTab = sel.tab;
  if (sel.tab == 1) {
    FillSentryTabRows(sel);
    return -1;
  }
  // Tab 1 holds sentries and tab 0 problems; any other tab leaves the menu shown with no rows.
  if (sel.tab == 0) return FillProblemTabRows(sel, kind);
  return -1;
}

void CAutoMenu::FillSentryTabRows(const RightBarSelection& sel) {
  if (sel.sentry >= 0) {
    AddRow(CMD_NEW_SENTRY, 'n');
    AddRow(CMD_REDEPLOY);
    AddRow(CMD_LINK_FROM_LIST, 'a', true);
    AddRow(CMD_DESCRIBE_SENTRY, 'r', true);
    AddRow(CMD_DELETE_SENTRY, 'x');
    target = MenuTarget::OfSentry(sel.sentry);
  } else if (sel.watchedCase >= 0) {
    AddStatusRows();
    AddCaseActionRows(true, false);
    AddRow(CMD_JUMP, 'j', true);
    SetNode(sel.watched);
  } else {
    AddRow(CMD_NEW_SENTRY, 'n');
  }
}

int32_t CAutoMenu::FillProblemTabRows(const RightBarSelection& sel, int32_t kind) {
  if (sel.problem >= 0) {
    AddRow(CMD_NEW_PROBLEM, 'n');
    AddRow(CMD_SORT, 's', true);
    AddRow(CMD_ASSESS_PROBLEM, 'd');
    AddRow(CMD_HAND_PROBLEM);
    AddRow(CMD_DESCRIBE_PROBLEM, 'r', true);
    AddRow(CMD_DELETE_PROBLEM, 'x');
    target = MenuTarget::OfProblem(sel.problem);
    return DefaultOf(kProblemRowDefaults, kind);
  }
  if (sel.element >= 0) {
    AddRow(CMD_LINK_FROM_LIST, 'a', true);
    AddRow(CMD_SORT, 's', true);
    AddRow(CMD_DESCRIBE_ELEMENT, 'r', true);
    // An element row acts on the problem the bar shows.
    target = MenuTarget::OfProblem(sel.shownProblem);
    return DefaultOf(kElementRowDefaults, kind);
  }
  AddRow(CMD_NEW_PROBLEM, 'n');
  return -1;
}

// ---- board manager ----

int32_t CAutoMenu::FillBoardManagerRows(int32_t kind, bool* shown) {
  // Kept in managerTab, which FillManagerCaseRows reads to tell tab 1 from tab 2; tabs other than
  // 0 to 2 open nothing.
  managerTab = ShownBoardManagerTab();
  if (managerTab == 0) return FillBoardListRows(kind);
  if (managerTab == 1 || managerTab == 2) return FillManagerCaseRows(kind);
  return NoMenu(shown);
}

// Tab 0: a new board always; over an empty slot a board there, over a
// stored board its own rows. The last board of a frame and slot 0 stay.
int32_t CAutoMenu::FillBoardListRows(int32_t kind) {
  // New board comes first even when the pointer is on no row.
  AddRow(CMD_NEW_BOARD, 'n');
  ListHit hit;
  if (!BoardManagerBoardAt(&hit)) return -1;
  const int frame = g_currentFrame;
  const int slot = hit.row;
  listSlot = slot;
  listRowTop = hit.rowTop;
  // The board's node uses case 0; it goes into the menu context even for an empty slot, so the
  // context names the slot under the pointer.
  targetNode = {0, frame, slot, 0};
  g_menuContext.node = targetNode;
  if (!GetBoardRecord(frame, slot)) {
    AddRow(CMD_NEW_BOARD_HERE, 'n');
    return -1;
  }
  // Only frame 0's boards become the target; in other frames the target stays empty.
  target = frame == 0 ? MenuTarget::OfBoard(slot) : MenuTarget{};
  AddRow(CMD_ASSESS_BOARD, -1, true);
  AddRow(CMD_HAND_BOARD);
  if (!IsShownBoard(frame, slot)) AddRow(CMD_BOARD_PREVIEW, 'e');
  AddRow(CMD_RENAME, 'r', true);
  // Deletion needs another live board in the frame and is never offered for slot 0; with three
  // live boards and 5 cases in slot 2, slot 2 gets CMD_DELETE_BOARD_WITH_CASES.
  if (LiveBoards(frame) > 1 && slot != 0)
    AddRow(CaseCountOf(frame, slot) > 0 ? CMD_DELETE_BOARD_WITH_CASES : CMD_DELETE_BOARD, 'x');
  return DefaultOf(kBoardRowDefaults, kind);
}

// Tab 1 lists the shown board's cases, tab 2 the previewed board's; only
// the shown board's may be renamed or deleted here.
int32_t CAutoMenu::FillManagerCaseRows(int32_t kind) {
  ListHit hit;
  if (!BoardManagerCaseAt(&hit)) {
    if (managerTab == 1) AddRow(CMD_NEW_NOTE, 'n');
    return -1;
  }
  listSlot = hit.row;
  listRowTop = hit.rowTop;
  // Tab 1 rows belong to the shown board, tab 2 rows to the previewed one.
  const int board = managerTab == 1 ? ShownBoard() : BoardManagerPreviewedBoard();
  AddNodeRows();
  SetNode(NodeRef{0, g_currentFrame, board, hit.row});
  if (managerTab == 1) {
    AddRow(CMD_RENAME, 'r', true);
    AddRow(CMD_DELETE_CASE, 'x');
    return DefaultOf(kNodeListDefaults, kind);
  }
  // Previewed rows answer only kind 1, with the link command.
  return DefaultOf(kPreviewRowDefaults, kind);
}
