// The mends of the open for the store's lists and for store files that
// hold no whole record: emptied or cut short, as a power cut can leave a
// file whose name reached the disk before its data. Such a file is damage
// like a lost one, and is mended as the load mends a lost file; the lists
// that a lost or cut file would leave the load unable to read (the four
// roots, a frame header, a problem or a sentry) are rebuilt or lose the
// entry. A lost root whose folder holds nothing it could list is no damage:
// the loaders create it as for a new workspace. Each original is kept in
// the repair set first, the user is to be told (UntoldRepairs), and the
// mend is noted once written.
#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/unique_fd.h"
#include "storage/capacities.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/repair_backup.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_load_mend.h"

// A list made anew is there when this returns, after what was queued before
// it (a frame's new board before the header that lists it).
bool MendFile(const std::string& path, const void* data, size_t size, std::string_view note) {
  if (!BackUpBeforeRepair(path) || !RememberUntoldRepair(kUntoldFilesDamaged)) return false;
  bool written = false;
  if (PathExists(path)) {
    written = ReplaceFileContents(path, data, size);
  } else {
    FinishStoreWrites();
    FileHandle made;  // held, the creation is made at once rather than queued
    written = CreateFileWith(path, data, size, true, &made) == CreateResult::kCreated;
  }
  if (written) NoteRepair(note, path);
  return written;
}

// System names are ASCII for every store file.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  UniqueFd dir(::open(OsPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* stream = dir.valid() ? ::fdopendir(dir.get()) : nullptr;
  if (!stream) return names;
  dir.release();  // the stream owns it now
  while (const dirent* entry = ::readdir(stream)) names.emplace_back(entry->d_name);
  ::closedir(stream);
  return names;
}

ObjectKey KeyOfFileName(uint16_t kind, unsigned year, unsigned month, unsigned day, unsigned hour,
                        unsigned minute, unsigned second, unsigned serial) {
  ObjectKey key{};
  key.kind = kind;
  key.year = static_cast<uint16_t>(year);
  key.month = static_cast<uint8_t>(month);
  key.day = static_cast<uint8_t>(day);
  key.hour = static_cast<uint8_t>(hour);
  key.minute = static_cast<uint8_t>(minute);
  key.second = static_cast<uint8_t>(second);
  key.serial = static_cast<uint16_t>(serial);
  return key;
}

std::vector<ObjectKey> KeysOfWholeFiles(const std::string& folder, const char* format,
                                        uint16_t kind, int64_t recordSize) {
  std::vector<ObjectKey> keys;
  for (const std::string& name : NamesIn(folder)) {
    unsigned year, month, day, hour, minute, second, serial;
    int used = -1;
    if (std::sscanf(name.c_str(), format, &year, &month, &day, &hour, &minute, &second, &serial,
                    &used) != 7 ||
        used != static_cast<int>(name.size()) || year > 0xFFFF || month < 1 || month > 12 ||
        day > 31 || hour > 23 || minute > 59 || second > 59 || serial > 0xFFFF)
      continue;
    if (FileLength(folder + name) < recordSize) continue;
    keys.push_back(KeyOfFileName(kind, year, month, day, hour, minute, second, serial));
  }
  std::sort(keys.begin(), keys.end(), [](const ObjectKey& a, const ObjectKey& b) {
    const int64_t ta = ObjectTimeKey(a), tb = ObjectTimeKey(b);
    return ta != tb ? ta < tb : a.serial < b.serial;
  });
  return keys;
}

namespace {

// A regular file there, too short to hold its record.
bool IsCutFile(const std::string& path, int64_t recordSize) {
  const int64_t length = FileLength(path);
  return length >= 0 && length < recordSize;
}

// How a root file stands: whole (or something else in its place, a folder,
// a file that cannot be read: left alone), cut short, or lost.
enum class RootState : uint8_t { kLeftAlone, kCut, kLost };
RootState StateOfRoot(const std::string& path, int64_t recordSize) {
  if (IsCutFile(path, recordSize)) return RootState::kCut;
  return PathExists(path) ? RootState::kLeftAlone : RootState::kLost;
}

// The note of a rebuilt root: what was wrong with it, then what was done.
std::string RootNote(RootState state, const char* rebuilt) {
  return std::string(state == RootState::kLost ? "列表文件丢失" : "列表文件为空或不完整") + "，" +
         rebuilt;
}

// "root.frame" is rebuilt from the frame headers in its folder, each frame
// named anew. A cut one with no header beside it is taken away, and a lost
// one with none is left lost: the load then seeds a new workspace. True
// when it was rebuilt.
bool MendFrameRoot() {
  const std::string folder = g_workspaceRoot + "0\\frame\\";
  const std::string path = folder + "root.frame";
  const RootState state = StateOfRoot(path, kFrameRootSize);
  if (state == RootState::kLeftAlone) return false;
  std::vector<ObjectKey> headers =
      KeysOfWholeFiles(folder, "%4u_%2u_%2u_%2u%2u%2u_%8X%n", kKindFrameHeader, kFrameHeaderSize);
  if (headers.size() > static_cast<size_t>(kFrameNames)) headers.resize(kFrameNames);
  if (headers.empty()) {
    if (state == RootState::kCut && BackUpBeforeRepair(path) &&
        RememberUntoldRepair(kUntoldFilesDamaged) && RemoveFile(path))
      NoteRepair("框架列表文件为空或不完整，也没有框架文件，已按新工作区重建", path);
    return false;
  }
  auto root = std::make_unique<FrameRoot>();
  root->frameCount = static_cast<uint32_t>(headers.size());
  for (size_t i = 0; i < headers.size(); ++i) {
    std::snprintf(root->names[i], sizeof root->names[i], "框架%zu", i + 1);
    root->headerKeys[i] = headers[i];
  }
  return MendFile(path, root.get(), kFrameRootSize,
                  RootNote(state, "已按 0\\frame 中的框架文件重建（框架已重新命名）"));
}

// A problem or sentry root is rebuilt from the whole record files in its
// folder; a lost one with none there is left for its loader to create.
template <class Root>
void MendListRoot(const char* name, const char* format, uint16_t kind, int64_t recordSize,
                  int slots) {
  const std::string folder = g_workspaceRoot + "0\\" + name + "\\";
  const std::string path = folder + "root." + name;
  const RootState state = StateOfRoot(path, sizeof(Root));
  if (state == RootState::kLeftAlone) return;
  std::vector<ObjectKey> keys = KeysOfWholeFiles(folder, format, kind, recordSize);
  if (state == RootState::kLost && keys.empty()) return;
  if (keys.size() > static_cast<size_t>(slots)) keys.resize(static_cast<size_t>(slots));
  auto root = std::make_unique<Root>();
  root->count = static_cast<uint32_t>(keys.size());
  std::copy(keys.begin(), keys.end(), root->keys);
  MendFile(path, root.get(), sizeof(Root), RootNote(state, "已按文件夹中的记录文件重建"));
}

// Whether a year folder holds a month file ("MM.timeline", months 1..12).
bool HoldsMonthFile(const std::string& yearFolder) {
  for (const std::string& name : NamesIn(yearFolder)) {
    unsigned month = 0;
    int used = -1;
    if (std::sscanf(name.c_str(), "%2u.timeline%n", &month, &used) == 1 &&
        used == static_cast<int>(name.size()) && name.size() == 11 && month >= 1 && month <= 12)
      return true;
  }
  return false;
}

// "root.timeline" gets the flag of every year folder that holds a month
// file; a lost one with no such folder is left for the index to create.
void MendTimelineRoot() {
  const std::string folder = g_workspaceRoot + "0\\timeline\\";
  const std::string path = folder + "root.timeline";
  const RootState state = StateOfRoot(path, kTimelineRootSize);
  if (state == RootState::kLeftAlone) return;
  auto root = std::make_unique<TimelineRoot>();
  for (const std::string& name : NamesIn(folder)) {
    unsigned year = 0;
    int used = -1;
    if (std::sscanf(name.c_str(), "%4u%n", &year, &used) == 1 && used == 4 && name.size() == 4 &&
        year < static_cast<unsigned>(kTimelineYears) && !root->yearFlags[year] &&
        HoldsMonthFile(folder + name + "\\")) {
      root->yearFlags[year] = 1;
      ++root->yearCount;
    }
  }
  if (state == RootState::kLost && root->yearCount == 0) return;
  MendFile(path, root.get(), kTimelineRootSize, RootNote(state, "已按年份文件夹重建"));
}

// Problems and sentries whose file is lost or cut leave their list.
template <class Root>
void DropListedKeysOfCutFiles(const char* name, int64_t recordSize,
                              const std::function<std::string(const ObjectKey&)>& pathOf) {
  const std::string rootPath = g_workspaceRoot + "0\\" + name + "\\root." + name;
  auto root = std::make_unique<Root>();
  if (!ReadRecordFile(rootPath, root.get(), sizeof(Root))) return;
  const uint32_t count = std::min<uint32_t>(root->count, kRootKeySlots);
  uint32_t kept = 0;
  std::vector<std::string> dropped;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string path = pathOf(root->keys[i]);
    const bool gone = !PathExists(path) || IsCutFile(path, recordSize);
    if (gone && !BackUpBeforeRepair(path)) return;
    if (gone)
      dropped.push_back(path);
    else
      root->keys[kept++] = root->keys[i];
  }
  if (dropped.empty()) return;
  std::fill(root->keys + kept, root->keys + count, ObjectKey{});
  root->count = kept;
  if (!MendFile(rootPath, root.get(), sizeof(Root), "列表中的记录文件丢失、为空或不完整，已从列表移除"))
    return;
  for (const std::string& path : dropped) NoteRepair("记录文件丢失、为空或不完整，已从列表移除", path);
}

}  // namespace

void MendCutStoreLists() {
  const bool frameRootRebuilt = MendFrameRoot();
  MendListRoot<ProblemRoot>("problem", "%4u_%2u_%2u_%2u_%2u_%2u_%8X.problem%n", kKindProblem,
                            kProblemRecordSize, kProblemSlots);
  MendListRoot<SentryRoot>("sentry", "%4u_%2u_%2u_%2u_%2u_%2u_%8X.sentry%n", kKindSentry,
                           kSentryRecordSize, kSentrySlots);
  MendTimelineRoot();
  MendFrameHeaders(frameRootRebuilt);
  DropListedKeysOfCutFiles<ProblemRoot>("problem", kProblemRecordSize, [](const ObjectKey& key) {
    std::string path;
    ProblemFilePath(key, &path);
    return path;
  });
  DropListedKeysOfCutFiles<SentryRoot>("sentry", kSentryRecordSize, SentryFilePath);
}
