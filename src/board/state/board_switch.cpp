// The board switch: the board-load thread within a frame, the synchronous
// switch to another frame, and SwitchBoard that chooses between them.
#include "board/state/board_switch.h"

#include "board/cards/case_view_tables.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_views.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/threads.h"
#include "storage/capacities.h"

namespace {

// The shown half of a board load, on the main thread: the board's origin
// and count, the board index, then the progress that lets the frame loop
// create its cards (or the finish of an empty board).
void ShowLoadedBoard(int32_t frame, int32_t board, bool refreshTimeline) {
  const NodeRef ref{0, frame, board, 0};
  ShowBoardRecord(ref);
  g_boardOfFrame[frame] = board;
  if (g_caseViewCount == 0) {
    SetBoardLoadProgress(100);
    if (refreshTimeline) TimelineRefresh();
    RestoreFocusAfterLoad();
  } else {
    g_cardLoadStep = 49.0f / static_cast<float>(g_caseViewCount);
    SetBoardLoadProgress(50);
  }
}

}  // namespace

void LoadShownBoardRecords(int32_t frame, int32_t board, bool refreshTimeline, bool onWorker) {
  g_loadingBoardRef = NodeRef{0, frame, board, 0};
  ReadBoardRecords(g_loadingBoardRef);
  // The shown board's origin, count and index are read by the main thread
  // while a board loads (drawing, hover): a worker hands them over as a
  // task of the next frame, and input waits for it.
  if (onWorker) PostMainThreadTask([=] { ShowLoadedBoard(frame, board, refreshTimeline); });
  else ShowLoadedBoard(frame, board, refreshTimeline);
}

int32_t BoardLoadThread(int32_t board) {
  const int32_t frame = g_currentFrame;
  SetBoardLoadProgress(5);
  g_loadingBoardRef = NodeRef{0, frame, g_boardOfFrame[frame], 0};
  UnloadBoardViews(0, frame, g_boardOfFrame[frame]);
  SetBoardLoadProgress(25);
  LoadShownBoardRecords(frame, board, true, /*onWorker=*/true);
  return 0;
}

void StartBoardLoadThread(int32_t board) {
  StartDetachedThread([board] { BoardLoadThread(board); });
}

int32_t SwitchFrameSync(int32_t frame) {
  SetBoardLoadProgress(5);
  const int32_t current = g_currentFrame;
  g_loadingBoardRef = NodeRef{0, current, g_boardOfFrame[current], 0};
  UnloadBoardViews(0, current, g_boardOfFrame[current]);
  g_currentFrame = frame;
  SetBoardLoadProgress(25);
  LoadShownBoardRecords(frame, g_boardOfFrame[frame], false);
  return 0;
}

void SwitchBoard(InputState& input, const NodeRef& ref) {
  if (ref.frame < 0 || ref.frame >= kShownFrames || ref.board < 0 || ref.board >= kBoardSlots) return;
  // One switch at a time: a switch asked for while a board loads is
  // dropped whole. Its jump would otherwise stay armed and, when the load
  // ends, centre and raise the card at its slot on the board then shown.
  if (g_boardLoadProgress != 100.0f) return;
  // The jump centres and raises the case once its board has fully loaded.
  g_caseJump.pending = 1;
  g_caseJump.state = 1;
  g_caseJump.boardStepCount = 1;
  g_caseJump.target = ref;
  CloseExplorerIfOpen(input);
  // Within the frame the board loads on its own thread; the board already
  // shown needs only the jump.
  if (ref.frame == g_currentFrame) {
    if (ref.board == ShownBoard()) return;
    SetBoardLoadProgress(0);
    StartBoardLoadThread(ref.board);
    return;
  }
  // Another frame is switched synchronously, onto the board asked for.
  g_boardOfFrame[ref.frame] = ref.board;
  SetBoardLoadProgress(0);
  SwitchFrameSync(ref.frame);
}
