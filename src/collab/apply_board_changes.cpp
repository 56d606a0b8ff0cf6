// A peer's cases and boards made, deleted, renamed and moved, its links,
// pictures and zoom steps.
#include <cstring>

#include "analysis/assessment_window.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_move.h"
#include "board/cases/link_drag.h"
#include "board/cases/received_new_case.h"
#include "board/panels/board_manager.h"
#include "board/state/board_views.h"
#include "board/state/shown_board.h"
#include "collab/apply_calls.h"
#include "collab/apply_steps.h"
#include "storage/frame_board.h"
#include "storage/store_file.h"
#include "storage/timeline.h"

namespace {

// A frame the workspace lists, with its header open for update.
bool FrameListed(int32_t frame) {
  return frame >= 0 && frame < kFrameNames &&
         static_cast<uint32_t>(frame) < g_frameRoot.image.frameCount &&
         g_frameRoot.headerStreams[frame] != nullptr;
}

bool LiveBoard(int32_t frame, int32_t board) {
  if (!FrameListed(frame) || board < 0 || board >= kBoardSlots) return false;
  const FrameHeader& header = g_frameTable[frame].header;
  return static_cast<uint32_t>(board) < header.boardCount &&
         header.boardKeys[board].kind != kKindDeletedBoard && GetBoardRecord(frame, board);
}

ApplyResult BoardMade(const ChangeEvent& event) {
  const int32_t frame = event.where.frame;
  const int32_t slot = event.where.board;
  if (!FieldEnds(event.name, sizeof event.name) || event.key.kind != kKindBoard ||
      !KeyDateInRange(event.key) || !FrameListed(frame) || slot < 0)
    return kApplyDropped;
  const FrameHeader& header = g_frameTable[frame].header;
  const int32_t count = static_cast<int32_t>(CapAt<uint32_t>(header.boardCount, kBoardSlots));
  // The sender made it in a deleted slot or appended it. A given slot
  // leaves the frame's count as it is, so an appended board is made by
  // appending here too, which lands on the same slot only when no slot
  // before it is free; anything else would overwrite a live board or make
  // one the frame does not list.
  int32_t asked = -1;
  if (slot < count) {
    if (header.boardKeys[slot].kind != kKindDeletedBoard) return kApplyDropped;
    asked = slot;
  } else if (slot == count) {
    for (int32_t b = 0; b < count; ++b)
      if (header.boardKeys[b].kind == kKindDeletedBoard) return kApplyDropped;
  } else {
    return kApplyDropped;
  }
  ObjectKey key = event.key;
  const RefResult<BoardResult> made = CreateBoard(event.name, &key, asked, frame);
  return made.status == kBoardOk ? kApplyDone : kApplyDropped;
}

ApplyResult BoardDeleted(const ChangeEvent& event) {
  const int32_t frame = event.where.frame;
  const int32_t board = event.where.board;
  if (event.where.kind != kNodeCase || event.value != board || !LiveBoard(frame, board))
    return kApplyDropped;
  // The board assessment looks at boards of the first frame.
  if (g_problemAssessment && g_problemAssessment->open && g_problemAssessment->kind == 2 &&
      frame == 0 && g_problemAssessment->index == board)
    g_problemAssessment->CloseOutsideInput();
  if (frame == g_currentFrame) {
    DeleteFrameBoard(board);
    return kApplyDone;
  }
  if (DeleteBoard(NodeRef{kNodeCase, frame, board, 0}) != kBoardOk) return kApplyDone;
  // A frame that is not shown remembers which board it shows next: not
  // this one any more.
  if (frame < kShownFrames && g_boardOfFrame[frame] == board) {
    g_boardOfFrame[frame] = 0;
    for (int32_t b = 0; b < kBoardSlots; ++b) {
      if (LiveBoard(frame, b)) {
        g_boardOfFrame[frame] = b;
        break;
      }
    }
  }
  return kApplyDone;
}

ApplyResult BoardRenamed(const ChangeEvent& event) {
  if (event.where.kind != kNodeCase || !FieldEnds(event.name, sizeof event.name) ||
      !LiveBoard(event.where.frame, event.where.board))
    return kApplyDropped;
  RenameBoard(event.name, NodeRef{kNodeCase, event.where.frame, event.where.board, 0});
  return kApplyDone;
}

// The picture is written under its own key's name, never over a file that
// exists: a peer adds pictures, it does not replace them.
ApplyResult SendImage(const IncomingChange& change) {
  const ObjectKey& key = change.event.key;
  if (key.kind != kKindCaseImage || !KeyDateInRange(key) || change.data.empty())
    return kApplyDropped;
  MakeObjectDirs(key);
  std::string path;
  if (ObjectKeyToPath(kKindCaseImage, &path, &key, 0) != kPathBuilt) return kApplyDropped;
  // Queued, not waited for: the cards that show it read it through the
  // store, which hands them the queued bytes, and the case that names it
  // comes later in the same queue, so the picture is on the disk first.
  if (CreateFileWith(path, change.data.data(), change.data.size(), true) != CreateResult::kCreated)
    return kApplyDropped;
  AddTimelineKeyKeepSerial(&key);
  return kApplyDone;
}

// The link record as the link operation defines it. A peer that does not
// mark its events may leave anything in the bytes the record does not use,
// where copies of this program carry the new link's id and marker flag:
// those read as none.
LinkDragRecord ReceivedLinkRecord(const ChangeEvent& event) {
  static_assert(sizeof(LinkDragRecord) == sizeof(event.link));
  LinkDragRecord received;
  std::memcpy(&received, event.link, sizeof received);
  if (!ChangeEventOrdered(event)) {
    received.linkId = 0;
    received.anchoredAtMarker = 0;
    std::memset(received.unused53, 0, sizeof received.unused53);
    std::memset(received.unused100, 0, sizeof received.unused100);
    std::memset(received.unused148, 0, sizeof received.unused148);
  }
  return received;
}

ApplyResult MoveCase(const ChangeEvent& event) {
  CaseMoveRecord move;
  static_assert(sizeof move == kChangeMoveSize);
  std::memcpy(&move, event.move, sizeof move);
  return MoveCaseFromPeer(move, event.x, event.y) == kMoveOk ? kApplyDone : kApplyDropped;
}

}  // namespace

ApplyResult ApplyNewCase(const IncomingChange& change) {
  const ChangeEvent& event = change.event;
  if (change.data.size() != static_cast<size_t>(kChangeCaseDataSize) ||
      !KeyDateInRange(event.key) || !LiveBoard(event.where.frame, event.where.board))
    return kApplyDropped;
  if (AddReceivedCase(event.key, change.data.data(), event.where) != kLifecycleOk)
    return kApplyDropped;
  DrawBoardManagerStatusBar(event.where.frame, event.where.board);
  return kApplyDone;
}

ApplyResult ApplyDeleteCase(const NodeRef& ref) {
  // The deletion itself takes the case out of the elements and sentries.
  // A case assessment rooted at the case closes with it.
  if (g_caseAssessment && g_caseAssessment->open && g_caseAssessment->root.frame == ref.frame &&
      g_caseAssessment->root.board == ref.board && g_caseAssessment->root.slot == ref.slot)
    g_caseAssessment->CloseOutsideInput();
  if (IsShownBoard(ref.frame, ref.board)) {
    DeleteShownCase(ref.slot, ref.frame, ref.board);
    LayoutBoardManagerCasesTab();
  } else {
    DeleteCase(ref);
  }
  RefreshAssessments(ref);
  DrawBoardManagerStatusBar(ref.frame, ref.board);
  return kApplyDone;
}

ApplyResult ApplyBoardChange(const IncomingChange& change) {
  const ChangeEvent& event = change.event;
  switch (event.code) {
    case NEW_BOARD: return BoardMade(event);
    case DELETE_BOARD: return BoardDeleted(event);
    case RENAME_BOARD: return BoardRenamed(event);
    case ADD_LINK:
      CompleteLinkOperation(ReceivedLinkRecord(event));
      return kApplyDone;
    case SEND_IMAGE: return SendImage(change);
    case MOVE_CASE: return MoveCase(event);
    case ZOOM_BOARD:
      StartZoomStep(event.where.kind);
      return kApplyDone;
    default: return kApplyDropped;
  }
}
