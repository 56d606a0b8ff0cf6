// The three 64 KB blocks every codec is measured on.
#pragma once

#include <cstdint>
#include <vector>

enum class BlockKind { kExecutable, kCaseRecord, kRandom };

// An executable: the 64 KB from the middle of this program's own file
// (the whole file when it is shorter).
// A case record: a 65536-byte case record with its text fields filled.
// Random: bytes from a fixed-seed generator.
const std::vector<uint8_t>& BenchBlock(BlockKind kind);
const char* BlockName(BlockKind kind);
