// Position clouds: 1,000 random points around a base point that the space
// view of the relation explorer gives a case, a problem or a problem
// element, kept in a ".pos" file beside the object so it looks the same
// every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/node_ref.h"
#include "storage/object_key.h"

inline constexpr uint32_t kPosCloudPoints = 1000;
inline constexpr uint32_t kPosCloudSize = 12004;
inline constexpr int kProblemCloudBlocks = 11;  // the problem, then its ten elements

#pragma pack(push, 1)
struct PosPoint {
  float x, y, z;
};
struct PosCloud {
  uint32_t count;                     // 1000
  PosPoint points[kPosCloudPoints];   // point 0 is the base (10, 10, 10)
};
#pragma pack(pop)
static_assert(sizeof(PosPoint) == 12);
static_assert(offsetof(PosCloud, points) == 4);
static_assert(sizeof(PosCloud) == kPosCloudSize);

// A fresh block: point 0 at (10, 10, 10), every other point spread around
// it (x 10 +-105 +-r*90, y 10 +-115 +-r*80, z 10 +-125 +-r*70).
void GeneratePosCloud(PosCloud* out);

// The cloud of a case (kind 0: frame, board, slot), a problem (kind 1:
// problem index in the frame field) or a problem element (kind 2: problem
// index, element index in the board field), generated and written first
// when its file does not exist. Other kinds, and objects that do not exist,
// leave *out unchanged; so does a file that cannot be read (for a case, out
// then holds the generated block).
void LoadPosCloud(PosCloud* out, const NodeRef& object);

// Deletes the ".pos" file of a case (kind 0) or a problem (kind 1).
void DeletePosCloud(const NodeRef& object);

// The ".pos" file of a case (beside its ".case" file) and of a problem (in
// "0\problem\"), from the object's own key.
std::string CasePosCloudPath(const ObjectKey& key);
std::string ProblemPosCloudPath(const ObjectKey& key);

// A cloud file of `blocks` blocks made whole from what a cut one still
// holds: every point that lies whole in it stays where it was, so the
// object looks as before as far as the file lets it; the rest is generated
// anew, and each block's count and base point are as every block's.
std::string CompletePosCloud(std::string_view held, int blocks);
