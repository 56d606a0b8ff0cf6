// NodeRef: where a case lives (frame, board, case slot). Also a wire format
// inside change events, so the layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct NodeRef {
  int32_t kind;   // 0 = a stored case; 1 = problem, 2 = problem element for a few callers;
                  // a status (0 success, negative failure) in results of creating operations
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

inline constexpr int32_t NODE_CASE = 0;
inline constexpr int32_t NODE_PROBLEM = 1;
inline constexpr int32_t NODE_PROBLEM_ELEMENT = 2;
