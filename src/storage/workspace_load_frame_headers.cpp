// The open's rebuild of a frame header that is lost, emptied or cut short
// (a power cut can leave a name whose data never reached the disk), and the
// gathering of boards no header lists once "root.frame" itself was rebuilt.
//
// What the rebuild guarantees, with the open's repair pass after it:
//  1. No index contradicts the boards: every case a board shows has a live
//     month entry (a case the timeline marks deleted leaves the board,
//     workspace_load_repair.cpp).
//  2. A board stays deleted wherever anything on disk says so: a deleted
//     slot the damaged file still holds; cases whose month entries all say
//     deleted (it was deleted with them); links that place it in a frame
//     whose header is whole and no longer lists it, or at a slot another
//     board now holds.
//  3. A board keeps its slot wherever anything on disk tells it (the slots
//     the damaged file still holds whole, the slot its cases' links name),
//     and a board whose slot cannot be known takes one past every slot
//     known to be in use, so that a peer's change to a slot, which names
//     the slot and nothing else, reaches no other board here.
//  4. Once "root.frame" was rebuilt, the board files no header lists (but
//     those deleted with their cases) are gathered into new frames, named
//     as the rebuilt list names its frames: the frame a lost header held is
//     in no list.
//  5. Each rebuilt or new header is kept in the repair set first (none for
//     a lost one), noted and told; boards left out are counted in the notes.
//
// How: a board's file does not say which frame it belongs to, nor at which
// slot. A link holds its target's key and the frame, board and slot it lay
// at, and a listed board's place never changes, so the links of the cases
// on disk place the boards that list their targets. Of two boards placed at
// one slot, the one made later took it: the other was deleted. Every other
// board file no header lists (a board another header lists, even as a
// deleted slot, is never taken) is taken in the order the boards were made,
// past the slots held, those placed, and those below the count a cut file
// still holds; the slots left between are deleted ones. When more than one
// header is damaged, the first of them in the frame list takes what a frame
// may hold and the next the rest; a board the links place in one of them is
// that frame's. A frame left with no live board gets one new, empty board.
// Where nothing tells (a lost file, no link to a board's cases), a board
// deleted without its cases comes back, and boards past what can be taken
// stay on disk, unlisted. The rebuilt list numbers the frames anew, so the
// links' frame numbers are not read once it was rebuilt.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "storage/capacities.h"
#include "storage/case_record.h"
#include "storage/entry_list.h"
#include "storage/frame_board.h"
#include "storage/new_object_file.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/random.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"
#include "storage/timeline.h"
#include "storage/workspace_load.h"
#include "storage/workspace_load_mend.h"

namespace {

constexpr const char* kHeaderNames = "%4u_%2u_%2u_%2u%2u%2u_%8X%n";

// What names a board's or a case's files: its time and serial. A deleted
// slot keeps both under another kind.
using ObjectId = std::pair<int64_t, uint16_t>;
ObjectId IdOf(const ObjectKey& key) { return {ObjectTimeKey(key), key.serial}; }

uint32_t BoardsAFrameHolds() {
  return static_cast<uint32_t>(ClampTo<int32_t>(g_maxBoardsPerFrame, 0, kBoardSlots));
}

// What a damaged header file still holds: the slots below its count whose
// 16 bytes are all there, up to cap, without the never-written entries at
// the end; and the count itself, when its 4 bytes are there (0 otherwise).
struct HeldSlots {
  std::vector<ObjectKey> slots;
  uint32_t count = 0;
};
HeldSlots SlotsHeld(const std::string& path, uint32_t cap) {
  auto header = std::make_unique<FrameHeader>();  // zero past what a cut file holds
  size_t length = sizeof *header;
  if (!ReadRecordFile(path, header.get(), sizeof *header)) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes, sizeof *header)) return {};
    std::memcpy(header.get(), bytes.data(), bytes.size());
    length = bytes.size();
  }
  if (length < offsetof(FrameHeader, boardKeys)) return {};
  const size_t whole = (length - offsetof(FrameHeader, boardKeys)) / sizeof(ObjectKey);
  const uint32_t count = CountOfStoredEntries(header->boardKeys, header->boardCount,
                                              std::min<uint32_t>(cap, static_cast<uint32_t>(whole)));
  return {{header->boardKeys, header->boardKeys + count}, std::min(header->boardCount, cap)};
}

// A folder name of exactly `digits` digits, as a number; -1 for any other.
int NumberName(const std::string& name, size_t digits) {
  if (name.size() != digits) return -1;
  int value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The whole board files under the frame folder ("YYYY\MM\DD\hh_mm_ss_S.frame"),
// by their keys, in the order they were made. A file counts only when its
// key builds its path back: anything else there is not a board.
std::vector<ObjectKey> BoardFilesOnDisk(const std::string& frameFolder) {
  std::vector<ObjectKey> boards;
  for (const std::string& y : NamesIn(frameFolder)) {
    const int year = NumberName(y, 4);
    if (year < 0) continue;
    const std::string yearFolder = frameFolder + y + "\\";
    for (const std::string& m : NamesIn(yearFolder)) {
      const int month = NumberName(m, 2);
      if (month < 0) continue;
      const std::string monthFolder = yearFolder + m + "\\";
      for (const std::string& d : NamesIn(monthFolder)) {
        const int day = NumberName(d, 2);
        if (day < 0) continue;
        const std::string dayFolder = monthFolder + d + "\\";
        for (const std::string& name : NamesIn(dayFolder)) {
          unsigned hour, minute, second, serial;
          if (std::sscanf(name.c_str(), "%2u_%2u_%2u_%8X", &hour, &minute, &second, &serial) != 4 ||
              hour > 23 || minute > 59 || second > 59 || serial > 0xFFFF)
            continue;
          const ObjectKey key = KeyOfFileName(kKindBoard, static_cast<unsigned>(year),
                                              static_cast<unsigned>(month),
                                              static_cast<unsigned>(day), hour, minute, second,
                                              serial);
          std::string path;
          if (!KeyDateInRange(key) ||
              ObjectKeyToFilePath(kKindBoard, &path, &key, 0) != kPathBuilt ||
              path != dayFolder + name || FileLength(path) < kBoardRecordSize)
            continue;
          boards.push_back(key);
        }
      }
    }
  }
  std::sort(boards.begin(), boards.end(), [](const ObjectKey& a, const ObjectKey& b) {
    return IdOf(a) < IdOf(b);
  });
  return boards;
}

// Every board some header file in the frame folder lists, the frame list's
// or not, damaged or not (its whole slots), deleted slots included.
std::set<ObjectId> BoardsListed(const std::string& frameFolder) {
  std::set<ObjectId> listed;
  for (const ObjectKey& header : KeysOfWholeFiles(frameFolder, kHeaderNames, kKindFrameHeader, 0)) {
    std::string path;
    ObjectKeyToFilePath(kKindFrameHeader, &path, &header, 0);
    for (const ObjectKey& board : SlotsHeld(path, kBoardSlots).slots) listed.insert(IdOf(board));
  }
  return listed;
}

// The case keys a board file lists (none when it cannot be read whole).
std::vector<ObjectKey> CasesOfBoard(const ObjectKey& board) {
  std::string path;
  auto record = std::make_unique<BoardRecord>();
  if (ObjectKeyToFilePath(kKindBoard, &path, &board, 0) != kPathBuilt ||
      !ReadRecordFile(path, record.get(), kBoardRecordSize))
    return {};
  SanitiseBoardRecord(record.get());
  const uint32_t count = std::min<uint32_t>(record->caseCount, kCaseSlots);
  return {record->caseKeys, record->caseKeys + count};
}

// The month files as the disk holds them (the index is not loaded yet), each
// read once: whether a case's entry is there and marked deleted.
class MonthsOnDisk {
 public:
  bool MarkedDeleted(const ObjectKey& key) {
    if (key.year >= kTimelineYears || key.month < 1 || key.month > 12) return false;
    const std::set<uint64_t>& deleted = DeletedOf(key.year, key.month);
    return deleted.count(TimelineEntryMatchKey(key)) > 0;
  }

 private:
  const std::set<uint64_t>& DeletedOf(int year, int month) {
    auto [at, fresh] = months_.try_emplace(year * 12 + month);
    if (!fresh) return at->second;
    auto record = std::make_unique<TimelineMonth>();
    if (!ReadRecordFile(TimelineMonthPath(year, month), record.get(), kTimelineMonthSize))
      return at->second;
    SanitiseTimelineMonth(record.get());
    for (uint32_t i = 0; i < record->entryCount; ++i)
      if (record->entries[i].kind & kKindDeletedFlag)
        at->second.insert(TimelineEntryMatchKey(record->entries[i]));
    return at->second;
  }
  std::map<int, std::set<uint64_t>> months_;
};

// A board file no header lists, and what the disk tells of it.
struct Unlisted {
  ObjectKey key;
  bool deleted = false;  // its cases' month entries all say deleted
  int frame = -1;        // where links place it; -1: nowhere known
  int slot = -1;
  bool conflicting = false;  // links place it in more than one place
  bool out = false;          // deleted where it was: taken nowhere
  bool taken = false;
};

// The part of a case record that says where its links' targets lay: the
// count, then the keys and the places, read alone from each case file.
#pragma pack(push, 1)
struct LinkPlaces {
  uint32_t count;
  ObjectKey keys[kLinkSlots];
  NodeRef targets[kLinkSlots];
};
#pragma pack(pop)
static_assert(offsetof(CaseRecord, links) == offsetof(CaseRecord, linkCount) + 4 &&
              offsetof(CaseLinkArrays, keys) == 0 &&
              offsetof(CaseLinkArrays, targets) == offsetof(LinkPlaces, targets) - 4 &&
              offsetof(CaseLinkArrays, anchors) == sizeof(LinkPlaces) - 4);

bool ReadLinkPlaces(const ObjectKey& key, LinkPlaces* places) {
  std::string path;
  if (ObjectKeyToFilePath(key.kind, &path, &key, 0) != kPathBuilt ||
      FileLength(path) < static_cast<int64_t>(kCaseRecordSize))
    return false;
  FileHandle file(OpenFile(path, "rb"));
  return file && ReadAtOffset(file.get(), offsetof(CaseRecord, linkCount), places, sizeof *places);
}

// Where the links of every case on disk place the unlisted boards: a link
// holds its target's key and the frame, board and slot it lay at.
void PlaceByLinks(const std::vector<ObjectKey>& boards, std::vector<Unlisted>& unlisted) {
  std::map<ObjectId, size_t> boardOfCase;
  for (size_t u = 0; u < unlisted.size(); ++u)
    for (const ObjectKey& c : CasesOfBoard(unlisted[u].key)) boardOfCase.emplace(IdOf(c), u);
  if (boardOfCase.empty()) return;
  auto record = std::make_unique<LinkPlaces>();
  for (const ObjectKey& board : boards) {
    for (const ObjectKey& c : CasesOfBoard(board)) {
      if (!ReadLinkPlaces(c, record.get())) continue;
      const uint32_t links = std::min<uint32_t>(record->count, kLinkSlots);
      for (uint32_t i = 0; i < links; ++i) {
        const NodeRef& at = record->targets[i];
        auto found = boardOfCase.find(IdOf(record->keys[i]));
        if (found == boardOfCase.end() || at.kind != kNodeCase || at.frame < 0 ||
            at.frame >= kFrameNames || at.board < 0 || at.board >= kBoardSlots)
          continue;
        Unlisted& u = unlisted[found->second];
        if (u.frame < 0) {
          u.frame = at.frame;
          u.slot = at.board;
        } else if (u.frame != at.frame || u.slot != at.board) {
          u.conflicting = true;
        }
      }
    }
  }
  for (Unlisted& u : unlisted)
    if (u.conflicting) u.frame = u.slot = -1;
}

// A damaged header being rebuilt.
struct Rebuilt {
  int frame = 0;
  std::string path;
  const char* damage = "";
  HeldSlots held;
  FrameHeader header{};
  uint32_t end = 0;       // past every slot known to be in use
  size_t placed = 0;      // boards put back at the slots the links gave
  size_t appended = 0;    // boards taken past the known slots
  std::vector<size_t> mine;  // the unlisted boards it took
};

ObjectKey DeletedSlot() {
  ObjectKey key{};
  key.kind = kKindDeletedBoard;
  return key;
}

// Puts the boards the links place in frame r.frame at their slots. Of two
// placed at one slot, the one made later took it: the other was deleted.
void PlaceAtKnownSlots(Rebuilt& r, std::vector<Unlisted>& unlisted) {
  const uint32_t cap = BoardsAFrameHolds();
  std::map<int, size_t> atSlot;  // unlisted boards are in the order made
  for (size_t u = 0; u < unlisted.size(); ++u) {
    Unlisted& b = unlisted[u];
    if (b.frame != r.frame || b.out) continue;
    if (b.slot < static_cast<int>(r.held.slots.size()) || b.slot >= static_cast<int>(cap)) {
      b.out = b.slot < static_cast<int>(r.held.slots.size());  // another board is held there
      if (!b.out) b.frame = b.slot = -1;
      continue;
    }
    auto [at, fresh] = atSlot.try_emplace(b.slot, u);
    if (!fresh) {
      unlisted[at->second].out = true;
      at->second = u;
    }
  }
  for (const auto& [slot, u] : atSlot) {
    ObjectKey key = unlisted[u].key;
    if (unlisted[u].deleted) key.kind = kKindDeletedBoard;
    r.header.boardKeys[slot] = key;
    r.end = std::max<uint32_t>(r.end, static_cast<uint32_t>(slot) + 1);
    unlisted[u].taken = true;
    if (!unlisted[u].deleted) ++r.placed;
    r.mine.push_back(u);
  }
}

// Whether a board that no link places may be taken past the known slots.
bool FreeToTake(const Unlisted& u) { return !u.taken && !u.out && !u.deleted && u.frame < 0; }

// Fills the header's slots below its end that nothing holds as deleted ones,
// and sets its count. Whether any slot holds a live board.
bool CloseHeader(FrameHeader& header, uint32_t end) {
  bool live = false;
  static const ObjectKey kBlank{};
  for (uint32_t j = 0; j < end; ++j) {
    if (std::memcmp(&header.boardKeys[j], &kBlank, sizeof kBlank) == 0)
      header.boardKeys[j] = DeletedSlot();
    live = live || header.boardKeys[j].kind != kKindDeletedBoard;
  }
  header.boardCount = end;
  return live;
}

// A frame with no live board left gets one new, empty board past its known
// slots. Its board is removed again when the header cannot be written.
bool MendWithNewBoard(Rebuilt& r) {
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  key.serial = NextSerial();
  auto board = std::make_unique<BoardRecord>();
  InitBoardRecord(board.get(), "我的白板", &key);
  MakeObjectDirs(key);
  std::string boardPath;
  ObjectKeyToPath(kKindBoard, &boardPath, &key, 0);
  if (CreateFileWith(boardPath, board.get(), kBoardRecordSize, true) != CreateResult::kCreated)
    return false;
  const uint32_t cap = std::max<uint32_t>(BoardsAFrameHolds(), 1);
  const uint32_t slot = std::min<uint32_t>(r.end, cap - 1);
  r.header.boardKeys[slot] = key;
  CloseHeader(r.header, slot + 1);
  if (MendFile(r.path, &r.header, kFrameHeaderSize,
               FormatText("%s，没有找到属于它的白板文件，已加上一个新白板", r.damage)))
    return true;
  RemoveStoreFile(boardPath);  // its creation may still be queued
  return false;
}

// Makes new frames for the boards no header lists once "root.frame" was
// rebuilt: each a new header file, then the list naming it.
void GatherIntoNewFrames(const std::string& folder, std::vector<Unlisted>& unlisted) {
  const std::string rootPath = folder + "root.frame";
  auto root = std::make_unique<FrameRoot>();
  if (!ReadRecordFile(rootPath, root.get(), kFrameRootSize)) return;
  size_t next = 0;
  while (root->frameCount < static_cast<uint32_t>(kFrameNames)) {
    FrameHeader header{};
    std::vector<size_t> taken;
    for (; next < unlisted.size() && taken.size() < BoardsAFrameHolds(); ++next) {
      if (!FreeToTake(unlisted[next])) continue;
      header.boardKeys[taken.size()] = unlisted[next].key;
      taken.push_back(next);
    }
    if (taken.empty()) break;
    header.boardCount = static_cast<uint32_t>(taken.size());
    ObjectKey key{};
    MakeObjectKey(kKindFrameHeader, &key);
    std::string path;
    int draws = 0;
    do {
      key.serial = NextSerial();
      ObjectKeyToFilePath(kKindFrameHeader, &path, &key, 0);
    } while (PathExists(path) && ++draws < kSerialDraws);
    if (draws == kSerialDraws) break;
    const uint32_t n = root->frameCount;
    if (!MendFile(path, &header, kFrameHeaderSize,
                  FormatText("框架列表已重建，有 %zu 个白板文件不属于任何框架，已收入这个新框架",
                             taken.size())))
      break;
    root->frameCount = n + 1;
    std::memset(root->names[n], 0, sizeof root->names[n]);
    std::snprintf(root->names[n], sizeof root->names[n], "框架%u", n + 1);
    root->headerKeys[n] = key;
    // The list was made in this open: its original, if any, is kept already.
    if (!ReplaceFileContents(rootPath, root.get(), kFrameRootSize)) {
      RemoveFile(path);  // listed nowhere, it would claim its boards for good
      break;
    }
    NoteRepair(FormatText("已加上框架%u，收入不属于任何框架的白板", n + 1), rootPath);
    for (size_t u : taken) unlisted[u].taken = true;
  }
}

}  // namespace

void MendFrameHeaders(bool rootRebuilt) {
  const std::string folder = g_workspaceRoot + "0\\frame\\";
  auto root = std::make_unique<FrameRoot>();
  if (!ReadRecordFile(folder + "root.frame", root.get(), kFrameRootSize)) return;
  const uint32_t frames = std::min<uint32_t>(root->frameCount, kFrameNames);
  std::vector<Rebuilt> damaged;
  std::vector<bool> whole(kFrameNames, false);  // frames whose header is left as it is
  for (uint32_t i = 0; i < frames; ++i) {
    if (root->names[i][0] == '\0') continue;
    std::string path;
    ObjectKeyToFilePath(kKindFrameHeader, &path, &root->headerKeys[i], 0);
    if (FileLength(path) >= kFrameHeaderSize || (FileLength(path) < 0 && PathExists(path))) {
      whole[i] = true;  // a folder there is left alone too
      continue;
    }
    Rebuilt& r = damaged.emplace_back();
    r.frame = static_cast<int>(i);
    r.path = path;
    r.damage = PathExists(path) ? "框架文件为空或不完整" : "框架文件丢失";
  }
  if (damaged.empty() && !rootRebuilt) return;

  const std::set<ObjectId> listed = BoardsListed(folder);
  const std::vector<ObjectKey> boards = BoardFilesOnDisk(folder);
  std::vector<Unlisted> unlisted;
  MonthsOnDisk months;
  for (const ObjectKey& board : boards) {
    if (listed.count(IdOf(board))) continue;
    Unlisted u{board};
    const std::vector<ObjectKey> cases = CasesOfBoard(board);
    u.deleted = !cases.empty() && std::all_of(cases.begin(), cases.end(), [&](const ObjectKey& c) {
      return months.MarkedDeleted(c);
    });
    unlisted.push_back(u);
  }
  // The rebuilt list numbers the frames anew: the links' frame numbers name
  // the old ones.
  if (!rootRebuilt) PlaceByLinks(boards, unlisted);
  for (Unlisted& u : unlisted)
    if (u.frame >= 0 && whole[static_cast<size_t>(u.frame)]) u.out = true;  // deleted there

  for (Rebuilt& r : damaged) {
    r.held = SlotsHeld(r.path, BoardsAFrameHolds());
    std::copy(r.held.slots.begin(), r.held.slots.end(), r.header.boardKeys);
    r.end = std::max<uint32_t>(static_cast<uint32_t>(r.held.slots.size()), r.held.count);
    PlaceAtKnownSlots(r, unlisted);
  }
  for (Unlisted& u : unlisted)  // placed in a frame that is neither whole nor damaged
    if (!u.taken && !u.out && u.frame >= 0) u.frame = u.slot = -1;

  size_t next = 0;  // the first board no rebuilt header has taken yet
  for (Rebuilt& r : damaged) {
    const size_t first = next;
    for (; next < unlisted.size() && r.end < BoardsAFrameHolds(); ++next) {
      if (!FreeToTake(unlisted[next])) continue;
      r.header.boardKeys[r.end++] = unlisted[next].key;
      unlisted[next].taken = true;
      r.mine.push_back(next);
      ++r.appended;
    }
    const bool live = CloseHeader(r.header, r.end);
    const bool written =
        live ? MendFile(r.path, &r.header, kFrameHeaderSize,
                        FormatText("%s，已按其中仍完整的 %zu 个白板、链接指明位置的 %zu 个白板和不属于其他"
                                   "框架的 %zu 个白板文件重建",
                                   r.damage, r.held.slots.size(), r.placed, r.appended))
             : MendWithNewBoard(r);
    if (written) continue;
    for (size_t u : r.mine) unlisted[u].taken = false;  // left where they are
    next = first;  // for the next damaged frame
  }

  if (rootRebuilt) GatherIntoNewFrames(folder, unlisted);
  size_t deleted = 0, left = 0;
  for (const Unlisted& u : unlisted) {
    if (u.taken) continue;
    if (u.deleted || u.out)
      ++deleted;
    else
      ++left;
  }
  if (deleted > 0)
    NoteRepair(FormatText("有 %zu 个白板文件不属于任何框架，磁盘上的记录表明它们已被删除，仍按删除处理",
                          deleted),
               folder);
  if (left > 0)
    NoteRepair(FormatText("还有 %zu 个白板文件不属于任何框架，受损的框架已放不下，它们仍在原处", left),
               folder);
}
