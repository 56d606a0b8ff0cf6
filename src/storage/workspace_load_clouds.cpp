// The load's check of the position clouds of the loaded cases and problems.
#include <string>

#include "storage/folder_listing.h"
#include "storage/frame_board.h"
#include "storage/pos_cloud.h"
#include "storage/problem_store.h"
#include "storage/workspace_load_mend.h"

namespace {

// A cloud file too short for its blocks (emptied or cut short, as a power
// cut leaves one) would show its object at the origin of the space view
// for good: it is made whole, its original kept and the user to be told.
// Anything else there (a folder, a file that cannot be read) is left alone.
// False when the original could not be kept or the file written.
bool MendCloud(const std::string& path, int blocks) {
  // Most objects were never shown in the space view: the folder's listing
  // answers for them without a look at the disk.
  if (!ListedPathExists(path)) return true;
  const int64_t length = StoreFileLength(path);
  if (length < 0 || length >= static_cast<int64_t>(blocks) * kPosCloudSize) return true;
  std::string held;
  if (!ReadStoreFile(path, &held, static_cast<size_t>(blocks) * kPosCloudSize)) return true;
  const std::string whole = CompletePosCloud(held, blocks);
  if (!BackUpBeforeRepair(path) || !RememberUntoldRepair(kUntoldFilesDamaged) ||
      !ReplaceFileWith(path, whole.data(), whole.size()))
    return false;
  NoteRepair("位置云文件为空或不完整，已保留其中完整的点并补全", path);
  return true;
}

}  // namespace

LoadResult MendCutPosClouds() {
  bool written = true;
  ForEachLoadedCase([&](const NodeRef&, const CaseRecord* record) {
    if (!MendCloud(CasePosCloudPath(record->ownKey), 1)) written = false;
  });
  for (uint32_t p = 0; p < g_problemTable.root.count && p < kProblemSlots; ++p) {
    const ProblemRecord* problem = GetProblemRecord(static_cast<int>(p));
    if (problem && !MendCloud(ProblemPosCloudPath(problem->ownKey), kProblemCloudBlocks))
      written = false;
  }
  return written ? kLoadDone : kLoadNotWritten;
}
