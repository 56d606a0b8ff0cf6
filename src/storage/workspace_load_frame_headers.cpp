// The open's mend of a frame header that is lost, emptied or cut short (a
// power cut can leave a name whose data never reached the disk). A board's
// file does not say which frame it belongs to: only the header that lists
// it does. So the mended header keeps every slot the damaged file still
// holds whole, in its place, and takes the board files of the frame folder
// that no header there lists, in the order they were made. A board another
// header lists, even as a deleted slot, is never taken: it is that frame's.
// When more than one header is damaged, nothing tells their boards apart:
// the first of them in the frame list takes the boards nobody lists, up to
// what a frame may hold, and the next takes the rest. Boards past what the
// damaged frames can hold stay on disk, unlisted, and the notes say so.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "storage/capacities.h"
#include "storage/entry_list.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/random.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"
#include "storage/workspace_load.h"
#include "storage/workspace_load_mend.h"

namespace {

constexpr const char* kHeaderNames = "%4u_%2u_%2u_%2u%2u%2u_%8X%n";

// What names a board's files: its time and serial. A deleted slot keeps
// both under another kind.
using BoardId = std::pair<int64_t, uint16_t>;
BoardId IdOf(const ObjectKey& key) { return {ObjectTimeKey(key), key.serial}; }

uint32_t BoardsAFrameHolds() {
  return static_cast<uint32_t>(ClampTo<int32_t>(g_maxBoardsPerFrame, 0, kBoardSlots));
}

// The slots a header file still holds whole, up to cap: those below its
// count whose 16 bytes are all there (none when even the count is cut off),
// without the never-written entries at the end.
std::vector<ObjectKey> SlotsHeld(const std::string& path, uint32_t cap) {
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
  cap = std::min<uint32_t>(cap, static_cast<uint32_t>(whole));
  const uint32_t count = CountOfStoredEntries(header->boardKeys, header->boardCount, cap);
  return {header->boardKeys, header->boardKeys + count};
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
std::set<BoardId> BoardsListed(const std::string& frameFolder) {
  std::set<BoardId> listed;
  for (const ObjectKey& header : KeysOfWholeFiles(frameFolder, kHeaderNames, kKindFrameHeader, 0)) {
    std::string path;
    ObjectKeyToFilePath(kKindFrameHeader, &path, &header, 0);
    for (const ObjectKey& board : SlotsHeld(path, kBoardSlots)) listed.insert(IdOf(board));
  }
  return listed;
}

// A frame none of whose boards is left gets one new, empty board.
void MendWithNewBoard(const std::string& path, const char* damage) {
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  key.serial = NextSerial();
  auto board = std::make_unique<BoardRecord>();
  InitBoardRecord(board.get(), "我的白板", &key);
  MakeObjectDirs(key);
  std::string boardPath;
  ObjectKeyToPath(kKindBoard, &boardPath, &key, 0);
  if (CreateFileWith(boardPath, board.get(), kBoardRecordSize, true) != CreateResult::kCreated)
    return;
  FrameHeader header{};
  header.boardCount = 1;
  header.boardKeys[0] = key;
  if (!MendFile(path, &header, kFrameHeaderSize,
                FormatText("%s，没有找到属于它的白板文件，已换成只有一个新白板的框架", damage)))
    RemoveStoreFile(boardPath);  // its creation may still be queued
}

}  // namespace

void MendFrameHeaders() {
  const std::string folder = g_workspaceRoot + "0\\frame\\";
  auto root = std::make_unique<FrameRoot>();
  if (!ReadRecordFile(folder + "root.frame", root.get(), kFrameRootSize)) return;
  const uint32_t frames = std::min<uint32_t>(root->frameCount, kFrameNames);
  std::vector<std::string> damaged;
  for (uint32_t i = 0; i < frames; ++i) {
    if (root->names[i][0] == '\0') continue;
    std::string path;
    ObjectKeyToFilePath(kKindFrameHeader, &path, &root->headerKeys[i], 0);
    if (FileLength(path) >= kFrameHeaderSize) continue;
    if (FileLength(path) < 0 && PathExists(path)) continue;  // a folder there: left alone
    damaged.push_back(path);
  }
  if (damaged.empty()) return;

  const std::set<BoardId> listed = BoardsListed(folder);
  std::vector<ObjectKey> unlisted;
  for (const ObjectKey& board : BoardFilesOnDisk(folder))
    if (!listed.count(IdOf(board))) unlisted.push_back(board);

  size_t next = 0;  // the first board no mended header has taken yet
  for (const std::string& path : damaged) {
    const char* damage = PathExists(path) ? "框架文件为空或不完整" : "框架文件丢失";
    const std::vector<ObjectKey> held = SlotsHeld(path, BoardsAFrameHolds());
    FrameHeader header{};
    std::copy(held.begin(), held.end(), header.boardKeys);
    uint32_t count = static_cast<uint32_t>(held.size());
    const size_t first = next;
    while (count < BoardsAFrameHolds() && next < unlisted.size())
      header.boardKeys[count++] = unlisted[next++];
    if (count == 0) {
      MendWithNewBoard(path, damage);
      continue;
    }
    header.boardCount = count;
    const std::string note =
        FormatText("%s，已按其中仍完整的 %zu 个白板和不属于其他框架的 %zu 个白板文件重建", damage,
                   held.size(), next - first);
    if (!MendFile(path, &header, kFrameHeaderSize, note)) next = first;  // for the next one
  }
  if (next < unlisted.size())
    NoteRepair(FormatText("还有 %zu 个白板文件不属于任何框架，受损的框架已放不下，它们仍在原处",
                          unlisted.size() - next),
               folder);
}
