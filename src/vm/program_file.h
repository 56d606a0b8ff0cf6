// The ".jx" script file, the segments it is loaded into, and its loader.
//
// A script is downloaded, so every file is hostile: the header's sizes are
// checked against caps and against the bytes the file really holds before
// anything loaded earlier is replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct VmFileHeader {
  char magic[4];        // "DDP\0"
  uint32_t reserved0;
  uint32_t codeSize;    // code bytes after the header
  uint32_t dataSize;    // data bytes after the code
  uint8_t reserved1[8];
  uint32_t entry;       // where every core starts
  uint32_t reserved2;
};
#pragma pack(pop)
static_assert(offsetof(VmFileHeader, magic) == 0);
static_assert(offsetof(VmFileHeader, reserved0) == 4);
static_assert(offsetof(VmFileHeader, codeSize) == 8);
static_assert(offsetof(VmFileHeader, dataSize) == 12);
static_assert(offsetof(VmFileHeader, reserved1) == 16);
static_assert(offsetof(VmFileHeader, entry) == 24);
static_assert(offsetof(VmFileHeader, reserved2) == 28);
static_assert(sizeof(VmFileHeader) == 32);

// Largest segments a script may bring. The instruction table takes one entry
// per code byte, so the code cap also bounds the table.
constexpr uint32_t kVmMaxCodeSize = 1u << 20;
constexpr uint32_t kVmMaxDataSize = 16u << 20;

// The loaded segments, replaced by every load.
struct VmMemory {
  std::vector<uint8_t> code;
  std::vector<uint8_t> data;
  uint32_t codeLimit = 0;  // code size - 1: positions 0..codeLimit are code
  uint32_t dataLimit = 0;  // data size - 1, or 0 when there is no data
  int32_t readBase = 0;    // added to every data read (instruction 0x29)
  int32_t writeBase = 0;   // added to every data write (instruction 0x2A)
};

struct VmState;

// Reads, checks and decodes a script and readies the cores at its entry.
// 1 on success; 0 on failure, after printing "vm: Unable to open file '<path>'"
// to standard output. A failed load leaves the previous program in place.
int LoadVmProgram(VmState& vm, std::string_view path);

// The same from a file image already in memory (what LoadVmProgram does
// after reading the file). False, with nothing changed, when the image is
// not a script this VM accepts.
bool InstallVmProgram(VmState& vm, const uint8_t* image, size_t size);
