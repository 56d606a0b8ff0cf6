/*
 * Takes a peer's new card on the board it names. Under g_caseStoreLock it learns whether a card
 * with this key already stands, whether the card continues a case here (CaseContinuedBy), and
 * whether the board is at kPeerCaseLimit. With the lock released, it either adds the card through
 * AddCaseFromPeer or, for a continuation that finds the board full, holds the event's bytes with
 * the case it continues. User notices are built here and shown through PostMainThreadTask.
 */
#include "board/cases/received_new_case.h"

#include <string>
#include <vector>

#include "board/cases/case_slots.h"
#include "board/cases/content_versions.h"
#include "board/cases/content_overflow.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/received_case.h"
#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "collab/change_event.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"

namespace {

// The lambda captures the finished text by value, so the notice outlives this call and is shown
// from the main thread's task queue.
void TellHeld(std::string_view owner, std::string_view title) {
  const std::string text = "协作者合并卡片「" + std::string(owner) +
                           "」后超出一张卡片能容纳的大小，把后面的内容移到了新卡片「" + std::string(title) +
                           "」，但这块白板已满，放不下它：卡片保留了这台电脑上的全部内容，暂不并入协作者的修改；"
                           "白板上腾出位置后会自动放入新卡片并并入（程序关闭后再打开工作区也会继续等待）。";
  PostMainThreadTask([text] { ShowUserNotice(text.c_str()); });
}

// The copies now differ by a card: the user hears it, and where to make
// room to take such cards.
void TellRefusedForRoom(std::string_view title) {
  const std::string text = "协作者新建的卡片「" + std::string(title) +
                           "」没有放入这台电脑上的白板：这块白板已满。这张卡片只在协作者那边；"
                           "请在白板上腾出位置，之后协作者新建的卡片才能放入。";
  PostMainThreadTask([text] { ShowUserNotice(text.c_str()); });
}

}  // namespace

CaseLifecycleResult AddReceivedCase(const ObjectKey& key, const void* data, const NodeRef& where) {
  if (!data || where.kind != kNodeCase) return kLifecycleRefused;
  const auto* record = static_cast<const CaseRecord*>(data);
  // The body follows the record in the event's bytes, at offset kCaseRecordSize.
  const auto* body = reinterpret_cast<const CaseBody*>(static_cast<const char*>(data) + kCaseRecordSize);
  // A record that ReceivedCaseIsSound rejects goes straight to AddCaseFromPeer, with no
  // continuation check and no notice.
  if (!ReceivedCaseIsSound(*record)) return AddCaseFromPeer(key, data, where);
  const std::string_view title = FieldText(record->title, sizeof record->title);
  ContinuedCase continued;
  std::string owner;  // its title
  ObjectKey ownerKey{};
  bool full = false;
  bool stands = false;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    // A card this copy made by the same merge stands already.
    NodeRef standing = where;
    // When a card with this key already stands, no continuation is looked for.
    stands = FindCaseOnItsBoard(key, standing);
    if (!stands)
      continued = CaseContinuedBy(where.frame, where.board, key, *record, CaseBodyText(*body));
    if (continued.slot >= 0) {
      const CaseRecord* continues = GetCaseRecord(NodeRef{kNodeCase, where.frame, where.board, continued.slot});
      owner = FieldText(continues->title, sizeof continues->title);
      ownerKey = continues->ownKey;
    }
    const BoardRecord* board = GetBoardRecord(where.frame, where.board);
    // A missing board counts as not full.
    full = board && BoardCaseCount(*board) >= kPeerCaseLimit;
  }
  if (continued.slot < 0) {
    const CaseLifecycleResult result = AddCaseFromPeer(key, data, where);
    // A refusal is put down to room only when the board is full and no card with this key stood
    // already.
    if (result == kLifecycleRefused && full && !stands) TellRefusedForRoom(title);
    return result;
  }
  if (full) {
    const auto* bytes = static_cast<const char*>(data);
    const NodeRef at{kNodeCase, where.frame, where.board, continued.slot};
    // The whole event (kChangeCaseDataSize bytes) is kept. The user is told only when
    // HoldContinuation takes it, and the card is refused either way.
    if (HoldContinuation(ownerKey, at, key, continued.index,
                         std::vector<char>(bytes, bytes + kChangeCaseDataSize)))
      TellHeld(owner, title);
    return kLifecycleRefused;
  }
  const CaseLifecycleResult result = AddCaseFromPeer(key, data, where);
  // The continuation is told of only once it has landed.
  if (result == kLifecycleOk) TellContinuedIn(owner, title);
  return result;
}
