#include "shell/view/main_view_board.h"

#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_views.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "shell/view/main_view.h"
#include "storage/capacities.h"
#include "storage/frame_board.h"
#include "storage/workspace_header.h"

namespace {

// The board index the header names is used only when it is a live, loaded
// board of frame 0; anything else (a deleted slot, a damaged header, a board
// of another frame stored by an older exit) shows board 0.
int32_t ValidFrame0Board(int32_t board) {
  if (board < 0 || board >= kBoardSlots) return 0;
  if (board >= static_cast<int32_t>(g_frameTable[0].header.boardCount)) return 0;
  if (g_frameTable[0].header.boardKeys[board].kind == kKindDeletedBoard) return 0;
  return GetBoardRecord(0, board) ? board : 0;
}

}  // namespace

void ResetCurrentBoard() {
  for (int32_t& board : g_boardOfFrame) board = 0;
  g_boardOfFrame[0] = ValidFrame0Board(g_workspaceHeader.exitBoard);
  g_currentFrame = 0;
}

void LoadShownBoard(CMainView& view) {
  // The load's own focus restore goes through the hook to the published
  // view; this view is not published yet, so it takes the focus here.
  if (LoadBoardViews(1, NodeRef{0, 0, g_boardOfFrame[0], 0}) == kBoardViewsLoaded) RefocusFront(view.input);
  view.PanBoard(0, 0);
}

void SaveBoardStateToHeader() {
  // Start-up restores this index as frame 0's board, so frame 0's board is
  // stored whatever frame is shown.
  EditWorkspaceHeader([](WorkspaceHeader& h) {
    h.exitBoard = g_boardOfFrame[0];
    h.exitFrame = 0;
    h.exitMark32 = 4;
    h.exitMark36 = 1;
    h.exitMark28 = 0;
  });
  SaveWorkspaceHeader();
  UnloadBoardViews(0, g_currentFrame, ShownBoard());
}

void RebuildCardFrames() {
  for (int i = g_caseViewCount - 1; i >= 0; --i) {
    if (i >= kCaseViewOrderSize) continue;
    const int32_t slot = g_caseViewOrder[i];
    if (slot < 0 || slot >= kCaseSlots || !g_caseViews[slot]) continue;
    g_caseViews[slot]->RebuildFrame();
    g_caseViews[slot]->RenderPage(0);
  }
}

