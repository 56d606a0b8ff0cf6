// The graph query (opcode 68): the only way a script sees the workspace.
//
// From a start case it collects every case reachable through case links,
// depth-first in link order, each once, with each one's actual importance
// and the number of cases per status, and copies one 128-byte GraphNode per
// case into the script's data memory. Nothing is written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/node_ref.h"
#include "storage/related_nodes.h"

#pragma pack(push, 1)
struct GraphNode {
  NodeRef node;             // 0
  uint8_t attributes[16];   // 16: the case record's bytes 2612..2627
  float actual;             // 32: actual importance
  int32_t status;           // 36: CaseStatus
  uint8_t zero[72];         // 40
  int32_t statusCounts[4];  // 112: first record only, cases with status 0..3
};
#pragma pack(pop)
static_assert(offsetof(GraphNode, node) == 0);
static_assert(offsetof(GraphNode, attributes) == 16);
static_assert(offsetof(GraphNode, actual) == 32);
static_assert(offsetof(GraphNode, status) == 36);
static_assert(offsetof(GraphNode, zero) == 40);
static_assert(offsetof(GraphNode, statusCounts) == 112);
static_assert(sizeof(GraphNode) == 128);

constexpr int kGraphNodeCapacity = 1000;

// Reused by every query; records beyond the count keep what earlier queries
// left but are never copied.
struct GraphNodeTable {
  GraphNode nodes[kGraphNodeCapacity];
  int32_t count = 0;
};

// The walk's working sets (storage/related_nodes.h), kept between queries.
using GraphWalk = RelatedWalk;

struct VmState;

// Fills the VM's graph-node table from the start case r. Only stored cases
// (kind 0) that are loaded are collected; a start case that is not gives no
// records. The walk stops adding at 1000 records. Returns the work done for
// the run's clock (ChargeVmWork): cases and link entries looked at, and the
// collected set cleared.
uint64_t CollectNodeGraph(VmState& vm, const NodeRef& r);

// 0 when a record with that frame, board and case slot is in the table, -1
// otherwise.
int IsNodeCollected(const VmState& vm, int32_t frame, int32_t board, int32_t slot);

// Copies the link targets of a case into buffer (room for 100): up to the
// case's link count, never more than a case can hold. 0 when the case is not
// loaded or has no links.
int ReadCaseAssociations(NodeRef* buffer, const NodeRef& r);

// The little-endian image of a record as the script finds it.
void EncodeGraphNode(const GraphNode& node, uint8_t* out);
