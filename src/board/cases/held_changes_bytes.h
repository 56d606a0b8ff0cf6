// The changes kept for held cards (held_changes.h) as bytes of the file of
// waiting merges, in a section of their own after its cases: a count, then
// each change's event as it came (kChangeEventSize bytes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/cases/held_changes.h"

#pragma pack(push, 1)
struct HeldChangesSection {
  char magic[4];   // "TQHC"
  uint32_t count;  // ChangeEvent records follow
};
#pragma pack(pop)
static_assert(sizeof(HeldChangesSection) == 8);

// The section for these changes, in their order.
std::string HeldChangesBytes(const std::vector<HeldChange>& changes);

// The changes a section holds, the whole of `bytes`, numbered in their
// order; false where anything in it is not as written (its magic, its count
// against its length).
bool ParseHeldChanges(std::string_view bytes, HeldCardChanges* held);
