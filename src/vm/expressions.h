// List expressions (1F integers, 20 floating point) and condition trees (33).
#pragma once

#include <cstdint>

#include "vm/instruction.h"

struct VmResultEntry {
  uint8_t op = 0;
  uint8_t size = 0;
  int64_t value = 0;
  int32_t bound1 = 0;  // range entries (operator 3) only
  int32_t bound2 = 0;
};

constexpr int kVmResultCapacity = 100;

// The values a condition tree's sides came to, each under the operator
// that precedes the side. Emptied by every 33; records beyond 100 are
// dropped.
struct VmResults {
  VmResultEntry entries[kVmResultCapacity];
  int32_t count = 0;
};

struct VmState;

// Evaluates one side of a condition from the tree node at index n, p being
// the operator that introduced the side (0 for the first). Returns the
// comparison node (21-28) that ends the side, the node three places after a
// range node, or -1 at the end of the tree.
int32_t EvaluateConditionTree(VmState& vm, int32_t n, uint8_t p);
