#include "board/cases/card_saves.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "board/cases/case_links.h"
#include "board/cases/case_slots.h"
#include "board/cases/content_order.h"
#include "board/cases/content_versions.h"
#include "board/cases/left_versions.h"
#include "board/cases/workspace_session.h"
#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/record_memory.h"
#include "storage/store_writer.h"

namespace {

constexpr size_t kNoticeTitleBytes = 40;

struct KeptCase {
  NodeRef ref;
  ObjectKey key;
  bool content;  // its card was dirty: the peers hear of it once it is saved
};

// A save handed to the store's writer, whose outcome the writer tells on its
// own thread, to be taken by the main thread (or an end) under
// g_caseStoreLock: the writer never takes that lock, as a thread holding it
// may wait for the writer. The outcome is kept from the save on, so that
// telling it needs no memory: one recorded only when told could be lost for
// lack of memory, and with it the mark that has the case saved again.
enum OutcomeState : int {
  kUnheard,  // the writer has not told it yet
  kLanded,
  kRefused,
  kSettled,  // taken, or the save never reached the writer whole: nothing to tell
};
struct Outcome {
  NodeRef ref;
  ObjectKey key;
  std::atomic<int> state{kUnheard};
};

}  // namespace

struct UnsavedCases {
  // Cases whose card was freed before they could be saved (g_caseStoreLock).
  std::vector<KeptCase> kept;
  // The saves whose outcome is still to be taken (g_outcomesLock).
  std::vector<std::shared_ptr<Outcome>> outcomes;
  // The cases whose last save failed (g_failingLock). A streak of failures
  // lasts while it is not empty: the user hears of the first failure only,
  // and of the next once every failed case has been saved (or is gone).
  std::vector<ObjectKey> failing;
};

namespace {

// Each taken inside g_caseStoreLock, never around it.
std::mutex g_outcomesLock;
std::mutex g_failingLock;

// The open workspace's (workspace_session.h).
UnsavedCases& Unsaved() { return *TheWorkspaceSession().unsaved; }
std::vector<KeptCase>& Kept() { return Unsaved().kept; }

// Adds or removes the case; true when a failure starts a streak.
bool NoteFailing(const ObjectKey& key, bool failed) {
  std::lock_guard guard(g_failingLock);
  std::vector<ObjectKey>& failing = Unsaved().failing;
  auto it = std::find_if(failing.begin(), failing.end(), [&](const ObjectKey& k) { return SameObjectKey(k, key); });
  if (!failed) {
    if (it != failing.end()) failing.erase(it);
    return false;
  }
  if (it != failing.end()) return false;
  failing.push_back(key);
  return failing.size() == 1;
}

// Where the kept case is now: its slot may have moved within its board, or
// the case may be gone (then false).
bool FindKeptCase(KeptCase& kept) { return FindCaseOnItsBoard(kept.key, kept.ref); }

// A case's content has reached its files: the peers get it too. Every save
// of a dirty card comes through here, so none of them can forget it. A
// change of other fields alone goes as the same event, which says (to
// copies of this program) that the body is not part of it; a peer that
// reads only what the code lists takes it as a version like any other.
void QueueCaseContent(const NodeRef& ref, const CaseRecord& record, uint64_t parent, bool recordOnly) {
  if (auto event = NewCaseEvent(CASE_CONTENT, ref, record.ownKey)) {
    SetChangeEventName(event.get(), FieldText(record.title, sizeof record.title));
    SetContentEventVersion(*event, parent, recordOnly);
    QueueChangeEvent(std::move(event));
  }
}

// The version a new one is made from, as its files hold it until the new
// one is saved: noted the first time, so that a peer's version made from
// it too merges against it (a case loaded or joined has no other record of
// it).
void NoteVersionBeforeSave(const NodeRef& ref, const CaseRecord& record) {
  if (ContentVersionNoted(record.ownKey, record.contentStamp)) return;
  if (const auto stored = StoredCaseBody(record, g_caseGrid.Body(ref.frame, ref.board, ref.slot)))
    NoteContentVersion(record.ownKey, record.contentStamp, 0, *stored, true);
}

// A version made here is had here: a peer's version made from it merges
// against it.
void NoteSavedVersion(const NodeRef& ref, const CaseRecord& record, uint64_t parent) {
  if (const CaseBody* body = g_caseGrid.Body(ref.frame, ref.board, ref.slot))
    NoteContentVersion(record.ownKey, record.contentStamp, parent, CaseBodyText(*body), true, true);
}

// SaveCaseRecord with its outcome heard: a failure the writer meets keeps
// the case as a failure here would. A save whose outcome finds no memory to
// be kept is not made: it fails as a refused one, and the case stays
// marked for saving.
CaseResult SaveAndHear(int mode, const NodeRef& ref) {
  const CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return kCaseBadRef;
  std::shared_ptr<Outcome> outcome;
  std::function<void(bool)> done;
  try {
    outcome = std::make_shared<Outcome>();
    outcome->ref = ref;
    outcome->key = record->ownKey;
    done = [outcome](bool landed) {
      outcome->state.store(landed ? kLanded : kRefused);
      // Should no task find memory, the next autosave pass or end takes it.
      PostMainThreadTask([] { SettleCardSaveOutcomes(); });
    };
    std::lock_guard guard(g_outcomesLock);
    Unsaved().outcomes.push_back(outcome);
  } catch (const std::bad_alloc&) {
    return kCaseRecordNotWritten;
  }
  const CaseResult result = SaveCaseRecord(mode, ref, std::move(done));
  // A save refused here is never told by the writer: the result says it.
  if (result != kCaseOk) outcome->state.store(kSettled);
  return result;
}

}  // namespace

void TellLostStoreWrite(const char*) {
  PostMainThreadTask([] {
    ShowUserNotice("保存失败：工作区的文件无法写入磁盘（磁盘已满或只读），最近的修改可能未保存。");
  });
}

int SettleCardSaveOutcomes() {
  CriticalSectionGuard guard(g_caseStoreLock);
  std::lock_guard outcomesGuard(g_outcomesLock);
  int failed = 0;
  // In the order the saves were made: a later save's outcome follows an
  // earlier one's of the same case.
  for (const std::shared_ptr<Outcome>& outcome : Unsaved().outcomes) {
    const int state = outcome->state.load();
    if (state == kUnheard || state == kSettled) continue;
    outcome->state.store(kSettled);  // the writer tells each save once
    const bool landed = state == kLanded;
    KeptCase found{outcome->ref, outcome->key, false};
    if (!FindKeptCase(found)) {
      NoteFailing(outcome->key, false);  // gone: nothing left to save
      continue;
    }
    CaseRecord* record = g_caseGrid.Record(found.ref.frame, found.ref.board, found.ref.slot);
    ReportCaseSave(landed ? kCaseOk : kCaseRecordNotWritten, record);
    if (landed) continue;
    ++failed;
    // Saved again with the next autosave, or from the kept list. The peers
    // have heard of the content already.
    if (CCaseView* card = ShownCardOf(found.ref); card && card->record == record)
      card->body.dirty |= kBodyDirtyRecord;
    else
      KeepUnsavedCaseWithLockHeld(found.ref, false);
  }
  std::erase_if(Unsaved().outcomes, [](const std::shared_ptr<Outcome>& outcome) {
    return outcome->state.load() == kSettled;
  });
  return failed;
}

int SettleCardSaves() {
  FinishStoreWrites();
  return SettleCardSaveOutcomes();
}

std::string CaseSaveFailureText(CaseResult result, const CaseRecord* record) {
  std::string text = "保存失败：";
  if (record) {
    const std::string_view title = FieldText(record->title, sizeof record->title);
    const size_t cut = GbkCutLength(title, kNoticeTitleBytes);
    text += "「";
    text.append(title.substr(0, cut));
    if (cut < title.size()) text += "…";
    text += "」";
  }
  switch (result) {
    case kCaseRecordNotWritten: text += "的卡片文件无法写入（磁盘已满或只读）。"; break;
    case kCaseBodyNotWritten: text += "的正文文件无法写入（磁盘已满或只读）。"; break;
    case kCaseBadRef: text += "已不在工作区中。"; break;
    default: text += "无法写入工作区。"; break;
  }
  text += "修改仍保留在程序中，可以写入时会自动再次保存。";
  return text;
}

void ReportCaseSave(CaseResult result, const CaseRecord* record) {
  if (!record) return;  // nothing left to save, nor to retry
  try {
    if (!NoteFailing(record->ownKey, result != kCaseOk)) return;
    // Saves run on the board-load and autosave threads too; the notice is
    // the main thread's.
    PostMainThreadTask([text = CaseSaveFailureText(result, record)] { ShowUserNotice(text.c_str()); });
  } catch (const std::bad_alloc&) {
    // No memory for the notice: the streak has not begun, so that the next
    // failure tells it. The saving thread goes on.
    NoteFailing(record->ownKey, false);
  }
}

CaseResult SaveCardWithLockHeld(CCaseView& view, int mode, const NodeRef& ref) {
  CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return kCaseBadRef;
  record->x = ScreenToBoard(view.x, g_boardView.originX);
  record->y = ScreenToBoard(view.y, g_boardView.originY);
  const int32_t dirty = view.body.dirty;
  // Only changed content is a new version for the peers: stamped before it
  // is written, so the files hold the order the peers receive. A page,
  // a pin, a colour or a size changed here leaves the stamp alone, so that
  // an old body never orders after text another copy saved meanwhile.
  const bool changed = (dirty & kBodyDirtyContent) != 0;
  const uint64_t parent = record->contentStamp;
  if (changed) {
    NoteVersionBeforeSave(ref, *record);
    StampCaseContent(*record);
  }
  const CaseResult result = SaveAndHear(mode, ref);
  if (result != kCaseOk) {
    ReportCaseSave(result, record);
    return result;
  }
  view.body.dirty = 0;
  if (dirty & kBodyDirtyRecord) QueueCaseContent(ref, *record, parent, true);
  if (changed) {
    NoteSavedVersion(ref, *record, parent);
    QueueCaseContent(ref, *record, parent, false);
  }
  return result;
}

CaseResult SaveDirtyCardWithLockHeld(CCaseView& view, const NodeRef& ref) {
  if (view.body.dirty == 0) return kCaseOk;
  return SaveCardWithLockHeld(view, 2, ref);
}

CaseResult SaveChangedRecordWithLockHeld(const NodeRef& ref) {
  const CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  const CaseResult result = SaveAndHear(0, ref);
  if (result == kCaseOk || !record) return result;
  ReportCaseSave(result, record);
  // Tried again with the other unsaved changes: by the autosave when its
  // card is shown, else from the kept list.
  if (CCaseView* card = ShownCardOf(ref); card && card->record == record)
    card->body.dirty |= kBodyDirtyRecord;
  else
    KeepUnsavedCaseWithLockHeld(ref, false);
  return result;
}

CaseResult SaveChangedContentWithLockHeld(const NodeRef& ref) {
  CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return kCaseBadRef;
  const uint64_t parent = record->contentStamp;
  NoteVersionBeforeSave(ref, *record);
  StampCaseContent(*record);
  const CaseResult result = SaveAndHear(2, ref);
  if (result != kCaseOk) {
    ReportCaseSave(result, record);
    KeepUnsavedCaseWithLockHeld(ref, true);
    return result;
  }
  NoteSavedVersion(ref, *record, parent);
  QueueCaseContent(ref, *record, parent, false);
  return result;
}

CaseResult SaveChangedRecordLocked(const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  return SaveChangedRecordWithLockHeld(ref);
}

void KeepUnsavedCaseWithLockHeld(const NodeRef& ref, bool content) {
  const CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return;
  for (KeptCase& kept : Kept()) {
    if (!SameObjectKey(kept.key, record->ownKey)) continue;
    kept.content = kept.content || content;
    return;
  }
  Kept().push_back(KeptCase{ref, record->ownKey, content});
}

bool CaseSavedWithLockHeld(const NodeRef& ref) {
  const CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return false;
  const ObjectKey& key = record->ownKey;
  if (const CCaseView* card = ShownCardOf(ref); card && card->record == record && card->body.dirty != 0) return false;
  for (const KeptCase& kept : Kept())
    if (SameObjectKey(kept.key, key)) return false;
  {
    std::lock_guard guard(g_outcomesLock);
    for (const std::shared_ptr<Outcome>& outcome : Unsaved().outcomes)
      if (outcome->state.load() != kSettled && SameObjectKey(outcome->key, key)) return false;
  }
  std::lock_guard guard(g_failingLock);
  return std::ranges::none_of(Unsaved().failing, [&](const ObjectKey& k) { return SameObjectKey(k, key); });
}

bool CaseKeptUnsentWithLockHeld(const ObjectKey& key) {
  for (const KeptCase& kept : Kept())
    if (kept.content && SameObjectKey(kept.key, key)) return true;
  return false;
}

int SaveKeptCasesLocked() {
  CriticalSectionGuard guard(g_caseStoreLock);
  std::vector<KeptCase>& kept = Kept();
  for (size_t i = 0; i < kept.size();) {
    bool done = !FindKeptCase(kept[i]);
    if (done) NoteFailing(kept[i].key, false);
    else {
      CaseRecord* record = g_caseGrid.Record(kept[i].ref.frame, kept[i].ref.board, kept[i].ref.slot);
      // Only content changed here is a new version; a peer's content kept
      // after a failed save keeps that peer's stamp.
      const uint64_t parent = record->contentStamp;
      if (kept[i].content) {
        NoteVersionBeforeSave(kept[i].ref, *record);
        StampCaseContent(*record);
      }
      const CaseResult result = SaveAndHear(2, kept[i].ref);
      if (result != kCaseOk) ReportCaseSave(result, record);
      done = result == kCaseOk;
      if (done && kept[i].content) {
        NoteSavedVersion(kept[i].ref, *record, parent);
        QueueCaseContent(kept[i].ref, *record, parent, false);
      }
    }
    if (done) kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  return static_cast<int>(kept.size());
}

int KeptCaseCount() {
  CriticalSectionGuard guard(g_caseStoreLock);
  return static_cast<int>(Kept().size());
}

void ReloadBoardCasesKeepingUnsavedLocked(const NodeRef& board) {
  CriticalSectionGuard guard(g_caseStoreLock);
  SaveKeptCasesLocked();
  // The reread must not take a file the disk refused for the case's change.
  SettleCardSaves();
  struct Copy {
    CaseRecord* record;
    CaseBody* body;
    std::unique_ptr<CaseRecord> recordCopy;
    std::unique_ptr<CaseBody> bodyCopy;
  };
  std::vector<Copy> copies;
  for (KeptCase& kept : Kept()) {
    if (kept.ref.frame != board.frame || kept.ref.board != board.board || !FindKeptCase(kept))
      continue;
    Copy copy{g_caseGrid.Record(kept.ref.frame, kept.ref.board, kept.ref.slot),
              g_caseGrid.Body(kept.ref.frame, kept.ref.board, kept.ref.slot), nullptr, nullptr};
    copy.recordCopy.reset(new CaseRecord);  // zero pages, untouched until copied into
    CopyWrittenPages(copy.recordCopy.get(), copy.record, sizeof(CaseRecord));
    if (copy.body) {
      copy.bodyCopy.reset(new CaseBody);
      CopyWrittenPages(copy.bodyCopy.get(), copy.body, sizeof(CaseBody));
    }
    copies.push_back(std::move(copy));
  }
  ReloadBoardCases(board);
  // The reread keeps every loaded record and body where it was.
  for (Copy& copy : copies) {
    CopyPagesOver(copy.record, copy.recordCopy.get(), sizeof(CaseRecord));
    if (copy.body) CopyPagesOver(copy.body, copy.bodyCopy.get(), sizeof(CaseBody));
  }
}

int32_t TakeKeptCaseWithLockHeld(const NodeRef& ref) {
  std::vector<KeptCase>& kept = Kept();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i].ref.frame != ref.frame || kept[i].ref.board != ref.board || !FindKeptCase(kept[i]) ||
        kept[i].ref.slot != ref.slot)
      continue;
    const int32_t bits = kept[i].content ? kBodyDirtyContent : kBodyDirtyRecord;
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    return bits;
  }
  return 0;
}

std::shared_ptr<UnsavedCases> NewUnsavedCases() { return std::make_shared<UnsavedCases>(); }

std::shared_ptr<UnsavedCases> TakeUnsavedCases() {
  auto taken = NewUnsavedCases();
  CriticalSectionGuard guard(g_caseStoreLock);
  taken->kept.swap(Kept());
  {
    std::lock_guard outcomes(g_outcomesLock);
    taken->outcomes.swap(Unsaved().outcomes);
  }
  std::lock_guard failing(g_failingLock);
  taken->failing.swap(Unsaved().failing);
  return taken;
}

void PutUnsavedCases(std::shared_ptr<UnsavedCases> cases) {
  UnsavedCases none;
  UnsavedCases& put = cases ? *cases : none;
  CriticalSectionGuard guard(g_caseStoreLock);
  Kept().swap(put.kept);
  {
    std::lock_guard outcomes(g_outcomesLock);
    Unsaved().outcomes.swap(put.outcomes);
  }
  std::lock_guard failing(g_failingLock);
  Unsaved().failing.swap(put.failing);
}

void ForgetKeptCases() {
  CriticalSectionGuard guard(g_caseStoreLock);
  Kept().clear();
  ForgetContentVersions();
  ForgetLeftVersions();
  std::lock_guard failing(g_failingLock);
  Unsaved().failing.clear();
}
