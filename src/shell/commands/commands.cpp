// CAutoMenu::Execute: one command for the menu that was last built. This
// file holds the dispatch, the board commands and the window and program
// commands; commands_cases.cpp the card, status, attribute and value
// commands; commands_lists.cpp problems, sentries, links, assessments and
// the assistant.
#include <string>
#include <vector>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_links.h"
#include "board/cases/case_move.h"
#include "board/cases/case_slots.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/timeline_panel.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_switch.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/hosting.h"
#include "platform/gbk.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/update_notice.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands_internal.h"
#include "shell/commands/export_image_dialog.h"
#include "shell/commands/menu_context.h"
#include "shell/entry/frame_loop.h"
#include "shell/view/arrange_cards.h"
#include "shell/view/main_view.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/service_config.h"
#include "storage/timeline.h"

// ---- shared steps ----

int32_t TodayNumber() {
  ObjectKey now{};
  MakeObjectKey(kKindDateStamp, &now);
  return now.year * 10000 + now.month * 100 + now.day;
}

void OpenBox(int32_t type, int32_t index, int32_t argument) {
  g_newBoxType = type;
  OpenNewBox(type, index, argument);
}

void OpenRename(int32_t region, int32_t kind, int32_t x, int32_t y, int32_t index) {
  if (g_newBoxType.load() != -1) return;  // the rename box opens only while NEWBOX is closed
  g_renameBoxOpen = 1;
  OpenRenameBox(region, kind, x, y, index);
}

namespace {

bool LiveBoard(int frame, int board) {
  if (frame < 0 || frame >= kFrameSlots || board < 0 || board >= kBoardSlots) return false;
  const FrameHeader& header = g_frameTable[frame].header;
  return static_cast<uint32_t>(board) < header.boardCount &&
         header.boardKeys[board].kind != kKindDeletedBoard && GetBoardRecord(frame, board) != nullptr;
}

void CloseProblemAssessmentOnBoard(InputState& input, int32_t board) {
  CAssessmentWindow* w = g_problemAssessment;
  if (!w || !w->open || w->kind != 2 || w->index != board) return;
  ClosePanel(PROBLEM_ASSESSMENT);
  RestoreFocus(input);
}

void QueueBoardDeleted(int32_t board) {
  if (auto event = NewBoardEvent(DELETE_BOARD, 0, board)) {
    GbkCopyToField(event->text, sizeof event->text, "删除白板");
    event->value = board;
    QueueChangeEvent(std::move(event));
  }
}

// Deletes a board of frame 0 the way the board manager shows it; true when
// it is gone.
bool DeleteManagerBoard(int32_t board) {
  DeleteFrameBoard(board);
  return !LiveBoard(0, board);
}

void DeleteBoardWithoutCases(InputState& input, const CAutoMenu& menu) {
  // The board manager's rows belong to frame 0 only while it is current.
  if (menu.region != BOARD_MANAGER || g_currentFrame != 0) return;
  const int32_t s = menu.listSlot;
  if (!LiveBoard(0, s)) return;
  CloseProblemAssessmentOnBoard(input, s);
  if (DeleteManagerBoard(s)) QueueBoardDeleted(s);
  RedrawBoardList();
}

// For the cases of a board deleted whole; a case deleted on its own leaves
// the lists in the deletion itself.
void ForgetCaseEverywhere(const ObjectKey& key, const NodeRef& ref) {
  RemoveCaseFromAllElements(key, ref);
  RemoveCaseFromAllSentries(key, ref);
}

// The case keys a board lists, in slot order.
std::vector<ObjectKey> CaseKeysOf(int32_t frame, int32_t board) {
  CriticalSectionGuard guard(g_caseStoreLock);
  const BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return {};
  return {record->caseKeys, record->caseKeys + BoardCaseCount(*record)};
}

// A board the deletion could not take off keeps its place, empty: its
// cases, whose timeline entries say deleted already, leave it one by one,
// the last first, so that the timeline and the boards still agree.
void EmptyBoardThatStays(int32_t frame, int32_t board, int32_t count) {
  for (int32_t i = count - 1; i >= 0; --i) {
    if (IsShownBoard(frame, board)) DeleteShownCase(i, frame, board);
    else DeleteCase(NodeRef{kNodeCase, frame, board, i});
  }
}

// The board goes with every case on it. The cases stay on the board's file,
// which is left as it was: their timeline entries are marked deleted before
// the frame's header drops the board, so that whatever stands on the disk
// says the board went with its cases (a frame header rebuilt at an open
// keeps out a board whose listed cases the timeline all marks deleted).
// Links into the board from elsewhere are undone. Peers hear each case
// deleted, the last first, then the board, shown here or not: the board's
// deletion alone reads as one without its cases, whose timeline entries a
// peer would keep live.
void DeleteBoardWithCases(const CAutoMenu& menu) {
  if (menu.region != BOARD_MANAGER || g_currentFrame != 0) return;
  const int32_t s = menu.targetNode.board;
  const int32_t frame = 0;
  const BoardRecord* board = GetBoardRecord(frame, s);
  if (!board || !LiveBoard(frame, s)) return;
  const bool shown = IsShownBoard(frame, s);
  if (shown && (g_boardLoadProgress.load() < 100.0f || board->caseCount == 0)) {
    RedrawBoardList();
    return;
  }
  const std::vector<ObjectKey> keys = CaseKeysOf(frame, s);
  const int32_t n = static_cast<int32_t>(keys.size());
  for (int32_t i = n - 1; i >= 0; --i) {
    const NodeRef ref{kNodeCase, frame, s, i};
    // A case whose record could not be loaded is marked and heard deleted
    // too, by the key the board's file lists: a peer that holds it must
    // not keep it live. Its links are not known here to undo.
    ObjectKey key = keys[static_cast<size_t>(i)];
    bool loaded = false;
    {
      CriticalSectionGuard guard(g_caseStoreLock);
      MarkTimelineKeyDeleted(&key);
      if (const CaseRecord* r = GetCaseRecord(ref)) {
        key = r->ownKey;
        loaded = true;
      }
    }
    ForgetCaseEverywhere(key, ref);
    if (loaded) UnlinkAllFrom(ref);
    ForgetCutCase(key);
    if (auto event = NewCaseEvent(DELETE_CASE, ref, key)) {
      event->value = i;
      QueueChangeEvent(std::move(event));
    }
    if (shown) BoardManagerDrawStatusBar(s);
  }
  const bool deleted = shown ? DeleteManagerBoard(s) : DeleteBoard(NodeRef{0, frame, s, 0}) == kBoardOk;
  if (deleted) QueueBoardDeleted(s);
  else EmptyBoardThatStays(frame, s, n);
  // The board lists no case now: its cases' months are bound without them.
  for (const ObjectKey& key : keys) RebindTimelineMonth(key);
  if (g_caseViewCount > 0) TimelineRebuildAround(ShownCaseRef(g_caseViewOrder[0]));
  else TimelineRefresh();
  if (!shown) BoardManagerDrawStatusBar(s);
  RedrawBoardList();
}

void ChooseAndExportExplorerImage() {
  std::string path = "*.jpg";
  if (ChooseExportImageFile(g_mainWindow, &path)) ExportExplorerImage(path);
}

}  // namespace

bool ExecuteBoardCommand(InputState& input, CAutoMenu& menu, int32_t command) {
  switch (command) {
    case CMD_NEW_BOARD:
      OpenBox(BOX_NEW_BOARD, -1, -1);
      return true;
    case CMD_NEW_BOARD_HERE:
      OpenBox(BOX_NEW_BOARD, menu.listSlot, -1);
      return true;
    case CMD_DELETE_BOARD:
      DeleteBoardWithoutCases(input, menu);
      return true;
    case CMD_DELETE_BOARD_WITH_CASES:
      DeleteBoardWithCases(menu);
      return true;
    case CMD_RENAME:
      if (menu.region == BOARD_MANAGER) OpenRename(menu.region, RENAME, menu.left, menu.top, -1);
      else OpenRename(menu.region, RENAME, 0, 0, -1);
      return true;
    case CMD_BOARD_PREVIEW:
      if (g_currentFrame == 0 && menu.listSlot >= 0) PreviewBoard(menu.listSlot);
      return true;
    case CMD_JUMP:
      SwitchBoard(input, menu.targetNode);
      return true;
    case CMD_ASSESS_BOARD:
      if (menu.region == BOARD_MANAGER && menu.listSlot >= 0)
        OpenProblemAssessmentFromCommand(input, 2, menu.listSlot);
      return true;
    // ---- window, view and program ----
    case CMD_LOCK:
      if (input.viewLocked == 0) {
        input.viewLocked = 1;
        OpenBox(BOX_UNLOCK, -1, -1);
      }
      return true;
    case CMD_SET_PASSWORD:
      OpenBox(BOX_SET_PASSWORD, -1, -1);
      return true;
    case CMD_CHANGE_PASSWORD:
      OpenBox(BOX_CHANGE_PASSWORD, -1, -1);
      return true;
    case CMD_WINDOW_SIZE:
      OpenBox(BOX_WINDOW_SIZE, -1, -1);
      return true;
    case CMD_CLOSE:
      g_appState = QUIT;
      return true;
    case CMD_EXPORT_IMAGE:
      ChooseAndExportExplorerImage();
      return true;
    case CMD_START_COLLAB:
      // Without a user name the identity box asks for one and starts the
      // server on its confirm.
      if (g_serviceConfig.userName[0] == '\0') OpenBox(BOX_IDENTITY, -1, -1);
      else if (StartHosting() == kServerStarted) SetCollabIndicator(1);
      return true;
    case CMD_COMPACT:
    case CMD_SPACED:
    case CMD_BY_STATUS:
      ArrangeCardsByKey(command - CMD_COMPACT);
      return true;
    case CMD_ABOUT:
      ToggleAboutPanel(input);
      return true;
    case CMD_CHECK_UPDATE:
      ToggleUpdateNotice(input);
      return true;
    default:
      return false;
  }
}

void CAutoMenu::Execute(InputState& input, int32_t command) {
  if (command < 0 || command >= kCommandCount) return;
  // A peer's change applied since the menu was built may have put another
  // object where the menu's was: then nothing is written.
  if (!target.StillThere() || !source.StillThere()) {
    Close(input);
    return;
  }
  if (ExecuteBoardCommand(input, *this, command)) return;
  if (ExecuteCaseCommand(input, *this, command)) return;
  ExecuteListCommand(input, *this, command);
}

void RunPanelCommand(InputState& input, int32_t region, int32_t command) {
  if (!g_autoMenu) return;
  CAutoMenu& menu = *g_autoMenu;
  // The panel's own button, not a menu: what the last menu was built on
  // does not matter, the row under the mouse does.
  menu.region = region;
  menu.target = {};
  menu.source = {};
  menu.listSlot = -1;
  ListHit hit;
  if (region == BOARD_MANAGER && BoardManagerBoardAt(&hit)) {
    menu.listSlot = hit.row;
    menu.targetNode = NodeRef{0, g_currentFrame, hit.row, 0};
  }
  menu.Execute(input, command);
}
