// Registers, guards, conversions and the checked routes to data memory and
// blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    a.None(OP_STOP);
    Load(a, data);
  }
};

TEST_F(VmOperands, GuardedRegisterKeepsValuesOutsideItsBounds) {
  Core0().intRegs[5] = 3;
  Core0().guards[5] = VmGuard{1, 0, 10};
  WriteRegisterInt(5, 11);
  EXPECT_EQ(R(5), 3);
  WriteRegisterInt(5, 10);
  EXPECT_EQ(R(5), 10);
  WriteRegisterInt(5, -1);
  EXPECT_EQ(R(5), 10);
  WriteRegisterDouble(5, 4.7);  // truncated, then guarded
  EXPECT_EQ(R(5), 4);
}

TEST_F(VmOperands, ConversionsBetweenRegisterFiles) {
  WriteRegisterDouble(0, 2.9);
  EXPECT_EQ(R(0), 2);
  WriteRegisterDouble(0, -2.9);
  EXPECT_EQ(R(0), -2);
  // NaN and out-of-range values give the x86 "integer indefinite".
  WriteRegisterDouble(0, std::nan(""));
  EXPECT_EQ(R(0), std::numeric_limits<int64_t>::min());
  WriteRegisterDouble(0, 1e300);
  EXPECT_EQ(R(0), std::numeric_limits<int64_t>::min());

  WriteRegisterDouble(33, 1e300);  // beyond float: infinity
  EXPECT_TRUE(std::isinf(Core0().floatRegs[1]));
  WriteRegisterInt(33, 7);
  EXPECT_EQ(ReadRegisterInt(33), 7);
  WriteRegisterDouble(41, -3.75);
  EXPECT_EQ(ReadRegisterInt(41), -3);
  EXPECT_EQ(ReadRegisterDouble(41), -3.75);

  EXPECT_EQ(ReadRegisterInt(58), 58);
  EXPECT_EQ(ReadRegisterDouble(58), 0.0);
  WriteRegisterInt(58, 1);  // ignored
  EXPECT_EQ(ReadValueInt(VM_KIND_REGISTER, 3, 58), 58);
}

TEST_F(VmOperands, DirectDataAccessStaysInsideTheSegment) {
  EXPECT_EQ(ReadValueInt(VM_KIND_DATA, 3, 8), 0x100F0E0D0C0B0A09);
  EXPECT_EQ(ReadValueInt(VM_KIND_DATA, 3, 9), 0);
  EXPECT_EQ(ReadValueInt(VM_KIND_DATA, 0, 15), 16);
  EXPECT_EQ(ReadValueInt(VM_KIND_DATA, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(ReadValueDouble(VM_KIND_DATA, 0, 9), 0.0);  // doubles are eight bytes wide

  WriteValueInt(VM_KIND_DATA, 1, 0, 0xFFFF);
  EXPECT_EQ(ReadValueInt(VM_KIND_DATA, 1, 0), 65535);  // zero-extended
  WriteValueInt(VM_KIND_DATA, 3, 9, -1);                 // out of bounds: nothing
  EXPECT_EQ(g_vmMemory.data[9], 10);

  g_vmMemory.readBase = 4;
  EXPECT_EQ(ReadValueInt(VM_KIND_DATA, 3, 0), 0x0C0B0A0908070605);
  // A based access that would leave the segment reads 0.
  EXPECT_EQ(ReadValueInt(VM_KIND_DATA, 3, 8), 0);
  g_vmMemory.readBase = -1;
  EXPECT_EQ(ReadValueInt(VM_KIND_DATA, 0, 0), 0);
  g_vmMemory.writeBase = 0x7FFFFFFF;
  WriteValueInt(VM_KIND_DATA, 3, 8, 5);  // the base is added in 64 bits
  EXPECT_EQ(g_vmMemory.data[8], 9);
}

TEST_F(VmOperands, IndirectAddressesReachDataAndBlocksOnly) {
  uint32_t block = AllocateVmBlock(16);
  ASSERT_NE(block, 0u);
  Core0().intRegs[3] = block + 8;
  WriteValueInt(VM_KIND_REG_INDIRECT, 3, 3, 0x1122334455667788);
  EXPECT_EQ(ReadValueInt(VM_KIND_REG_INDIRECT, 2, 3), 0x55667788);
  Core0().intRegs[3] = block + 9;  // the last eight bytes would pass the block's end
  EXPECT_EQ(ReadValueInt(VM_KIND_REG_INDIRECT, 3, 3), 0);
  WriteValueInt(VM_KIND_REG_INDIRECT, 3, 3, 1);

  // Kind 2: the cell at offset 0 holds the address.
  WriteValueInt(VM_KIND_DATA, 3, 0, block + 8);
  EXPECT_EQ(ReadValueInt(VM_KIND_INDIRECT, 0, 0), 0x88);
  WriteValueInt(VM_KIND_DATA, 3, 0, 12);  // a data offset
  EXPECT_EQ(ReadValueInt(VM_KIND_INDIRECT, 2, 0), 0x100F0E0D);
  WriteValueInt(VM_KIND_DATA, 3, 0, -3);  // negative: a data offset before the segment
  EXPECT_EQ(ReadValueInt(VM_KIND_INDIRECT, 0, 0), 0);
  EXPECT_EQ(ReadValueInt(VM_KIND_INDIRECT, 0, 9), 0);  // the cell itself is out of bounds

  // Addresses that name no live block.
  for (uint32_t a : {0x1000u, 0x3FFFFFFFu, 0x40000000u + 255u * (1u << 20), 0x7FFFFFFFu}) {
    SCOPED_TRACE(a);
    EXPECT_EQ(ReadMemoryInt(a, 3), 0);
    WriteMemoryDouble(a, 3, 1.0);
  }
  ReleaseVmBlock(block + 8);  // not a block's address: nothing
  EXPECT_EQ(VmBlockCount(), 1u);
  ReleaseVmBlock(block);
  EXPECT_EQ(VmBlockCount(), 0u);
  EXPECT_EQ(ReadMemoryInt(block, 0), 0);
  EXPECT_EQ(ReadValueInt(VM_KIND_REG_INDIRECT, 3, 40), -1);  // not an integer register
  EXPECT_EQ(ReadValueDouble(VM_KIND_REG_INDIRECT, 3, 40), -1.0);
}

TEST_F(VmOperands, BlockCapsHold) {
  EXPECT_EQ(AllocateVmBlock(0), 0u);
  EXPECT_EQ(AllocateVmBlock(kVmBlockStride + 1), 0u);
  EXPECT_EQ(AllocateVmBlock(~uint64_t{0}), 0u);
  uint32_t n = 0;
  while (AllocateVmBlock(kVmBlockStride) != 0) ++n;
  EXPECT_EQ(n, kVmMaxBlockBytes / kVmBlockStride);
  ReleaseAllVmBlocks();
  n = 0;
  while (AllocateVmBlock(1) != 0) ++n;
  EXPECT_EQ(n, kVmMaxBlocks);
  ReleaseAllVmBlocks();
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
    g_vmCurrentInstruction = &in;
    VmNumber n = ReadOperandNumber(3);
    EXPECT_EQ(n.isFloat, c.isFloat) << int(c.a.kind) << "/" << c.a.value << " " << c.b.value;
  }
}

}  // namespace
}  // namespace vmtest
