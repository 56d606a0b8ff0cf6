// The explorer's node index and the pre-order comparison of two nodes.
#include "analysis/explorer_index.h"

#include <algorithm>

#include "analysis/explorer.h"

uint64_t ExplorerNodeIndex::Pack(const NodeRef& key) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(key.frame)) << 40) ^
         (static_cast<uint64_t>(static_cast<uint32_t>(key.board)) << 20) ^
         static_cast<uint64_t>(static_cast<uint32_t>(key.slot));
}

void ExplorerNodeIndex::Add(ExplorerNode* node) { nodes_[Pack(node->key)].push_back(node); }

std::vector<ExplorerNode*> ExplorerNodeIndex::Candidates(const NodeRef& key) const {
  std::vector<ExplorerNode*> out;
  auto it = nodes_.find(Pack(key));
  if (it == nodes_.end()) return out;
  for (ExplorerNode* n : it->second)
    if (n->key.frame == key.frame && n->key.board == key.board && n->key.slot == key.slot) out.push_back(n);
  return out;
}

namespace {

// Child positions from the root down to the node.
std::vector<int32_t> PathOf(const ExplorerNode* n) {
  std::vector<int32_t> path;
  for (; n && n->parent; n = n->parent) path.push_back(n->order);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

void SortPreorder(std::vector<ExplorerNode*>& nodes) {
  if (nodes.size() < 2) return;
  std::vector<std::pair<std::vector<int32_t>, ExplorerNode*>> keyed;
  keyed.reserve(nodes.size());
  for (ExplorerNode* n : nodes) keyed.emplace_back(PathOf(n), n);
  // A path before its extensions (an ancestor before its descendants).
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = keyed[i].second;
}
