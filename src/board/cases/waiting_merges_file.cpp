#include "board/cases/waiting_merges_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "board/cases/content_overflow.h"
#include "board/cases/case_slots.h"
#include "board/cases/content_versions.h"
#include "board/cases/held_changes.h"
#include "board/cases/held_changes_bytes.h"
#include "board/cases/left_versions.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/workspace_session.h"
#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"

static_assert(kContentAncestry == 16, "WaitingMergesVersion holds the whole ancestry");

namespace {

constexpr char kMagic[4] = {'T', 'Q', 'M', 'W'};
constexpr size_t kHeldCardBytes = size_t{kCaseRecordSize} + kCaseBodySize;

// The file is built on the store's writer thread, when its write's turn
// comes (StoreWrite::make): the thread that queues it builds nothing, and
// what was queued before it (a merged content's save is queued after it)
// keeps its order. Held by the writer while it copies what waits.
std::mutex g_fileLock;
std::string g_path;  // (g_fileLock) empty: no workspace open, or its file not to be written over
// (g_fileLock) Counts the opens and ends: a write queued before one makes nothing.
uint64_t g_opened = 0;
std::shared_ptr<const std::string> g_lastWritten;  // (g_fileLock) the bytes last made; null: no file
bool g_toldLeftOut = false;                        // (g_fileLock)
// A write the disk refused: the next one writes again. Set on the writer
// thread after the write, read as the next is made.
std::atomic<bool> g_writeFailed{false};
// Files built, and their bytes, on any thread: for the test seam.
std::atomic<uint64_t> g_built{0};

template <class T>
void Append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string CaseBytes(const WaitingCase& c) {
  const std::vector<LeftVersion> versions = CopyVersionsToMergeOf(c.key);
  std::string out;
  WaitingMergesCase record{};
  record.key = c.key;
  record.ref = c.ref;
  record.why = static_cast<uint8_t>(c.why);
  record.heldCards = static_cast<uint8_t>(c.held.size());
  record.cards = static_cast<uint32_t>(c.cards);
  record.versions = static_cast<uint32_t>(versions.size());
  const NotedCaseVersions noted = CopyNotedVersionsOf(c.key);
  record.noted = static_cast<uint32_t>(noted.versions.size());
  record.merged = static_cast<uint32_t>(noted.merged.size());
  record.mergedAt = noted.mergedAt;
  Append(out, record);
  for (const HeldCard& card : c.held) {
    WaitingMergesCard held{card.key, static_cast<uint32_t>(card.index), static_cast<uint32_t>(card.data.size())};
    Append(out, held);
    out.append(card.data.data(), card.data.size());
  }
  for (const NotedVersion& v : noted.versions) {
    WaitingMergesNoted version{};
    version.stamp = v.stamp;
    version.had = v.had;
    version.own = v.own;
    version.bodyBytes = static_cast<uint32_t>(v.body.size());
    version.ancestors = static_cast<uint32_t>(v.ancestors.size());
    Append(out, version);
    out += v.body;
    for (uint64_t stamp : v.ancestors) Append(out, stamp);
  }
  for (uint64_t stamp : noted.merged) Append(out, stamp);
  for (const LeftVersion& v : versions) {
    WaitingMergesVersion version{};
    version.ref = v.ref;
    version.key = v.key;
    version.stamp = v.stamp;
    version.from = v.from;
    version.ancestryCount = v.ancestry.count;
    std::memcpy(version.ancestry, v.ancestry.stamps, sizeof version.ancestry);
    version.bodyBytes = static_cast<uint32_t>(v.body.size());
    version.slots = static_cast<uint32_t>(v.slots.size());
    Append(out, version);
    out += v.body;
    for (const KeptSlot& s : v.slots) Append(out, WaitingMergesSlot{s.index, s.slot});
    Append(out, v.landedOn);
  }
  return out;
}

// The cases waiting, and those whose wait ended with merges that may not
// have reached the disk: these wait again after a restart, as if their
// board had room, and a merge that finds none waits as it did.
std::vector<WaitingCase> CasesToWrite() {
  std::vector<WaitingCase> cases = CopyCasesWaitingForRoom();
  for (const auto& [key, ref] : CasesMerging())
    if (std::none_of(cases.begin(), cases.end(), [&](const WaitingCase& c) { return SameObjectKey(c.key, key); }))
      cases.push_back(WaitingCase{key, ref, OverflowRefusal::kBoardFull, 0, {}});
  return cases;
}

// The file's bytes for what waits; empty when nothing does. `leftOut`: a
// case did not fit within kMostWaitingMergesBytes.
std::string FileBytes(const std::vector<WaitingCase>& waiting, bool* leftOut) {
  *leftOut = false;
  if (waiting.empty()) return {};
  const std::string held = HeldChangesBytes(CopyHeldCardChanges());
  std::string cases;
  uint32_t count = 0;
  for (const WaitingCase& c : waiting) {
    std::string bytes = CaseBytes(c);
    if (sizeof(WaitingMergesHeader) + cases.size() + bytes.size() + held.size() > kMostWaitingMergesBytes) {
      *leftOut = true;
      continue;
    }
    cases += bytes;
    ++count;
  }
  if (count == 0) return {};
  g_built.fetch_add(1, std::memory_order_relaxed);
  WaitingMergesHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kWaitingMergesVersion;
  header.cases = count;
  std::string out;
  Append(out, header);
  return out + cases + held;
}

// Reads the file's records in turn; every read is checked against what
// is left of the file.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  bool Take(T* value) {
    if (bytes_.size() < sizeof(T)) return false;
    std::memcpy(value, bytes_.data(), sizeof(T));
    bytes_.remove_prefix(sizeof(T));
    return true;
  }
  bool TakeBytes(size_t n, std::string_view* out) {
    if (bytes_.size() < n) return false;
    *out = bytes_.substr(0, n);
    bytes_.remove_prefix(n);
    return true;
  }
  size_t Left() const { return bytes_.size(); }
  std::string_view Rest() const { return bytes_; }

 private:
  std::string_view bytes_;
};

bool SoundRef(const NodeRef& ref) {
  return ref.kind == kNodeCase && ref.frame >= 0 && ref.board >= 0 && ref.slot >= 0;
}

struct Read {
  std::vector<WaitingCase> waiting;
  std::vector<std::pair<ObjectKey, NotedCaseVersions>> noted;
  std::vector<LeftVersion> versions;
  HeldCardChanges held;
};

bool TakeStamps(Reader& in, uint32_t count, std::vector<uint64_t>* stamps) {
  if (count > kContentAncestorsKept) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t stamp = 0;
    if (!in.Take(&stamp)) return false;
    stamps->push_back(stamp);
  }
  return true;
}

// What the file holds, or false where anything in it is not as written.
bool Parse(std::string_view bytes, Read* read) {
  Reader in(bytes);
  WaitingMergesHeader header{};
  if (!in.Take(&header) || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 ||
      header.version < 1 || header.version > kWaitingMergesVersion || header.zero != 0 || header.zero2 != 0 ||
      header.cases == 0 || header.cases > in.Left() / sizeof(WaitingMergesCase))
    return false;
  for (uint32_t i = 0; i < header.cases; ++i) {
    WaitingMergesCase c{};
    if (!in.Take(&c) || !SoundRef(c.ref) || c.why > static_cast<uint8_t>(OverflowRefusal::kNotWritten) ||
        c.heldCards > kMostFurtherCards || c.zero != 0 || c.zero2 != 0 || c.cards > kMostFurtherCards ||
        c.versions > in.Left() / sizeof(WaitingMergesVersion) || c.noted > kContentVersionsPerCase)
      return false;
    WaitingCase waiting{c.key, c.ref, static_cast<OverflowRefusal>(c.why), c.cards, {}};
    for (uint8_t h = 0; h < c.heldCards; ++h) {
      WaitingMergesCard card{};
      std::string_view data;
      if (!in.Take(&card) || card.index < 1 || card.index > kMostFurtherCards || card.bytes != kHeldCardBytes ||
          !in.TakeBytes(card.bytes, &data))
        return false;
      waiting.held.push_back(HeldCard{card.key, card.index, std::vector<char>(data.begin(), data.end())});
    }
    NotedCaseVersions noted;
    noted.mergedAt = c.mergedAt;
    for (uint32_t n = 0; n < c.noted; ++n) {
      WaitingMergesNoted version{};
      std::string_view body;
      NotedVersion kept;
      if (!in.Take(&version) || version.had > 1 || version.own > 1 || version.zero != 0 || version.zero2 != 0 ||
          version.bodyBytes >= kCaseBodySize || !in.TakeBytes(version.bodyBytes, &body) ||
          !TakeStamps(in, version.ancestors, &kept.ancestors))
        return false;
      kept.stamp = version.stamp;
      kept.had = version.had != 0;
      kept.own = version.own != 0;
      kept.body = std::string(body);
      noted.versions.push_back(std::move(kept));
    }
    if (!TakeStamps(in, c.merged, &noted.merged)) return false;
    if (!noted.versions.empty() || !noted.merged.empty()) read->noted.emplace_back(c.key, std::move(noted));
    for (uint32_t v = 0; v < c.versions; ++v) {
      WaitingMergesVersion version{};
      std::string_view body;
      if (!in.Take(&version) || !SoundRef(version.ref) || !SameObjectKey(version.key, c.key) ||
          version.ancestryCount > kContentAncestry || version.bodyBytes >= kCaseBodySize ||
          version.slots > size_t{kContentSlots} || !in.TakeBytes(version.bodyBytes, &body))
        return false;
      LeftVersion kept;
      kept.ref = version.ref;
      kept.key = version.key;
      kept.stamp = version.stamp;
      kept.from = version.from;
      kept.ancestry.count = version.ancestryCount;
      std::memcpy(kept.ancestry.stamps, version.ancestry, sizeof version.ancestry);
      kept.body = std::string(body);
      for (uint32_t s = 0; s < version.slots; ++s) {
        WaitingMergesSlot slot{};
        if (!in.Take(&slot) || slot.index < 0 || slot.index >= kContentSlots) return false;
        kept.slots.push_back(KeptSlot{slot.index, slot.slot});
      }
      if (header.version >= 2 && !in.Take(&kept.landedOn)) return false;
      read->versions.push_back(std::move(kept));
    }
    read->waiting.push_back(std::move(waiting));
  }
  if (header.version >= 3) return ParseHeldChanges(in.Rest(), &read->held);
  return in.Left() == 0;
}

void Tell(const char* text) {
  const std::string copy = text;
  PostMainThreadTask([copy] { ShowUserNotice(copy.c_str()); });
}

// A file not to be trusted goes into the repair set. Where it cannot be
// kept there, it stays as it is and this open writes nothing over it.
void SetAside(const std::string& path) {
  if (BackUpBeforeRepair(path)) {
    RemoveStoreFile(path);
    NoteRepair("记录等待并入的协作者修改的文件已损坏或无法识别，已移出", path);
  } else {
    std::lock_guard guard(g_fileLock);
    g_path.clear();
  }
  Tell("记录等待并入的协作者修改的文件已损坏，已移到工作区的 repair 文件夹：这些修改不再等待并入"
       "（这台电脑上卡片的内容不受影响，协作者的修改仍在协作者那边的卡片里）。");
}

// The file as what waits stands now, on the writer thread as its write is
// taken: nothing when it holds what was last made (and that landed), or
// when the workspace it was queued for is no longer open.
MadeStoreFile MakeFile(const std::string& path, uint64_t opened) {
  std::lock_guard guard(g_fileLock);
  if (g_opened != opened || g_path != path) return {};
  bool leftOut = false;
  std::string bytes = FileBytes(CasesToWrite(), &leftOut);
  const bool again = g_writeFailed.exchange(false);
  if (leftOut && !g_toldLeftOut)
    Tell("等待并入的协作者修改太多，无法全部记在磁盘上：其中一部分只在程序运行期间等待，程序关闭后不再并入"
         "（这台电脑上卡片的内容不受影响，协作者的修改仍在协作者那边的卡片里）。");
  g_toldLeftOut = leftOut;
  const bool same = g_lastWritten ? bytes == *g_lastWritten : bytes.empty();
  if (same && !again) return {};
  if (bytes.empty()) {
    g_lastWritten = nullptr;
    return MadeStoreFile{MadeStoreFile::kGone, nullptr};
  }
  g_lastWritten = std::make_shared<const std::string>(std::move(bytes));
  return MadeStoreFile{MadeStoreFile::kWhole, g_lastWritten};
}

}  // namespace

uint64_t WaitingMergesFilesBuilt() { return g_built.load(std::memory_order_relaxed); }

std::string WaitingMergesPath() { return g_workspaceRoot + std::string(kWaitingMergesFile); }

void RestoreWaitingMerges() {
  bool earlier = false;
  {
    std::lock_guard guard(g_fileLock);
    earlier = !g_path.empty();
  }
  // A write queued by the workspace open before is made from what it held.
  if (earlier) FinishStoreWrites();
  // The workspace's session begins empty, whatever an earlier open left.
  ResetWorkspaceSession();
  const std::string path = WaitingMergesPath();
  ForgetWaitingMergesFile();
  {
    std::lock_guard guard(g_fileLock);
    g_path = path;
  }
  if (!StoreFileExists(path)) return;
  std::string bytes;
  Read read;
  if (StoreFileLength(path) > static_cast<int64_t>(kMostWaitingMergesBytes) ||
      !ReadStoreFile(path, &bytes, kMostWaitingMergesBytes) || !Parse(bytes, &read)) {
    SetAside(path);
    return;
  }
  {
    std::lock_guard guard(g_fileLock);
    g_lastWritten = std::make_shared<const std::string>(bytes);
  }
  auto waiting = std::make_shared<CasesWaitingForRoom>();
  waiting->cases = std::move(read.waiting);
  PutCasesWaitingForRoom(std::move(waiting));
  PutHeldCardChanges(std::make_shared<HeldCardChanges>(std::move(read.held)));
  // The bases first: whether the content here holds a version kept is
  // found through them.
  for (auto& [key, noted] : read.noted) PutNotedVersionsOf(key, std::move(noted));
  for (LeftVersion& v : read.versions) {
    uint64_t here = 0;
    {
      CriticalSectionGuard store(g_caseStoreLock);
      NodeRef at = v.ref;
      if (FindCaseOnAnyBoard(v.key, at)) here = GetCaseRecord(at)->contentStamp;
    }
    // Its merge had landed: content saved since holds it. The content's
    // stamp here only grows, and the file was queued before that save.
    const uint64_t landedOn = std::exchange(v.landedOn, 0);
    if (landedOn != 0 && here > landedOn) continue;
    // One the content here took before the file was written again is not
    // merged twice.
    KeepLeftVersion(std::move(v), here);
  }
  if (const std::string waits = WhatWaitsText(); !waits.empty()) Tell(waits.c_str());
}

void SaveWaitingMerges() {
  LetGoOfLandingsSaved();
  QueueWaitingMergesFile();
}

void QueueWaitingMergesFile() {
  std::string path;
  uint64_t opened = 0;
  {
    std::lock_guard guard(g_fileLock);
    if (g_path.empty()) return;
    path = g_path;
    opened = g_opened;
  }
  const bool queued = MakeStoreFileWhenTaken(
      path, [path, opened] { return MakeFile(path, opened); },
      [](bool landed) {
        if (!landed) g_writeFailed.store(true);
      });
  if (!queued) g_writeFailed.store(true);
}

void CloseWaitingMerges() {
  // A merge that has not landed is not made: its version waits again.
  KeepLeftMergesNotLanded();
  SaveWaitingMerges();
  // The file is made from what waits now, before it is let go of.
  FinishStoreWrites();
  ForgetWaitingMergesFile();
  // The workspace's session ends with it: none of its tables is left.
  ResetWorkspaceSession();
}

void ForgetWaitingMergesFile() {
  std::lock_guard guard(g_fileLock);
  g_path.clear();
  ++g_opened;
  g_lastWritten = nullptr;
  g_toldLeftOut = false;
  g_writeFailed.store(false);
}
