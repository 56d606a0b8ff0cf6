// The graph query over a small case grid built by each test.
#include <gtest/gtest.h>

#include <memory>

#include "storage/case_grid.h"
#include "vm/graph_query.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

// Builds a reference of kind 0, the kind these tests store; the field order is kind, frame, board,
// slot, the same order SetArgument writes.
NodeRef Case(int32_t slot, int32_t board = 0, int32_t frame = 0) { return NodeRef{0, frame, board, slot}; }

class VmGraphQuery : public VmTest {
 protected:
  // g_caseGrid is global, so its cases are cleared here; otherwise the next test would see them.
  void TearDown() override {
    ClearCaseGrid();
    VmTest::TearDown();
  }

  // Stores a zeroed person record. The returned reference stays valid after the move, because
  // moving a unique_ptr does not move the record it owns.
  CaseRecord& Add(const NodeRef& at, int16_t importance, uint8_t status = 0) {
    auto rec = std::make_unique<CaseRecord>();
    std::memset(rec.get(), 0, sizeof(CaseRecord));
    rec->importance = importance;
    rec->status = status;
    rec->nodeType = NODE_PERSON;
    CaseRecord& ref = *rec;
    EXPECT_TRUE(g_caseGrid.Put(at.frame, at.board, at.slot, std::move(rec), nullptr));
    return ref;
  }
  // Appends at linkCount, so links keep the order they were added in, and the depth-first walk
  // follows that order.
  static void Link(CaseRecord& from, const NodeRef& to, uint16_t closeness = 0) {
    uint32_t i = from.linkCount++;
    from.links.targets[i] = to;
    from.links.attributes[i].closeness = closeness;
  }

  // Runs "68 r<reg>, <offset>, <extra>" with the start case in slot 0.
  void Query(const NodeRef& start, size_t dataSize = 128 * 8 + 8, int64_t offset = 0,
             uint8_t extraKind = kVmKindData, int64_t extra = -1, Operand op1 = Reg(58)) {
    // A data-kind count defaults to the last eight bytes. With the default size that is offset
    // 1024, right after eight 128-byte records.
    if (extra < 0 && extraKind == kVmKindData) extra = static_cast<int64_t>(dataSize) - 8;
    Assembler a;
    a.Target(kVmOpGraphQuery, op1, Imm(offset), extraKind, Imm(extra));
    a.None(kVmOpStop);
    Load(a, std::vector<uint8_t>(dataSize));
    // Slot 0 holds the start and every other slot holds a reference to no stored case, so a query
    // that reads the wrong slot finds nothing.
    for (int slot = 0; slot < kVmArgumentSlots; ++slot) SetArgument(slot, slot == 0 ? start : NodeRef{9, 9, 9, 9});
    RunVmCore(vm);
  }
  void SetArgument(int slot, const NodeRef& r) {
    uint8_t* p = Core0().args[slot];
    coding::PutI32(p, r.kind);
    coding::PutI32(p + 4, r.frame);
    coding::PutI32(p + 8, r.board);
    coding::PutI32(p + 12, r.slot);
  }
  int32_t DataI32(size_t offset) const { return coding::GetI32(&vm.memory.data[offset]); }
  // Each collected case gets a 128-byte record. Its actual importance is a float at byte 32, and
  // SlotOf reads the slot at byte 12.
  float Actual(int record) const { return coding::GetF32(&vm.memory.data[128 * record + 32]); }
  int32_t SlotOf(int record) const { return DataI32(128 * record + 12); }
};

// With no links, the actual importance is the case's own 2. The status goes to byte 36, and bytes
// 112 to 127 of the first record hold one int32 counter per status.
TEST_F(VmGraphQuery, LoneCaseCountsItsOwnStatus) {
  Add(Case(3), 2, STATUS_WARNING);
  Query(Case(3));
  EXPECT_EQ(vm.graphNodes.count, 1);
  EXPECT_EQ(DataI64(128 * 8), 1);  // the count
  EXPECT_EQ(SlotOf(0), 3);
  EXPECT_FLOAT_EQ(Actual(0), 2.0f);
  EXPECT_EQ(DataI32(36), STATUS_WARNING);
  EXPECT_EQ(DataI32(112), 0);
  EXPECT_EQ(DataI32(112 + 4 * STATUS_WARNING), 1);
}

TEST_F(VmGraphQuery, RecordImageMatchesTheLayout) {
  CaseRecord& a = Add(Case(1, 2, 3), 4, STATUS_GOOD);
  a.difficulty = 2;
  a.cognition = -1;
  a.attributeExtra[7] = 0x5A;
  Query(Case(1, 2, 3));
  const uint8_t* r = vm.memory.data.data();
  // Bytes 0 to 15 are kind, frame, board and slot, so Case(1, 2, 3) gives 0, 3, 2, 1.
  EXPECT_EQ(DataI32(0), 0);
  EXPECT_EQ(DataI32(4), 3);
  EXPECT_EQ(DataI32(8), 2);
  EXPECT_EQ(DataI32(12), 1);
  EXPECT_EQ(0, std::memcmp(r + 16, reinterpret_cast<const uint8_t*>(&a) + 2612, 16));
  for (int i = 40; i < 112; ++i) EXPECT_EQ(r[i], 0) << i;
}

// A neighbour adds half its importance when its link back has closeness 1, and a tenth when it has
// 0. That gives 4 + 6 / 2 = 7 and 6 + 4 / 2 = 8, or 4 + 0.6 and 6 + 0.4.
TEST_F(VmGraphQuery, ActualImportanceFollowsTheLinkBack) {
  for (uint16_t closeness : {1, 0}) {
    SCOPED_TRACE(closeness);
    CaseRecord& a = Add(Case(0), 4);
    CaseRecord& b = Add(Case(1), 6);
    Link(a, Case(1), closeness);
    Link(b, Case(0), closeness);
    Query(Case(0));
    ASSERT_EQ(vm.graphNodes.count, 2);
    EXPECT_FLOAT_EQ(Actual(0), closeness ? 7.0f : 4.6f);
    EXPECT_FLOAT_EQ(Actual(1), closeness ? 8.0f : 6.4f);
    ClearCaseGrid();
  }
}

TEST_F(VmGraphQuery, WalkIsDepthFirstAndCollectsEachCaseOnce) {
  // A links to B, C and B again; B links to C and back to A.
  CaseRecord& a = Add(Case(0), 2, STATUS_GOOD);
  CaseRecord& b = Add(Case(1), 4, STATUS_SERIOUS);
  Add(Case(2), 2, 7);
  Add(Case(3), 1);  // links to A only: not reachable
  Link(a, Case(1), 0);
  Link(a, Case(2), 0);
  Link(a, Case(1), 0);
  Link(b, Case(2));
  Link(b, Case(0), 1);
  Link(*g_caseGrid.Record(0, 0, 3), Case(0));
  Query(Case(0));
  // The walk goes A, then B, then C through B's first link. D is never reached, and the second
  // link to B adds no copy.
  ASSERT_EQ(vm.graphNodes.count, 3);
  EXPECT_EQ(SlotOf(0), 0);
  EXPECT_EQ(SlotOf(1), 1);
  EXPECT_EQ(SlotOf(2), 2);
  // B links back closely, twice counted: A has two links to B.
  EXPECT_FLOAT_EQ(Actual(0), 2.0f + 2.0f + 0.0f + 2.0f);
  EXPECT_EQ(DataI32(112 + 4 * STATUS_GOOD), 1);
  EXPECT_EQ(DataI32(112 + 4 * STATUS_SERIOUS), 1);
  EXPECT_EQ(DataI32(112) + DataI32(116) + DataI32(120) + DataI32(124), 2);  // status 7 counts nowhere
  EXPECT_EQ(DataI32(128 + 112), 0);  // counts live in the first record only
}

// Query loads fresh zeroed data each time. With the register kind the count goes to R(4), and with
// the raw kind the single case leaves the second record unwritten.
TEST_F(VmGraphQuery, WhereTheCountGoes) {
  Add(Case(0), 1);
  Query(Case(0), 256, 0, kVmKindRegister, 4);
  EXPECT_EQ(R(4), 1);
  Query(Case(0), 256, 0, kVmKindRaw, 0);
  EXPECT_EQ(SlotOf(0), 0);
  EXPECT_EQ(DataI32(128 + 4), 0);
  Query(Case(0), 256, 0, kVmKindData, 250);  // the count would pass the data's end
  EXPECT_EQ(vm.memory.data[250], 0);
}

// Through an integer register, the value 60 selects slot 2, where the start case sits. Values that
// name no slot leave their count register at the preset -1.
TEST_F(VmGraphQuery, StartSlotThroughAnIntegerRegister) {
  Add(Case(5), 3);
  Assembler a;
  a.Two(kVmOpMove, Imm(60), Reg(2));
  a.Target(kVmOpGraphQuery, Reg(2), Imm(0), kVmKindRegister, Imm(7));
  a.Target(kVmOpGraphQuery, Reg(68), Imm(0), kVmKindRegister, Imm(8));  // no such slot
  a.Target(kVmOpGraphQuery, Imm(58), Imm(0), kVmKindRegister, Imm(9));  // op1 must be a register
  // Register values far from the slots, the smallest integer included.
  a.Two(kVmOpMove, Imm(INT64_MIN), Reg(3));
  a.Target(kVmOpGraphQuery, Reg(3), Imm(0), kVmKindRegister, Imm(10));
  a.Two(kVmOpMove, Imm(INT64_MAX), Reg(3));
  a.Target(kVmOpGraphQuery, Reg(3), Imm(0), kVmKindRegister, Imm(10));
  a.None(kVmOpStop);
  Load(a, std::vector<uint8_t>(128));
  Core0().intRegs[8] = Core0().intRegs[9] = Core0().intRegs[10] = -1;
  SetArgument(2, Case(5));
  RunVmCore(vm);
  EXPECT_EQ(R(7), 1);
  EXPECT_EQ(SlotOf(0), 5);
  EXPECT_EQ(R(8), -1);
  EXPECT_EQ(R(9), -1);
  EXPECT_EQ(R(10), -1);
}

TEST_F(VmGraphQuery, OnlyLoadedStoredCasesAreCollected) {
  CaseRecord& a = Add(Case(0), 1);
  Link(a, Case(40));                           // not loaded
  Link(a, NodeRef{0, 5000, -3, 1 << 30});      // outside the grid
  // This has the same frame, board and slot as the stored Case(1) but kind 1, so the kind is
  // checked as well.
  Link(a, NodeRef{1, 0, 0, 1});                // not a stored case
  Add(Case(1), 1);
  Query(Case(0));
  EXPECT_EQ(vm.graphNodes.count, 1);
  Query(NodeRef{2, 0, 0, 0});
  EXPECT_EQ(vm.graphNodes.count, 0);
  EXPECT_EQ(DataI64(128 * 8), 0);
}

TEST_F(VmGraphQuery, RecordsAreCopiedOnlyWhereTheyFit) {
  CaseRecord& a = Add(Case(0), 1);
  for (int i = 1; i <= 3; ++i) Link(a, Case(i));
  for (int i = 1; i <= 3; ++i) Add(Case(i), 1);
  // Room for two and a half records after offset 64.
  Query(Case(0), 64 + 128 * 2 + 64 + 8, 64, kVmKindData);
  EXPECT_EQ(vm.graphNodes.count, 4);
  EXPECT_EQ(DataI64(64 + 128 * 2 + 64), 4);
  EXPECT_EQ(coding::GetI32(&vm.memory.data[64 + 128 + 12]), 1);
  EXPECT_EQ(coding::GetI32(&vm.memory.data[64 + 256 + 12]), 0);  // the third is not written
  // Offsets before the data or near the end of the integer range: nothing.
  Query(Case(0), 256, -64, kVmKindRaw, 0);
  Query(Case(0), 256, INT64_MAX - 10, kVmKindRaw, 0);
  EXPECT_EQ(DataI64(0), 0);
}

TEST_F(VmGraphQuery, ALongChainStopsAtAThousand) {
  const int total = 1100;
  auto at = [](int i) { return Case(i % 100, i / 100); };
  for (int i = 0; i < total; ++i) {
    CaseRecord& rec = Add(at(i), 1);
    if (i + 1 < total) Link(rec, at(i + 1), 1);
  }
  Query(Case(0), 128 * 1000 + 8, 0, kVmKindRegister, 3);
  EXPECT_EQ(R(3), kGraphNodeCapacity);
  EXPECT_EQ(vm.graphNodes.count, kGraphNodeCapacity);
  // The chain is walked in order, so record 999 is case 999: board 9, slot 99.
  EXPECT_EQ(coding::GetI32(&vm.memory.data[128 * 999 + 8]), 9);
  EXPECT_EQ(coding::GetI32(&vm.memory.data[128 * 999 + 12]), 99);
}

}  // namespace
}  // namespace vmtest
