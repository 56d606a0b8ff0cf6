#include "vm/program_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/coding.h"
#include "platform/files.h"
#include "vm/core.h"
#include "vm/data_memory.h"
#include "vm/decoder.h"
#include "vm/vm_state.h"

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

bool InstallVmProgram(VmState& vm, const uint8_t* image, size_t size) {
  if (size < kHeaderSize) return false;
  VmFileHeader header = ParseHeader(image);
  if (!HasMagic(header)) return false;
  // A script without code has no first instruction; sizes beyond the caps
  // or beyond what the file holds are a damaged or hostile file.
  if (header.codeSize == 0 || header.codeSize > kVmMaxCodeSize || header.dataSize > kVmMaxDataSize)
    return false;
  if (kHeaderSize + uint64_t{header.codeSize} + header.dataSize > size) return false;

  vm.header = header;
  VmMemory& memory = vm.memory;
  const uint8_t* code = image + kHeaderSize;
  memory.code.assign(code, code + header.codeSize);
  memory.codeLimit = header.codeSize - 1;
  const uint8_t* data = code + header.codeSize;
  memory.data.assign(data, data + header.dataSize);
  memory.readBase = 0;
  memory.writeBase = 0;
  memory.dataLimit = header.dataSize == 0 ? 0 : header.dataSize - 1;
  // Blocks of the previous program go with it.
  ReleaseAllVmBlocks(vm);

  ResetVmCores(vm);
  DecodeVmProgram(vm);
  ResetVmCores(vm);
  vm.cores[0].stack.Fresh();
  return true;
}

int LoadVmProgram(VmState& vm, std::string_view path) {
  std::string image;
  bool ok = ReadWholeFile(path, &image, kHeaderSize + size_t{kVmMaxCodeSize} + kVmMaxDataSize) &&
            InstallVmProgram(vm, reinterpret_cast<const uint8_t*>(image.data()), image.size());
  if (!ok) {
    std::string p(path);
    std::printf("%s '%s'\n", "vm: Unable to open file", p.c_str());
    std::fflush(stdout);
    return 0;
  }
  return 1;
}
