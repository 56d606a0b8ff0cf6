// The loaded cases found by their key (time key and serial, the fields
// their files are named by): where a link's target lies now, whatever slot
// the link remembers. Built over the grid once every board is in memory.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "storage/node_ref.h"
#include "storage/object_key.h"

class CaseKeyIndex {
 public:
  // Every case loaded in the grid, on every loaded board of the frames
  // "root.frame" lists. A key held twice keeps its first place.
  static CaseKeyIndex OfLoadedCases();

  // Where the case with this key lies, or null when no loaded case has it.
  const NodeRef* Find(const ObjectKey& key) const;

 private:
  std::unordered_map<uint64_t, NodeRef> where_;
};
