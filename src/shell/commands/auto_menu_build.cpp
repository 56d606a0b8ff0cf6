// CAutoMenu::Build: which rows the menu of a region shows, with their
// accelerators and separators, the node it acts on, the default command of
// kinds 1 to 4, and where the menu shows.
#include <algorithm>

#include "analysis/assessment_window.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/case_clipboard.h"
#include "board/cases/case_move.h"
#include "board/panels/panel_stack.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/collab_server.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/menu_context.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/workspace_header.h"

namespace {

constexpr int32_t kTopBarMenuX = -319;
constexpr int32_t kTopBarMenuY = -407;
constexpr int32_t kArrangeChooser = 8;

// Default commands of kinds 1..4 (0 unused); -1 none.
struct Defaults {
  int32_t byKind[5] = {-1, -1, -1, -1, -1};
};
constexpr Defaults kNoDefaults{};
constexpr Defaults kNodeListDefaults{{-1, 50, 52, -1, -1}};   // board list tab 1, search, timeline
constexpr Defaults kCardDefaults{{-1, 50, 52, 76, -1}};       // cards, assessment rows
constexpr Defaults kNoteDefaults{{-1, 50, 52, 76, 110}};
constexpr Defaults kSortOnly{{-1, -1, 52, -1, -1}};

int32_t DefaultOf(const Defaults& d, int32_t kind) { return kind >= 1 && kind <= 4 ? d.byKind[kind] : -1; }

bool AtZoomOne() { return g_boardZoom == 1.0f; }

int LiveBoards(int frame) {
  int n = 0;
  for (int b = 0; b < kBoardSlots; ++b)
    if (GetBoardRecord(frame, b)) ++n;
  return n;
}

int CaseCountOf(int frame, int board) {
  const BoardRecord* r = GetBoardRecord(frame, board);
  return r ? static_cast<int>(r->caseCount) : 0;
}

}  // namespace

void CAutoMenu::ClearRows() {
  rowCount = 0;
  linkLine = -1;
  valueLine = -1;
  listSlot = -1;
  listRowTop = 0;
  target = {};
  source = {};
  std::fill(std::begin(rowAccel), std::end(rowAccel), -1);
  std::fill(std::begin(rowSeparator), std::end(rowSeparator), -1);
}

void CAutoMenu::AddRow(int32_t command, int32_t accel, bool separator) {
  if (rowCount >= kCommandCount) return;
  rowCommand[rowCount] = command;
  rowAccel[rowCount] = accel;
  rowSeparator[rowCount] = separator ? 0 : -1;
  ++rowCount;
}

void CAutoMenu::AddStatusRows() {
  AddRow(CMD_STATUS_NONE);
  AddRow(CMD_STATUS_GOOD);
  AddRow(CMD_STATUS_SERIOUS);
  AddRow(CMD_STATUS_WARNING);
}

void CAutoMenu::AddPropertyRows(CaseProperty property) {
  switch (property) {
    case CaseProperty::kType:
      AddRow(CMD_TYPE_NONE);
      AddRow(CMD_TYPE_PERSON, -1, true);
      AddRow(CMD_TYPE_OBJECT);
      AddRow(CMD_TYPE_EVENT);
      AddRow(CMD_TYPE_TASK);
      break;
    case CaseProperty::kImportance:
      for (int c = CMD_IMPORTANCE_FIRST; c <= CMD_IMPORTANCE_LAST; ++c) AddRow(c);
      break;
    case CaseProperty::kDifficulty:
      for (int c = CMD_DIFFICULTY_FIRST; c <= CMD_DIFFICULTY_LAST; ++c) AddRow(c);
      break;
    case CaseProperty::kCognition:
      for (int c = CMD_COGNITION_FIRST; c <= CMD_COGNITION_LAST; ++c) AddRow(c);
      break;
  }
}

// NODE = STATUS | 50a | 52s, 76d, 110 | 57j (without 50a for chart bubbles).
void CAutoMenu::AddNodeRows(bool withLink) {
  AddStatusRows();
  if (withLink) AddRow(CMD_LINK, 'a', true);
  AddRow(CMD_SORT, 's', true);
  AddRow(CMD_ASSESS_CASE, 'd');
  AddRow(CMD_HAND_CASE);
  AddRow(CMD_JUMP, 'j', true);
}

void CAutoMenu::SetNode(const NodeRef& node, bool contextToo) {
  targetNode = node;
  target = MenuTarget::OfCase(node);
  if (contextToo) g_menuContext.node = node;
}

int32_t CAutoMenu::Build(int32_t newRegion, int32_t x, int32_t y, int32_t kind) {
  ClearRows();
  region = newRegion;
  bool shown = true;
  int32_t atX = x, atY = y;
  const int32_t result = FillRows(newRegion, atX, atY, kind, &shown);
  if (!shown) {
    rowCount = 0;
    g_autoMenuVisible = -1;
    return -1;
  }
  // The choosers of the tool bar and the top bar's menu open where their
  // button is.
  if (newRegion == REGION_TOOL_BAR)
    ToolBarButtonCorner(kind, &atX, &atY);
  if (newRegion == REGION_TOP_BAR && x == kTopBarMenuX && y == kTopBarMenuY &&
      TopBarMenuButtonCorner(&atX, &atY))
    atY += 29;
  g_menuContext.region = region;
  g_autoMenuVisible = 0;
  left = region == RIGHT_BAR ? atX - 180 : atX;
  top = atY;
  right = left + kMenuWidth;
  for (int i = 0; i < rowCount; ++i) hover[rowCommand[i]] = 0;
  PlaceRows();
  ClampToScreen();
  BuildBackground();
  const bool opens = kind == -1 || newRegion == REGION_TOOL_BAR;
  if (!opens) g_autoMenuVisible = -1;
  return kind == -1 ? -1 : result;
}

void CAutoMenu::PlaceRows() {
  int32_t y = top + 5;
  int32_t sum = 0;
  for (int i = 0; i < rowCount; ++i) {
    if (i > 0) {
      const int32_t step = rowSeparator[i] == 0 ? kSeparatorStep : kRowHeight;
      y += step;
      sum += step;
    }
    rowX[rowCommand[i]] = left + 5;
    rowY[rowCommand[i]] = y;
  }
  bottom = top + 5 + 28 + sum;
}

void CAutoMenu::ClampToScreen() {
  const int32_t W = g_windowWidth, H = g_windowHeight;
  if (bottom > H) {
    top -= bottom - H;
    bottom = H;
  }
  if (right > W) {
    left -= right - W;
    right = W;
  }
  PlaceRows();
}

int32_t CAutoMenu::FillRows(int32_t r, int32_t x, int32_t y, int32_t kind, bool* shown) {
  targetNode = {};
  // ---- tool bar choosers ----
  if (r == REGION_TOOL_BAR) {
    if (x != kTopBarMenuX || y != kTopBarMenuY) {
      *shown = false;
      return -1;
    }
    if (kind == kArrangeChooser) {
      AddRow(CMD_COMPACT, 'q');
      AddRow(CMD_SPACED, 'w');
      AddRow(CMD_BY_STATUS, 'e');
      return -1;
    }
    NodeRef node{};
    int32_t cardRegion = REGION_NONE;
    if (kind < 12 || !ActionBarCase(&node, &cardRegion)) {
      *shown = false;
      return -1;
    }
    switch (kind) {
      case 12: AddStatusRows(); break;
      case 17: AddPropertyRows(CaseProperty::kType); break;
      case 18: AddPropertyRows(CaseProperty::kImportance); break;
      case 19: AddPropertyRows(CaseProperty::kDifficulty); break;
      case 20: AddPropertyRows(CaseProperty::kCognition); break;
      default:
        *shown = false;
        return -1;
    }
    SetNode(node);
    region = cardRegion;
    return -1;
  }
  // ---- floating problem labels ----
  if (r >= kRegionLabelBase) {
    AddRow(CMD_SORT, 's');
    AddRow(CMD_ASSESS_PROBLEM, 'd');
    AddRow(CMD_UNFLOAT, 'q', true);
    AddRow(CMD_DESCRIBE_PROBLEM, 'r');
    target = MenuTarget::OfProblem(r - kRegionLabelBase);
    return DefaultOf(kSortOnly, kind);
  }
  // ---- cards ----
  if (IsCardRegion(r)) return FillCardRows(r - kRegionCardBase, x, y, kind);

  ListHit hit;
  switch (r) {
    case ASSISTANT: {
      AddRow(CMD_NEW_ASSISTANT, 'n');
      conversationIndex = ConversationAt(x, y);
      if (conversationIndex >= 0) AddRow(CMD_DELETE_CONVERSATION, 'x', true);
      return -1;
    }
    case REPORT:
      AddRow(CMD_COPY_ANSWER, 'c');
      return -1;
    case CASE_ASSESSMENT:
    case PROBLEM_ASSESSMENT: {
      const CAssessmentWindow* w = r == CASE_ASSESSMENT ? g_caseAssessment : g_problemAssessment;
      if (w && w->open && w->hoveredEntry >= 0 &&
          w->hoveredEntry < static_cast<int>(w->report.hitEntries.size())) {
        AddNodeRows();
        SetNode(w->report.hitEntries[static_cast<size_t>(w->hoveredEntry)].node);
        return DefaultOf(kCardDefaults, kind);
      }
      if (w && w->open && w->report.hoveredNode >= 0 && w->report.hoveredNode < w->report.nodeCount) {
        AddNodeRows(false);
        SetNode(w->report.nodes[w->report.hoveredNode].node);
        return kind == 2 ? CMD_SORT : kind == 3 ? CMD_ASSESS_CASE : -1;
      }
      *shown = false;
      return -1;
    }
    case RIGHT_BAR: {
      RightBarSelection sel;
      if (!GetRightBarSelection(&sel)) {
        *shown = false;
        return -1;
      }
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
        if (sel.sentry >= 0) {
          AddRow(CMD_NEW_SENTRY, 'n');
          AddRow(CMD_REDEPLOY);
          AddRow(CMD_LINK_FROM_LIST, 'a', true);
          AddRow(CMD_DESCRIBE_SENTRY, 'r', true);
          AddRow(CMD_DELETE_SENTRY, 'x');
          target = MenuTarget::OfSentry(sel.sentry);
        } else if (sel.watchedCase >= 0) {
          AddStatusRows();
          AddRow(CMD_LINK, 'a', true);
          AddRow(CMD_SORT, 's', true);
          AddRow(CMD_ASSESS_CASE, 'd');
          AddRow(CMD_JUMP, 'j', true);
          SetNode(sel.watched);
        } else {
          AddRow(CMD_NEW_SENTRY, 'n');
        }
        return -1;
      }
      if (sel.tab == 0) {
        if (sel.problem >= 0) {
          AddRow(CMD_NEW_PROBLEM, 'n');
          AddRow(CMD_SORT, 's', true);
          AddRow(CMD_ASSESS_PROBLEM, 'd');
          AddRow(CMD_HAND_PROBLEM);
          AddRow(CMD_DESCRIBE_PROBLEM, 'r', true);
          AddRow(CMD_DELETE_PROBLEM, 'x');
          target = MenuTarget::OfProblem(sel.problem);
          return kind == 2 ? CMD_SORT : kind == 4 ? CMD_HAND_PROBLEM : -1;
        }
        if (sel.element >= 0) {
          AddRow(CMD_LINK_FROM_LIST, 'a', true);
          AddRow(CMD_SORT, 's', true);
          AddRow(CMD_DESCRIBE_ELEMENT, 'r', true);
          target = MenuTarget::OfProblem(sel.shownProblem);
          return kind == 1 ? CMD_LINK_FROM_LIST : kind == 2 ? CMD_SORT : -1;
        }
        AddRow(CMD_NEW_PROBLEM, 'n');
      }
      return -1;
    }
    case BOARD_MANAGER: {
      managerTab = ShownBoardManagerTab();
      const int frame = g_currentFrame;
      if (managerTab == 0) {
        AddRow(CMD_NEW_BOARD, 'n');
        if (!BoardManagerBoardAt(&hit)) return -1;
        const int slot = hit.row;
        listSlot = slot;
        listRowTop = hit.rowTop;
        targetNode = {0, frame, slot, 0};
        g_menuContext.node = targetNode;
        if (!GetBoardRecord(frame, slot)) {
          AddRow(CMD_NEW_BOARD_HERE, 'n');
          return -1;
        }
        target = frame == 0 ? MenuTarget::OfBoard(slot) : MenuTarget{};
        AddRow(CMD_ASSESS_BOARD, -1, true);
        AddRow(CMD_HAND_BOARD);
        if (!IsShownBoard(frame, slot)) AddRow(CMD_BOARD_PREVIEW, 'e');
        AddRow(CMD_RENAME, 'r', true);
        if (LiveBoards(frame) > 1 && slot != 0)
          AddRow(CaseCountOf(frame, slot) > 0 ? CMD_DELETE_BOARD_WITH_CASES : CMD_DELETE_BOARD, 'x');
        return kind == 4 ? CMD_HAND_BOARD : -1;
      }
      if (managerTab == 1 || managerTab == 2) {
        if (!BoardManagerCaseAt(&hit)) {
          if (managerTab == 1) AddRow(CMD_NEW_NOTE, 'n');
          return -1;
        }
        listSlot = hit.row;
        listRowTop = hit.rowTop;
        const int board =
            managerTab == 1 ? ShownBoard() : BoardManagerPreviewedBoard();
        AddNodeRows();
        SetNode(NodeRef{0, frame, board, hit.row});
        if (managerTab == 1) {
          AddRow(CMD_RENAME, 'r', true);
          AddRow(CMD_DELETE_CASE, 'x');
          return DefaultOf(kNodeListDefaults, kind);
        }
        return kind == 1 ? CMD_LINK : -1;
      }
      *shown = false;
      return -1;
    }
    case SEARCH:
    case TIMELINE: {
      const bool found = r == SEARCH ? SearchHitAt(&hit)
                                     : TimelineEntryAt(&hit);
      if (!found) {
        *shown = false;
        return -1;
      }
      AddNodeRows();
      SetNode(hit.node);
      return DefaultOf(kNodeListDefaults, kind);
    }
    case REGION_TOP_BAR:
      if (x == kTopBarMenuX && y == kTopBarMenuY) {
        AddRow(CMD_CHECK_UPDATE);
        AddRow(CMD_ABOUT, 'a', true);
        return -1;
      }
      if (OverCollabButton(x, y)) {
        if (CollabServerRunning()) {
          *shown = false;
          return -1;
        }
        AddRow(CMD_START_COLLAB);
        return -1;
      }
      AddRow(CMD_WINDOW_SIZE);
      AddRow(CMD_LOCK, 'l', true);
      AddRow(CMD_CLOSE);
      return -1;
    case REGION_EMPTY_BOARD: {
      const bool hasPassword = g_workspaceHeader.viewLockPassword[0] != '\0';
      if (g_currentFrame == 0) {
        AddRow(CMD_NEW_NOTE, 'n');
        if (g_cutCase.timeKey != 0) AddRow(CMD_PASTE_NOTE);
        AddRow(CMD_COMPACT, 'q', true);
        AddRow(CMD_SPACED, 'w');
        AddRow(CMD_BY_STATUS, 'e');
        AddRow(hasPassword ? CMD_CHANGE_PASSWORD : CMD_SET_PASSWORD, -1, true);
      } else {
        AddRow(hasPassword ? CMD_CHANGE_PASSWORD : CMD_SET_PASSWORD, -1, true);
      }
      AddRow(CMD_LOCK, 'l');
      return -1;
    }
    case REGION_EXPLORER: {
      NodeRef node{};
      if (ExplorerSelectedCase(&node)) {
        AddNodeRows(false);
        SetNode(node);
        return DefaultOf(kSortOnly, kind);
      }
      AddRow(CMD_EXPORT_IMAGE);
      return -1;
    }
    default:
      *shown = false;
      return -1;
  }
}

int32_t CAutoMenu::FillCardRows(int32_t slot, int32_t x, int32_t y, int32_t kind) {
  CCaseView* view = slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
  if (g_currentFrame != 0 || !view || !view->record) return -1;  // an empty menu
  SetMenuLinkAnchor(view->body.linkAnchorX, view->body.linkAnchorY);
  SetNode(view->ref);
  const CaseRecord& rec = *view->record;
  const int32_t pin = rec.pinned ? CMD_UNPIN : CMD_PIN;
  const bool zoomOne = AtZoomOne();
  auto nodeHead = [&] {
    AddStatusRows();
    AddRow(CMD_LINK, 'a', true);
    AddRow(CMD_SORT, 's', true);
    AddRow(CMD_ASSESS_CASE, 'd');
    AddRow(CMD_HAND_CASE);
  };
  switch (view->Form()) {
    case FORM_TITLE:
      nodeHead();
      AddRow(pin, -1, true);
      if (zoomOne) AddRow(CMD_TO_NOTE);
      AddRow(CMD_RENAME, 'r', true);
      AddRow(CMD_CUT_NOTE);
      AddRow(CMD_DELETE_CASE, 'x');
      return DefaultOf(kCardDefaults, kind);
    case FORM_PHOTO:
      nodeHead();
      AddRow(pin, -1, true);
      if (zoomOne) {
        AddRow(CMD_HIDE_CONTENT);
        AddRow(CMD_TO_NOTE);
        AddRow(CMD_TO_MAP);
      }
      AddRow(CMD_COPY, 'y', true);
      AddRow(CMD_PREVIEW);
      AddRow(CMD_ZOOM_IN, -1, true);
      AddRow(CMD_ZOOM_OUT);
      AddRow(CMD_RENAME, 'r', true);
      return DefaultOf(kCardDefaults, kind);
    case FORM_MAP:
      AddStatusRows();
      AddRow(pin, -1, true);
      if (zoomOne) {
        AddRow(CMD_HIDE_CONTENT);
        AddRow(CMD_TO_NOTE);
        AddRow(CMD_TO_PHOTO);
      }
      AddRow(CMD_COPY, 'y', true);
      AddRow(CMD_PREVIEW);
      AddRow(CMD_ZOOM_IN, -1, true);
      AddRow(CMD_ZOOM_OUT);
      if (rec.lockedBottom == 0xFF) {
        AddRow(CMD_UNLOCK_BOTTOM);
      } else {
        AddRow(CMD_TO_BOTTOM);
        AddRow(CMD_LOCK_BOTTOM);
      }
      AddRow(CMD_RENAME, 'r', true);
      return DefaultOf(kCardDefaults, kind);
    default:
      break;
  }
  // Note form, by the page shown.
  if (rec.page == kPageProperties && view->selectedRow[0] >= 0) {
    // Rows 0..2 of the properties page, then everything below them.
    const int32_t row = view->selectedRow[0];
    AddPropertyRows(row == 0   ? CaseProperty::kType
                    : row == 1 ? CaseProperty::kImportance
                    : row == 2 ? CaseProperty::kDifficulty
                               : CaseProperty::kCognition);
    return -1;
  }
  if (rec.page == kPageLinks && view->selectedRow[1] >= 0) {
    const int line = view->selectedRow[1];
    if (line >= view->links.count) return -1;
    AddStatusRows();
    AddRow(CMD_LOOSE, -1, true);
    AddRow(CMD_CLOSE_LINK);
    AddRow(CMD_LINK, 'a', true);
    AddRow(CMD_SORT, 's', true);
    AddRow(CMD_ASSESS_CASE, 'd');
    AddRow(CMD_HAND_CASE);
    AddRow(CMD_JUMP, 'j', true);
    sourceNode = view->ref;
    source = MenuTarget::OfCase(view->ref);
    SetNode(view->links.targets[line]);
    linkLine = line;
    SetMenuLinkAnchor(view->pageAreaLeft + view->pageWidth / 2,
              view->pageAreaTop + 30 * line + 21);
    return DefaultOf(kCardDefaults, kind);
  }
  if (rec.page == kPageValues) {
    if (view->selectedRow[2] >= 0) {
      valueLine = view->selectedRow[2];
      AddRow(CMD_EDIT_VALUE, 'm');
      AddRow(CMD_EDIT_STACKED, 'k');
      AddRow(CMD_CLEAR_VALUE, 'c');
      AddRow(CMD_SYNC_LINKED, -1, true);
      AddRow(CMD_SYNC_BOARD);
      AddRow(CMD_ADD_VALUE, 'n', true);
      AddRow(CMD_RENAME_VALUE, 'r', true);
      AddRow(CMD_DELETE_VALUE, 'x');
      return DefaultOf(kCardDefaults, kind);
    }
    const bool inPage = view->pageAreaLeft <= x && x < view->pageAreaLeft + view->pageWidth - 10 &&
                        view->pageAreaTop <= y && y < view->pageAreaTop + view->pageHeight;
    if (inPage) {
      AddRow(CMD_ADD_VALUE, 'n');
      AddRow(CMD_SYNC_LINKED, -1, true);
      AddRow(CMD_SYNC_BOARD);
      return -1;
    }
  }
  const bool bodyPage = rec.page == kPageBody;
  if (bodyPage && HitImageLine(*view, x, y) >= 0) {
    AddRow(CMD_PREVIEW);
    AddRow(CMD_COPY, 'y', true);
    AddRow(CMD_COPY_LINK);
    if (zoomOne) {
      AddRow(CMD_TO_PHOTO, -1, true);
      AddRow(CMD_TO_MAP);
    }
    return -1;
  }
  if (bodyPage && HitLinkLine(*view, x, y) >= 0) {
    AddRow(CMD_PREVIEW);
    AddRow(CMD_COPY_LINK, -1, true);
    return -1;
  }
  if (bodyPage && BodySelectionShown(*view)) {
    AddRow(CMD_COPY, 'y');
    AddRow(CMD_CUT, 't');
    return -1;
  }
  nodeHead();
  AddRow(CMD_ADD_VALUE, 'n', true);
  AddRow(CMD_SYNC_LINKED, -1, true);
  AddRow(CMD_SYNC_BOARD);
  if (bodyPage) {
    switch (PeekClipboardKind()) {
      case kClipboardKindText: AddRow(CMD_PASTE, 'p', true); break;
      case kClipboardKindImage: AddRow(CMD_PASTE_IMAGE, -1, true); break;
      case kClipboardKindFiles: AddRow(CMD_PASTE_FILES, -1, true); break;
      default: break;
    }
  }
  AddRow(pin, -1, true);
  AddRow(CMD_HIDE_CONTENT);
  AddRow(CMD_RENAME, 'r', true);
  AddRow(CMD_CUT_NOTE);
  AddRow(CMD_DELETE_CASE, 'x');
  return DefaultOf(kNoteDefaults, kind);
}
