#include "storage/case_store.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/case_key_index.h"
#include "storage/frame_board.h"
#include "storage/random.h"
#include "storage/record_memory.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/unmade_objects.h"

namespace {

constexpr int kNewBodyLineFeeds = 3;

bool CaseFilesExist(const ObjectKey& key) {
  std::string head, body;
  ObjectKeyToPath(key.kind, &head, &key, 0);
  ObjectKeyToPath(key.kind, &body, &key, 1);
  return StoreFileExists(head) || StoreFileExists(body);
}

// Writes the board's file whole from memory. A board whose own creation
// the disk refused is not written here: its making (frame_board.h) writes
// it whole with every case put on it meanwhile.
bool WriteBoardFile(int frame, int board, const BoardRecord* record) {
  if (BoardIsUnmade(frame, board)) return true;
  std::string path;
  return BoardFilePath(frame, board, &path) && ReplaceFileWith(path, record, kBoardRecordSize);
}

// Appends a key to a board in memory and in its ".frame" file: the new
// slot, or kNotFound when the file could not be written, and then the board
// in memory is as it was.
int AppendCaseKey(int frame, int board, BoardRecord* record, const ObjectKey& key) {
  uint32_t n = record->caseCount;
  record->caseKeys[n] = key;
  record->caseKeys[n].order = static_cast<uint16_t>(n + 1);
  record->caseCount = n + 1;
  if (!WriteBoardFile(frame, board, record)) {
    record->caseKeys[n] = ObjectKey{};
    record->caseCount = n;
    return kNotFound;
  }
  return static_cast<int>(n);
}

// Writes the board's file whole again from memory.
bool WriteBoardAgain(int frame, int board) {
  const BoardRecord* record = GetBoardRecord(frame, board);
  return record && WriteBoardFile(frame, board, record);
}

// Where a noted case is now: at its slot, elsewhere on its board, or on
// any loaded board (it may have moved). False when it is gone.
bool FindUnmadeCase(const UnmadeObject& unmade, NodeRef* ref) {
  const NodeRef& at = unmade.where;
  if (const BoardRecord* record = GetBoardRecord(at.frame, at.board)) {
    const uint32_t n = std::min<uint32_t>(record->caseCount, kCaseSlots);
    for (uint32_t i = 0; i < n; ++i) {
      if (!SameObjectKey(record->caseKeys[i], unmade.key)) continue;
      *ref = NodeRef{kNodeCase, at.frame, at.board, static_cast<int>(i)};
      return g_caseGrid.Record(ref->frame, ref->board, ref->slot) != nullptr;
    }
  }
  const NodeRef* found = CaseKeyIndex::OfLoadedCases().Find(unmade.key);
  if (!found) return false;
  *ref = *found;
  return true;
}

// A refusal of a new case on (frame, board).
RefResult<CaseResult> Refused(CaseResult status, int frame, int board) {
  return {status, NodeRef{kNodeCase, frame, board, 0}};
}

// Creates one of a new case's files; never over an existing file.
CaseResult CreateCaseFile(const std::string& path, const void* data, size_t size,
                          CaseResult notWritten) {
  switch (CreateFileWith(path, data, size, true)) {
    case CreateResult::kCreated: return kCaseOk;
    case CreateResult::kExists: return kCaseFileExists;
    case CreateResult::kFailed: break;
  }
  return notWritten;
}

// Writes a new case's record and body files, registers it with the timeline
// and the board (which CheckTargetBoard has found able to take it), and puts
// it into the grid. Both files exist whole before anything lists the case:
// a board that lists a case without its files would make the workspace
// fail to open. The case is made whole or not at all: when the timeline or
// the board cannot list it, its files are removed again, so no case exists
// that the timeline never lists or that no board holds.
RefResult<CaseResult> StoreCase(std::unique_ptr<CaseRecord> record, std::unique_ptr<CaseBody> body,
                                const ObjectKey& key, int frame, int board) {
  std::string path, bodyPath;
  if (ObjectKeyToPath(key.kind, &path, &key, 0) != kPathBuilt ||
      ObjectKeyToPath(key.kind, &bodyPath, &key, 1) != kPathBuilt)
    return Refused(kCaseBadRef, frame, board);
  if (TimelineMonthIsFull(key)) return Refused(kCaseTimelineFull, frame, board);
  record->bodyLinkWord = 0;
  // Each write below is heard: one the disk refuses later, when the case
  // stands in memory, has it made again (RemakeUnmadeCasesLocked).
  std::optional<WatchStoreWrites> watch;
  try {
    const int slot = static_cast<int>(GetBoardRecord(frame, board)->caseCount);
    CreationWatch creation(NodeRef{kNodeCase, frame, board, slot});
    creation.Name(key);
    watch.emplace(creation.Heard());
  } catch (const std::bad_alloc&) {
    return Refused(kCaseRecordNotWritten, frame, board);
  }
  if (CaseResult made = CreateCaseFile(path, record.get(), kCaseRecordSize, kCaseRecordNotWritten);
      made != kCaseOk)
    return Refused(made, frame, board);
  if (CaseResult made = CreateCaseFile(bodyPath, body.get(), kCaseBodySize, kCaseBodyNotWritten);
      made != kCaseOk) {
    RemoveStoreFile(path);
    return Refused(made, frame, board);
  }
  auto unmake = [&] {
    RemoveStoreFile(path);
    RemoveStoreFile(bodyPath);
  };
  if (TimelineResult listed = AddTimelineKeyKeepSerial(&key); listed != kTimelineOk) {
    unmake();
    return Refused(listed == kTimelineMonthFull ? kCaseTimelineFull : kCaseNotListed, frame, board);
  }
  int n = AppendCaseKey(frame, board, GetBoardRecord(frame, board), key);
  if (n == kNotFound) {
    // Its timeline entry reads as a deleted case's from now on.
    MarkTimelineKeyDeleted(&key);
    unmake();
    return Refused(kCaseNotListed, frame, board);
  }
  g_caseGrid.Put(frame, board, n, std::move(record), std::move(body));
  return {kCaseOk, NodeRef{kNodeCase, frame, board, n}};
}

// Whether board (frame, board) can take a new case.
CaseResult CheckTargetBoard(int frame, int board) {
  const BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return kCaseBadRef;
  if (record->caseCount >= static_cast<uint32_t>(kCaseSlots)) return kCaseBoardFull;
  return kCaseOk;
}

}  // namespace

CaseResult SaveCaseRecord(int mode, const NodeRef& ref, std::function<void(bool landed)> done) {
  if (ref.kind != kNodeCase) return kCaseBadRef;
  CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return kCaseBadRef;
  // A case whose creation the disk refused is made whole again: files a
  // save would only replace may not exist, and its board or month may not
  // list it on the disk.
  std::function<void(bool)> unmadeAgain;
  std::optional<WatchStoreWrites> watch;
  try {
    unmadeAgain = TakeUnmadeObject(record->ownKey, ref);
    if (unmadeAgain) watch.emplace(unmadeAgain);
  } catch (const std::bad_alloc&) {
    if (unmadeAgain) unmadeAgain(false);
    return kCaseRecordNotWritten;
  }
  const bool remake = static_cast<bool>(unmadeAgain);
  if (remake) mode = 2;
  MakeModifiedStamp(record->ownKey, &record->modifiedStamp);
  // `done` hears once, after the last of the files, whether all landed.
  struct Outcome {
    std::atomic<int> left{2};
    std::atomic<bool> landed{true};
    std::function<void(bool)> done;
  };
  std::shared_ptr<Outcome> outcome;
  try {
    outcome = std::make_shared<Outcome>();
    outcome->done = std::move(done);
  } catch (const std::bad_alloc&) {
    if (remake) unmadeAgain(false);
    return mode == 0 || mode == 2 ? kCaseRecordNotWritten : kCaseOk;
  }
  auto fileDone = [outcome](bool landed) {
    if (!landed) outcome->landed.store(false);
    if (outcome->left.fetch_sub(1) == 1 && outcome->done) outcome->done(outcome->landed.load());
  };
  // Hands one file to the writer. A file that finds no memory to be handed
  // over is not written, as one the disk refuses: the save fails and the
  // saving thread goes on.
  auto queue = [&](int bodyFlag, const void* bytes, size_t size) {
    try {
      std::string path;
      return ObjectKeyToPath(record->ownKey.kind, &path, &record->ownKey, bodyFlag) == kPathBuilt &&
             (remake ? MakeOrReplaceFileWith(path, bytes, size, fileDone)
                     : ReplaceFileWith(path, bytes, size, fileDone));
    } catch (const std::bad_alloc&) {
      return false;
    }
  };
  CaseResult result = kCaseOk;
  if (mode == 0 || mode == 2) {
    record->bodyLinkWord = 0;
    if (!queue(0, record, kCaseRecordSize)) result = kCaseRecordNotWritten;
  }
  if (mode == 2) {
    CaseBody* body = g_caseGrid.Body(ref.frame, ref.board, ref.slot);
    const bool written = body && queue(1, body, kCaseBodySize);
    if (!written && result == kCaseOk) result = kCaseBodyNotWritten;
  }
  // A file not queued tells nothing: its part is counted off here, and a
  // failure here is the result's.
  const int queued = (mode == 0 || mode == 2) + (mode == 2);
  if (result != kCaseOk) outcome->done = nullptr;
  for (int i = queued; i < 2; ++i) fileDone(true);
  if (remake) {
    // The lists that name it, whole from memory; what cannot be queued now
    // is made again with the rest later.
    const bool listed = WriteBoardAgain(ref.frame, ref.board) &&
                        WriteTimelineMonthAgain(record->ownKey) == kTimelineOk;
    if (result != kCaseOk || !listed) unmadeAgain(false);
  }
  return result;
}

namespace {

// Visits each noted case still loaded, where it is now; one gone since is
// let go (nothing is left to make).
template <class Visit>
void ForEachUnmadeCase(Visit&& visit) {
  for (const UnmadeObject& unmade : UnmadeObjects()) {
    if (!IsCaseKind(unmade.key.kind)) continue;
    NodeRef ref;
    if (FindUnmadeCase(unmade, &ref)) visit(ref);
    else ForgetUnmadeObject(unmade.key);
  }
}

}  // namespace

int RemakeUnmadeCasesLocked() {
  CriticalSectionGuard guard(g_caseStoreLock);
  int queued = 0;
  ForEachUnmadeCase([&](const NodeRef& ref) { queued += SaveCaseRecord(2, ref) == kCaseOk; });
  return queued;
}

int UnmadeCaseCountLocked() {
  CriticalSectionGuard guard(g_caseStoreLock);
  int count = 0;
  ForEachUnmadeCase([&](const NodeRef&) { ++count; });
  return count;
}

CaseResult SaveCaseRecordLocked(const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  return SaveCaseRecord(0, ref);
}

std::unique_ptr<CaseBody> NewCaseBody() {
  // Resident at once: it is copied whole for the writer straight away.
  std::unique_ptr<CaseBody> body(new (kResidentBlock) CaseBody);
  std::memset(body->text, '\n', kNewBodyLineFeeds);
  return body;
}

RefResult<CaseResult> StoreNewCase(const char* title, ObjectKey* key, int newSerial, int frame,
                                   int board, std::unique_ptr<CaseBody> body) {
  if (!title || !key || !IsCaseKind(key->kind)) return Refused(kCaseBadRef, frame, board);
  if (CaseResult room = CheckTargetBoard(frame, board); room != kCaseOk)
    return Refused(room, frame, board);
  if (newSerial == 1) {
    // Two cases made in the same second differ only by their serial: draw
    // until the name is free, so a new case never lands on another's files.
    int tries = 0;
    do {
      key->serial = NextSerial();
    } while (CaseFilesExist(*key) && ++tries < 65536);
  }
  // Filled, copied for the writer and saved again by the new-case command
  // at once: resident in one step rather than a page fault at a time.
  std::unique_ptr<CaseRecord> record(new (kResidentBlock) CaseRecord);
  FillZeroedCaseRecord(record.get(), title, key);
  if (!body) body = NewCaseBody();
  return StoreCase(std::move(record), std::move(body), *key, frame, board);
}

RefResult<CaseResult> StoreReceivedCase(const ObjectKey* key, const void* image, int frame,
                                        int board, std::unique_ptr<CaseBody> body) {
  if (!key || !image || !body || !IsCaseKind(key->kind)) return Refused(kCaseBadRef, frame, board);
  if (CaseResult room = CheckTargetBoard(frame, board); room != kCaseOk)
    return Refused(room, frame, board);
  auto record = std::make_unique<CaseRecord>();
  std::memcpy(record.get(), image, kCaseRecordSize);
  SanitiseCaseRecord(record.get());
  SanitiseCaseBody(body.get());
  return StoreCase(std::move(record), std::move(body), *key, frame, board);
}

int FindFreeContentSlot(const NodeRef& ref) {
  CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return kNotFound;
  for (int i = 0; i < kContentSlots; ++i)
    if (record->contents[i].type == kContentFree) return i;
  return kNotFound;
}

bool ReadCaseRecordFile(std::string_view path, CaseRecord* record) {
  if (!ReadRecordFile(path, record, kCaseRecordSize)) return false;
  SanitiseCaseRecord(record);
  return true;
}

bool ReadCaseBodyFile(std::string_view path, CaseBody* body) {
  if (!ReadRecordFile(path, body, kCaseBodySize)) return false;
  SanitiseCaseBody(body);
  return true;
}

namespace {

// Where a thread reads case files before their pages are copied: it stays
// resident so that the records themselves need not.
struct ReadScratch {
  std::unique_ptr<CaseRecord> record;
  std::unique_ptr<CaseBody> body;
};

ReadScratch& Scratch() {
  thread_local ReadScratch scratch;
  if (!scratch.record) {
    scratch.record.reset(new CaseRecord);
    scratch.body.reset(new CaseBody);
  }
  return scratch;
}

}  // namespace

std::unique_ptr<CaseRecord> LoadCaseRecordFile(std::string_view path) {
  CaseRecord* read = Scratch().record.get();
  if (!ReadCaseRecordFile(path, read)) return nullptr;
  std::unique_ptr<CaseRecord> record(new CaseRecord);  // zero pages, not zeroed ones
  CopyWrittenPages(record.get(), read, kCaseRecordSize);
  return record;
}

std::unique_ptr<CaseBody> LoadCaseBodyFile(std::string_view path) {
  CaseBody* read = Scratch().body.get();
  if (!ReadCaseBodyFile(path, read)) return nullptr;
  std::unique_ptr<CaseBody> body(new CaseBody);
  CopyWrittenPages(body.get(), read, kCaseBodySize);
  return body;
}

bool RereadCaseRecordFile(std::string_view path, CaseRecord* record) {
  CaseRecord* read = Scratch().record.get();
  if (!ReadCaseRecordFile(path, read)) return false;
  CopyPagesOver(record, read, kCaseRecordSize);
  return true;
}

bool RereadCaseBodyFile(std::string_view path, CaseBody* body) {
  CaseBody* read = Scratch().body.get();
  if (!ReadCaseBodyFile(path, read)) return false;
  CopyPagesOver(body, read, kCaseBodySize);
  return true;
}
