#include "vm/program_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/coding.h"
#include "platform/files.h"
#include "vm/core.h"
#include "vm/data_memory.h"
#include "vm/decoder.h"

VmMemory g_vmMemory;
VmFileHeader g_vmHeader;

namespace {

constexpr size_t kHeaderSize = sizeof(VmFileHeader);

VmFileHeader ParseHeader(const uint8_t* p) {
  VmFileHeader h;
  std::memcpy(h.magic, p, 4);
  h.reserved0 = coding::GetU32(p + 4);
  h.codeSize = coding::GetU32(p + 8);
  h.dataSize = coding::GetU32(p + 12);
  std::memcpy(h.reserved1, p + 16, 8);
  h.entry = coding::GetU32(p + 24);
  h.reserved2 = coding::GetU32(p + 28);
  return h;
}

// The magic compared as a zero-terminated string: "DDP" and then a zero.
bool HasMagic(const VmFileHeader& h) { return std::memcmp(h.magic, "DDP", 4) == 0; }

}  // namespace

bool InstallVmProgram(const uint8_t* image, size_t size) {
  if (size < kHeaderSize) return false;
  VmFileHeader header = ParseHeader(image);
  if (!HasMagic(header)) return false;
  // A script without code has no first instruction; sizes beyond the caps
  // or beyond what the file holds are a damaged or hostile file.
  if (header.codeSize == 0 || header.codeSize > kVmMaxCodeSize || header.dataSize > kVmMaxDataSize)
    return false;
  if (kHeaderSize + uint64_t{header.codeSize} + header.dataSize > size) return false;

  g_vmHeader = header;
  const uint8_t* code = image + kHeaderSize;
  g_vmMemory.code.assign(code, code + header.codeSize);
  g_vmMemory.codeLimit = header.codeSize - 1;
  const uint8_t* data = code + header.codeSize;
  g_vmMemory.data.assign(data, data + header.dataSize);
  g_vmMemory.readBase = 0;
  g_vmMemory.writeBase = 0;
  g_vmMemory.dataLimit = header.dataSize == 0 ? 0 : header.dataSize - 1;
  // Blocks of the previous program go with it.
  ReleaseAllVmBlocks();

  ResetVmCores();
  DecodeVmProgram();
  ResetVmCores();
  g_vmCores[0].stack.Fresh();
  return true;
}

int LoadVmProgram(std::string_view path) {
  std::string image;
  bool ok = ReadWholeFile(path, &image, kHeaderSize + size_t{kVmMaxCodeSize} + kVmMaxDataSize) &&
            InstallVmProgram(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  if (!ok) {
    std::string p(path);
    std::printf("%s '%s'\n", "vm: Unable to open file", p.c_str());
    std::fflush(stdout);
    return 0;
  }
  return 1;
}
