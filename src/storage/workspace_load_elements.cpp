// The load's check of the problems' elements against the loaded cases.
#include <string>
#include <unordered_set>

#include "storage/entry_list.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/workspace_load_mend.h"

namespace {

// The loaded cases as an element names them: by time key and serial, or by
// time key alone for an element key without a serial.
class LoadedCaseKeys {
 public:
  LoadedCaseKeys() {
    ForEachLoadedCase([this](const NodeRef&, const CaseRecord* record) {
      const int64_t time = ObjectTimeKey(record->ownKey);
      times_.insert(time);
      named_.insert(Named(time, record->ownKey.serial));
    });
  }
  bool Holds(const ObjectKey& key) const {
    const int64_t time = ObjectTimeKey(key);
    return key.serial == 0 ? times_.count(time) != 0 : named_.count(Named(time, key.serial)) != 0;
  }

 private:
  // A time key is below 3 * 10^13: with the serial beside it the pair fits.
  static uint64_t Named(int64_t time, uint16_t serial) {
    return static_cast<uint64_t>(time) << 16 | serial;
  }
  std::unordered_set<int64_t> times_;
  std::unordered_set<uint64_t> named_;
};

// Drops from one element the cases no loaded case is; how many went.
uint32_t DropGoneCases(ProblemElement* element, const LoadedCaseKeys& loaded) {
  uint32_t dropped = 0;
  uint32_t count = static_cast<uint32_t>(element->nodeCount);
  for (uint32_t i = 0; i < count;) {
    if (loaded.Holds(element->nodeKeys[i])) {
      ++i;
      continue;
    }
    RemoveEntryAt(element->nodeKeys, count, i);
    RemoveEntryAt(element->nodeRefs, count, i);
    --count;
    ++dropped;
  }
  element->nodeCount = static_cast<int32_t>(count);
  return dropped;
}

}  // namespace

LoadResult DropUnlistedCasesFromElements() {
  const LoadedCaseKeys loaded;
  LoadResult result = kLoadDone;
  for (uint32_t p = 0; p < g_problemTable.root.count && p < kProblemSlots; ++p) {
    ProblemRecord* problem = GetProblemRecord(static_cast<int>(p));
    std::string path;
    if (!problem || !ProblemFilePath(problem->ownKey, &path)) continue;
    // Looked at on a copy: the problem in memory changes only once its
    // original is kept.
    auto mended = std::make_unique<ProblemRecord>(*problem);
    uint32_t dropped = 0;
    for (ProblemElement& element : mended->elements) dropped += DropGoneCases(&element, loaded);
    if (dropped == 0) continue;
    if (!BackUpBeforeRepair(path)) {
      result = kLoadNotWritten;
      continue;
    }
    *problem = *mended;
    if (SaveProblemElement(static_cast<int>(p), 0) != kProblemOk) {
      result = kLoadNotWritten;
      continue;
    }
    NoteRepair(FormatText("问题的要素中有 %u 个案例已不在任何白板上（其文件未能写入或已丢失），已移除",
                          dropped),
               path);
  }
  return result;
}
