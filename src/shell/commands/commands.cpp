// CAutoMenu::Execute: one command for the menu that was last built. This
// file holds the dispatch, the board commands and the window and program
// commands; commands_cases.cpp the card, status, attribute and value
// commands; commands_lists.cpp problems, sentries, links, assessments and
// the assistant.
#include <string>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_links.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar_links.h"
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

void DeleteBoardWithCases(const CAutoMenu& menu) {
  if (menu.region != BOARD_MANAGER || g_currentFrame != 0) return;
  const int32_t s = menu.targetNode.board;
  const int32_t frame = 0;
  const BoardRecord* board = GetBoardRecord(frame, s);
  if (!board || !LiveBoard(frame, s)) return;
  const int32_t n = static_cast<int32_t>(board->caseCount);
  if (!IsShownBoard(frame, s)) {
    for (int32_t i = 0; i < n && i < kCaseSlots; ++i) {
      ObjectKey key{};
      {
        CriticalSectionGuard guard(g_caseStoreLock);
        const CaseRecord* r = GetCaseRecord(kNodeCase, frame, s, i);
        if (!r) continue;
        key = r->ownKey;
      }
      ForgetCaseEverywhere(key, NodeRef{kNodeCase, frame, s, i});
      UnlinkAllFrom(NodeRef{kNodeCase, frame, s, i});
    }
    if (DeleteBoard(NodeRef{0, frame, s, 0}) == kBoardOk) QueueBoardDeleted(s);
    BoardManagerDrawStatusBar(s);
  } else if (g_boardLoadProgress.load() >= 100.0f && n > 0) {
    for (int32_t i = n - 1; i >= 0; --i) {
      ObjectKey key{};
      {
        CriticalSectionGuard guard(g_caseStoreLock);
        const CaseRecord* r = GetCaseRecord(kNodeCase, frame, s, i);
        if (!r) continue;
        key = r->ownKey;
      }
      // The deletion itself takes the case out of every element and sentry.
      if (DeleteShownCase(i, frame, s) == kLifecycleRefused) continue;
      if (auto event = NewCaseEvent(DELETE_CASE, NodeRef{kNodeCase, frame, s, i}, key)) {
        event->value = i;
        QueueChangeEvent(std::move(event));
      }
      BoardManagerDrawStatusBar(s);
    }
    if (DeleteManagerBoard(s)) QueueBoardDeleted(s);
  }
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
