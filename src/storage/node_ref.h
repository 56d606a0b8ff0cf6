// NodeRef: where a case lives (frame, board, case slot). Also a wire format
// inside change events, so the layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

// What the kind word of a NodeRef names. Every case operation refuses a
// kind other than kNodeCase.
enum NodeRefKind : int32_t {
  kNodeCase = 0,            // a stored case: frame, board, slot
  kNodeProblem = 1,         // a problem: its index in the frame word
  kNodeProblemElement = 2,  // a problem element: problem index, element index in the board word
};

#pragma pack(push, 1)
struct NodeRef {
  int32_t kind;   // NodeRefKind
  int32_t frame;  // 0..99 (problem index for kinds 1 and 2)
  int32_t board;  // 0..99 (element index for kind 2)
  int32_t slot;   // 0..109, the case's position in its board's key list
};
#pragma pack(pop)
static_assert(offsetof(NodeRef, kind) == 0);
static_assert(offsetof(NodeRef, frame) == 4);
static_assert(offsetof(NodeRef, board) == 8);
static_assert(offsetof(NodeRef, slot) == 12);
static_assert(sizeof(NodeRef) == 16);

// What an operation that creates a case or a board gives back: its status
// (a module's result enum) and where the new object lies. On a refusal ref
// still names the frame and board that were asked for, with slot 0.
template <class Status>
struct RefResult {
  Status status;
  NodeRef ref;
};
