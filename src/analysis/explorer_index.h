// The explorer's index of case nodes by location, so that the repeat search
// of a new child looks only at nodes of the same case instead of walking
// the tree built so far.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "storage/node_ref.h"

struct ExplorerNode;

class ExplorerNodeIndex {
 public:
  void Add(ExplorerNode* node);
  // The case nodes whose frame, board and slot equal key's (the kind word
  // is not compared), in no particular order.
  std::vector<ExplorerNode*> Candidates(const NodeRef& key) const;
  void Clear() { nodes_.clear(); }

 private:
  static uint64_t Pack(const NodeRef& key);
  std::unordered_map<uint64_t, std::vector<ExplorerNode*>> nodes_;
};

// Orders nodes of one tree as a pre-order walk from the root meets them.
void SortPreorder(std::vector<ExplorerNode*>& nodes);
