/*
 * Keeps the ".pos" position clouds of cases, problems and problem elements. LoadPosCloud turns a
 * NodeRef into the object's own key through the case or problem record, builds the path, and
 * creates the file from freshly generated blocks when it is missing. A case file holds one block;
 * a problem file holds eleven: the problem, then its elements. ReadBlock takes one block out of a
 * file by offset. CompletePosCloud rebuilds a cut file block by block.
 */
#include "storage/pos_cloud.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/random.h"
#include "storage/case_grid.h"
#include "storage/problem_store.h"
#include "storage/store_file.h"

namespace {

// The graphics kit's generator: the clouds are visual jitter, and the exact
// sequence is no part of the file.
float Sign() { return random(2) ? 1.0f : -1.0f; }

// One coordinate: the draws come as sign s, value r, then the offset's sign.
float Coordinate(float offset, float spread) {
  // Separate statements fix the order of the three draws, which would be unspecified inside one
  // expression.
  float s = Sign();
  float r = static_cast<float>(randomf());
  float o = Sign();
  // With offset 105, spread 90, s = -1, r = 0.5 and o = +1 this gives 10 + 105 - 45 = 70.
  return 10.0f + o * offset + s * r * spread;
}

// Reads block `block` of a cloud file into out; out is untouched on failure.
bool ReadBlock(const std::string& path, int block, PosCloud* out) {
  std::string bytes;
  if (!ReadStoreFile(path, &bytes)) return false;
  PosCloud read;
  std::memset(&read, 0, sizeof read);  // the part not in the file reads as zeros
  // For example, block 1 of a 15000-byte file starts at 12004, so only 2996 bytes are copied and
  // the rest stays zero.
  const size_t at = static_cast<size_t>(block) * kPosCloudSize;
  if (at < bytes.size()) std::memcpy(&read, bytes.data() + at, std::min<size_t>(kPosCloudSize, bytes.size() - at));
  read.count = CapAt(read.count, kPosCloudPoints);
  *out = read;
  return true;
}

}  // namespace

std::string CasePosCloudPath(const ObjectKey& k) {
  return FormatText("%s1\\case\\%04u\\%02u\\%02u\\%02u_%02u_%02u_%08X.pos", g_workspaceRoot.c_str(),
                    k.year, k.month, k.day, k.hour, k.minute, k.second, k.serial);
}

std::string ProblemPosCloudPath(const ObjectKey& k) {
  return FormatText("%s0\\problem\\%04u_%02u_%02u_%02u_%02u_%02u_%08X.pos", g_workspaceRoot.c_str(),
                    k.year, k.month, k.day, k.hour, k.minute, k.second, k.serial);
}

std::string CompletePosCloud(std::string_view held, int blocks) {
  std::string whole(static_cast<size_t>(blocks) * kPosCloudSize, '\0');
  for (int b = 0; b < blocks; ++b) {
    PosCloud block;
    GeneratePosCloud(&block);
    const size_t at = static_cast<size_t>(b) * kPosCloudSize;
    // With 100 bytes held in block 1, there is 100 and points is (100 - 4) / 12 = 8. Points 1..7
    // are copied; count and point 0 stay as generated.
    const size_t there = held.size() > at ? std::min<size_t>(held.size() - at, kPosCloudSize) : 0;
    const size_t points = there > offsetof(PosCloud, points)
                              ? (there - offsetof(PosCloud, points)) / sizeof(PosPoint)
                              : 0;
    // Point 0 is the base of every block.
    if (points > 1)
      std::memcpy(&block.points[1], held.data() + at + offsetof(PosCloud, points) + sizeof(PosPoint),
                  (points - 1) * sizeof(PosPoint));
    std::memcpy(whole.data() + at, &block, sizeof block);
  }
  return whole;
}

void GeneratePosCloud(PosCloud* out) {
  out->count = kPosCloudPoints;
  out->points[0] = {10.0f, 10.0f, 10.0f};
  for (uint32_t i = 1; i < kPosCloudPoints; ++i) {
    float x = Coordinate(105.0f, 90.0f);
    float y = Coordinate(115.0f, 80.0f);
    float z = Coordinate(125.0f, 70.0f);
    out->points[i] = {x, y, z};
  }
}

void LoadPosCloud(PosCloud* out, const NodeRef& object) {
  if (!out) return;
  if (object.kind == kNodeCase) {
    const CaseRecord* record = GetCaseRecord(object);
    if (!record) return;
    std::string path = CasePosCloudPath(record->ownKey);
    if (!StoreFileExists(path)) {
      GeneratePosCloud(out);
      CreateFileWith(path, out, kPosCloudSize, true);
    }
    // If this read fails, out keeps the block generated just above.
    ReadBlock(path, 0, out);
    return;
  }
  if (object.kind != kNodeProblem && object.kind != kNodeProblemElement) return;
  const ProblemRecord* problem = GetProblemRecord(object.frame);
  if (!problem) return;
  int block = 0;
  if (object.kind == kNodeProblemElement) {
    if (object.board < 0 || object.board >= kProblemElements) return;
    // Block 0 is the problem itself, so element e is block e + 1. For example, element 9 is block
    // 10 of 11.
    block = object.board + 1;
  }
  std::string path = ProblemPosCloudPath(problem->ownKey);
  if (StoreFileExists(path)) {  // its creation may still be queued
    ReadBlock(path, block, out);
    return;
  }
  // Every block is generated and written, and the asked block is handed back straight from memory
  // without reading the file.
  std::vector<PosCloud> blocks(kProblemCloudBlocks);
  for (PosCloud& b : blocks) GeneratePosCloud(&b);
  CreateFileWith(path, blocks.data(), blocks.size() * sizeof(PosCloud), true);
  *out = blocks[static_cast<size_t>(block)];
}

void DeletePosCloud(const NodeRef& object) {
  std::string path;
  if (object.kind == kNodeCase) {
    const CaseRecord* record = GetCaseRecord(object);
    if (!record) return;
    path = CasePosCloudPath(record->ownKey);
  } else if (object.kind == kNodeProblem) {
    const ProblemRecord* problem = GetProblemRecord(object.frame);
    if (!problem) return;
    path = ProblemPosCloudPath(problem->ownKey);
  } else {
    return;
  }
  RemoveStoreFile(path);
}
