// Registers, guards, conversions and the checked routes to data memory and
// blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "vm/data_memory.h"
#include "vm/operand_access.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

class VmOperands : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    std::vector<uint8_t> data(16);
    for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(i + 1);
    Assembler a;
    a.None(kVmOpStop);
    Load(a, data);
  }
};

TEST_F(VmOperands, GuardedRegisterKeepsValuesOutsideItsBounds) {
  Core0().intRegs[5] = 3;
  Core0().guards[5] = VmGuard{1, 0, 10};
  WriteRegisterInt(Core0(), 5, 11);
  EXPECT_EQ(R(5), 3);
  WriteRegisterInt(Core0(), 5, 10);
  EXPECT_EQ(R(5), 10);
  WriteRegisterInt(Core0(), 5, -1);
  EXPECT_EQ(R(5), 10);
  WriteRegisterDouble(Core0(), 5, 4.7);  // truncated, then guarded
  EXPECT_EQ(R(5), 4);
}

TEST_F(VmOperands, ConversionsBetweenRegisterFiles) {
  WriteRegisterDouble(Core0(), 0, 2.9);
  EXPECT_EQ(R(0), 2);
  WriteRegisterDouble(Core0(), 0, -2.9);
  EXPECT_EQ(R(0), -2);
  // NaN and out-of-range values give the x86 "integer indefinite".
  WriteRegisterDouble(Core0(), 0, std::nan(""));
  EXPECT_EQ(R(0), std::numeric_limits<int64_t>::min());
  WriteRegisterDouble(Core0(), 0, 1e300);
  EXPECT_EQ(R(0), std::numeric_limits<int64_t>::min());

  WriteRegisterDouble(Core0(), 33, 1e300);  // beyond float: infinity
  EXPECT_TRUE(std::isinf(Core0().floatRegs[1]));
  WriteRegisterInt(Core0(), 33, 7);
  EXPECT_EQ(ReadRegisterInt(Core0(), 33), 7);
  WriteRegisterDouble(Core0(), 41, -3.75);
  EXPECT_EQ(ReadRegisterInt(Core0(), 41), -3);
  EXPECT_EQ(ReadRegisterDouble(Core0(), 41), -3.75);

  EXPECT_EQ(ReadRegisterInt(Core0(), 58), 58);
  EXPECT_EQ(ReadRegisterDouble(Core0(), 58), 0.0);
  WriteRegisterInt(Core0(), 58, 1);  // ignored
  EXPECT_EQ(ReadValueInt(vm, kVmKindRegister, 3, 58), 58);
}

TEST_F(VmOperands, DirectDataAccessStaysInsideTheSegment) {
  EXPECT_EQ(ReadValueInt(vm, kVmKindData, 3, 8), 0x100F0E0D0C0B0A09);
  EXPECT_EQ(ReadValueInt(vm, kVmKindData, 3, 9), 0);
  EXPECT_EQ(ReadValueInt(vm, kVmKindData, 0, 15), 16);
  EXPECT_EQ(ReadValueInt(vm, kVmKindData, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(ReadValueDouble(vm, kVmKindData, 0, 9), 0.0);  // doubles are eight bytes wide

  WriteValueInt(vm, kVmKindData, 1, 0, 0xFFFF);
  EXPECT_EQ(ReadValueInt(vm, kVmKindData, 1, 0), 65535);  // zero-extended
  WriteValueInt(vm, kVmKindData, 3, 9, -1);                 // out of bounds: nothing
  EXPECT_EQ(vm.memory.data[9], 10);

  vm.memory.readBase = 4;
  EXPECT_EQ(ReadValueInt(vm, kVmKindData, 3, 0), 0x0C0B0A0908070605);
  // A based access that would leave the segment reads 0.
  EXPECT_EQ(ReadValueInt(vm, kVmKindData, 3, 8), 0);
  vm.memory.readBase = -1;
  EXPECT_EQ(ReadValueInt(vm, kVmKindData, 0, 0), 0);
  vm.memory.writeBase = 0x7FFFFFFF;
  WriteValueInt(vm, kVmKindData, 3, 8, 5);  // the base is added in 64 bits
  EXPECT_EQ(vm.memory.data[8], 9);
}

// The last byte of the data and of a block is reached; one byte further a
// read gives 0 and a write changes nothing, by every route, one byte or
// eight wide. (The sanitizers see a write past the 16-byte buffers.)
TEST_F(VmOperands, AccessEndsAtTheLastByte) {
  uint32_t block = AllocateVmBlock(vm, 16);
  ASSERT_NE(block, 0u);
  uint8_t* blockBytes = vm.blocks.slots[0].bytes.get();
  for (int i = 0; i < 16; ++i) blockBytes[i] = static_cast<uint8_t>(i + 1);

  struct Route {
    const char* name;
    uint8_t* bytes;  // the 16 bytes the route reaches
    int32_t base;    // read and write base
    std::function<int64_t(uint32_t offset, uint8_t size)> read;
    std::function<void(uint32_t offset, uint8_t size, int64_t v)> write;
  };
  VmState& s = vm;
  const Route routes[] = {
      {"data operand", Data().data(), 0,
       [&s](uint32_t o, uint8_t z) { return ReadValueInt(s, kVmKindData, z, o); },
       [&s](uint32_t o, uint8_t z, int64_t v) { WriteValueInt(s, kVmKindData, z, o, v); }},
      {"data operand, based", Data().data(), 1,
       [&s](uint32_t o, uint8_t z) { return ReadValueInt(s, kVmKindData, z, o); },
       [&s](uint32_t o, uint8_t z, int64_t v) { WriteValueInt(s, kVmKindData, z, o, v); }},
      {"data address", Data().data(), 0, [&s](uint32_t o, uint8_t z) { return ReadMemoryInt(s, o, z); },
       [&s](uint32_t o, uint8_t z, int64_t v) { WriteMemoryInt(s, o, z, v); }},
      {"block address", blockBytes, 0, [&s, block](uint32_t o, uint8_t z) { return ReadMemoryInt(s, block + o, z); },
       [&s, block](uint32_t o, uint8_t z, int64_t v) { WriteMemoryInt(s, block + o, z, v); }},
  };
  for (const Route& r : routes) {
    for (uint8_t size : {uint8_t{0}, uint8_t{3}}) {
      SCOPED_TRACE(std::string(r.name) + (size == 0 ? ", one byte" : ", eight bytes"));
      vm.memory.readBase = vm.memory.writeBase = r.base;
      const uint32_t width = 1u << size;
      const uint32_t last = 16 - width - static_cast<uint32_t>(r.base);  // the last offset that fits
      const std::vector<uint8_t> before(r.bytes, r.bytes + 16);

      int64_t expected = 0;
      for (uint32_t i = width; i-- > 0;) expected = (expected << 8) | before[last + r.base + i];
      EXPECT_EQ(r.read(last, size), expected);
      EXPECT_EQ(r.read(last + 1, size), 0);

      r.write(last + 1, size, -1);
      EXPECT_EQ(std::vector<uint8_t>(r.bytes, r.bytes + 16), before);
      r.write(last, size, 0);
      EXPECT_EQ(r.bytes[15], 0);
      EXPECT_EQ(r.bytes[15 - width], before[15 - width]);
      std::copy(before.begin(), before.end(), r.bytes);
    }
  }
}

TEST_F(VmOperands, IndirectAddressesReachDataAndBlocksOnly) {
  uint32_t block = AllocateVmBlock(vm, 16);
  ASSERT_NE(block, 0u);
  Core0().intRegs[3] = block + 8;
  WriteValueInt(vm, kVmKindRegIndirect, 3, 3, 0x1122334455667788);
  EXPECT_EQ(ReadValueInt(vm, kVmKindRegIndirect, 2, 3), 0x55667788);
  Core0().intRegs[3] = block + 9;  // the last eight bytes would pass the block's end
  EXPECT_EQ(ReadValueInt(vm, kVmKindRegIndirect, 3, 3), 0);
  WriteValueInt(vm, kVmKindRegIndirect, 3, 3, 1);

  // Kind 2: the cell at offset 0 holds the address.
  WriteValueInt(vm, kVmKindData, 3, 0, block + 8);
  EXPECT_EQ(ReadValueInt(vm, kVmKindIndirect, 0, 0), 0x88);
  WriteValueInt(vm, kVmKindData, 3, 0, 12);  // a data offset
  EXPECT_EQ(ReadValueInt(vm, kVmKindIndirect, 2, 0), 0x100F0E0D);
  WriteValueInt(vm, kVmKindData, 3, 0, -3);  // negative: a data offset before the segment
  EXPECT_EQ(ReadValueInt(vm, kVmKindIndirect, 0, 0), 0);
  EXPECT_EQ(ReadValueInt(vm, kVmKindIndirect, 0, 9), 0);  // the cell itself is out of bounds

  // Addresses that name no live block.
  for (uint32_t a : {0x1000u, 0x3FFFFFFFu, 0x40000000u + 255u * (1u << 20), 0x7FFFFFFFu}) {
    SCOPED_TRACE(a);
    EXPECT_EQ(ReadMemoryInt(vm, a, 3), 0);
    WriteMemoryDouble(vm, a, 3, 1.0);
  }
  ReleaseVmBlock(vm, block + 8);  // not a block's address: nothing
  EXPECT_EQ(VmBlockCount(vm), 1u);
  ReleaseVmBlock(vm, block);
  EXPECT_EQ(VmBlockCount(vm), 0u);
  EXPECT_EQ(ReadMemoryInt(vm, block, 0), 0);
  EXPECT_EQ(ReadValueInt(vm, kVmKindRegIndirect, 3, 40), -1);  // not an integer register
  EXPECT_EQ(ReadValueDouble(vm, kVmKindRegIndirect, 3, 40), -1.0);
}

TEST_F(VmOperands, BlockCapsHold) {
  EXPECT_EQ(AllocateVmBlock(vm, 0), 0u);
  EXPECT_EQ(AllocateVmBlock(vm, kVmBlockStride + 1), 0u);
  EXPECT_EQ(AllocateVmBlock(vm, ~uint64_t{0}), 0u);
  uint32_t n = 0;
  while (AllocateVmBlock(vm, kVmBlockStride) != 0) ++n;
  EXPECT_EQ(n, kVmMaxBlockBytes / kVmBlockStride);
  ReleaseAllVmBlocks(vm);
  n = 0;
  while (AllocateVmBlock(vm, 1) != 0) ++n;
  EXPECT_EQ(n, kVmMaxBlocks);
  ReleaseAllVmBlocks(vm);
}

TEST_F(VmOperands, FloatingPointIsChosenByTheOperands) {
  struct Case {
    Operand a, b;
    bool isFloat;
  } cases[] = {
      {Reg(33), Reg(2), true},  {Reg(2), Imm(4), false}, {Reg(2), Reg(47), true},
      {Dbl(1.5), Reg(2), true}, {Reg(48), Reg(2), false}, {RegAt(33), Reg(2), false},
  };
  Core0().floatRegs[1] = 2.5f;
  Core0().intRegs[2] = 9;
  for (const Case& c : cases) {
    VmInstruction in;
    in.kind1 = c.a.kind;
    in.value1 = c.a.value;
    in.kind2 = c.b.kind;
    in.value2 = c.b.value;
    vm.currentInstruction = &in;
    VmNumber n = ReadOperandNumber(vm, 3);
    EXPECT_EQ(n.isFloat, c.isFloat) << int(c.a.kind) << "/" << c.a.value << " " << c.b.value;
  }
}

}  // namespace
}  // namespace vmtest
