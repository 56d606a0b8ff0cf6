// Related nodes: the one walk that collects the cases reachable from a case
// through its links, and the one rule for a case's actual importance. The
// assessment windows, the assistant's prompts and the script VM's graph
// query all collect and weigh cases through these.
//
// Only stored cases (first word 0) that are loaded take part: any other
// reference, a link target not loaded, or a case unloaded since it was
// collected counts as absent (no record, no links, term 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/case_record.h"
#include "storage/node_ref.h"

// Two references name the same case when frame, board and slot agree; the
// first word is not compared.
inline bool SameCase(const NodeRef& a, const NodeRef& b) {
  return a.frame == b.frame && a.board == b.board && a.slot == b.slot;
}

// The links of a record that can be read: its count cut to the 70 slots.
int LinkCountOf(const CaseRecord& record);

// Copies the case's link targets into out (room for kLinkSlots) in link
// order; 0 when the case is absent or has no links.
int ReadLinkTargets(const NodeRef& node, NodeRef* out);

// The attribute word (0..65535) of the owner's first link to target; -1
// when the owner is absent or has no link to it.
int32_t GetLinkCloseness(const NodeRef& target, const NodeRef& owner);

// What linked adds to node's actual importance: its importance x 0.5 when
// its own link back to node is close, x 0.1 when loose (formed in double,
// rounded to float), 0 without a link back or when linked is absent. *work,
// when given, grows by the link entries looked at.
float LinkedImportanceTerm(const NodeRef& node, const NodeRef& linked, uint64_t* work = nullptr);

// The sum of the terms over node's link targets in link order, accumulated
// in float from 0; 0 when node is absent.
float SumLinkedImportance(const NodeRef& node, uint64_t* work = nullptr);

// Importance (unsigned 16-bit) + SumLinkedImportance, in float.
float ActualImportance(const NodeRef& node, uint64_t* work = nullptr);

// Copies, in link order, the targets of node whose case is a person
// (NodeType 103); out has room for kLinkSlots.
int ReadLinkedPersons(const NodeRef& node, NodeRef* out);

// ---- The walk -------------------------------------------------------------

// The walk's working sets, kept by the caller between walks so that a deep
// walk does not allocate afresh. It runs on explicit stacks: a chain of a
// thousand cases must not exhaust the thread's stack.
struct RelatedWalk {
  struct Level {
    size_t first = 0;
    size_t count = 0;
    size_t next = 0;
  };
  std::vector<uint64_t> collected;  // one bit per grid location
  std::vector<uint32_t> marked;     // the bits set, cleared by the next walk
  std::vector<NodeRef> targets;
  std::vector<Level> levels;
};

// Takes one newly collected case (its reference and loaded record); false
// refuses it (it is then not marked and not walked from).
using RelatedSink = bool (*)(void* context, const NodeRef& node, const CaseRecord& record);

// Collects root, then every case reachable from it through links,
// depth-first in link order, each once (the test is made just before each
// step down). Stops at once when capacity cases have been taken. Absent
// cases are skipped. Returns the work done: cases and link entries looked
// at, and the bits cleared.
uint64_t WalkRelatedCases(RelatedWalk& walk, const NodeRef& root, int capacity, RelatedSink sink,
                          void* context);

// True when the last walk collected the case at that location.
bool RelatedWalkHas(const RelatedWalk& walk, int32_t frame, int32_t board, int32_t slot);
