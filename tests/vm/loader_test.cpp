// Loading ".jx" files: the magic, the segments, what a load resets, and
// damaged or hostile headers that must leave the previous program in place.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "temp_folder.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

// Builds on VmTest, so vm is the tests' shared state; each test writes its images into a temporary
// folder and loads them by path through LoadVmProgram.
class VmLoader : public VmTest {
 protected:
  // A failed write is only a non-fatal expectation, so the path is still returned and the later
  // load reports the missing file.
  std::string Write(const std::string& name, const std::vector<uint8_t>& image) {
    std::string path = dir_ / name;
    EXPECT_TRUE(ReplaceFileContents(path, image.data(), image.size()));
    return path;
  }
  // LoadVmProgram's result and what it printed.
  std::pair<int, std::string> LoadFile(const std::string& path) {
    ::testing::internal::CaptureStdout();
    // Stdout is captured only around this call, so the string holds exactly what the loader
    // printed, which is empty on success.
    int r = LoadVmProgram(vm, path);
    return {r, ::testing::internal::GetCapturedStdout()};
  }
  TempFolder dir_{"vm_loader"};
};

// A program of a single stop instruction, the smallest code segment these tests load.
std::vector<uint8_t> StopScript() {
  Assembler a;
  a.None(kVmOpStop);
  return a.Code();
}

TEST_F(VmLoader, MagicMustBeDdpAndAZeroByte) {
  std::string good = Write("good.jx", ScriptImage(StopScript()));
  EXPECT_EQ(LoadFile(good), std::make_pair(1, std::string()));

  // With "DDPX", ScriptImage copies four bytes and no zero byte, so the magic check fails, and the
  // loader reports it with the same message as an unopenable file.
  std::string bad = Write("bad.jx", ScriptImage(StopScript(), {}, 0, "DDPX"));
  EXPECT_EQ(LoadFile(bad), std::make_pair(0, "vm: Unable to open file '" + bad + "'\n"));
}

TEST_F(VmLoader, MissingFileIsReportedWithItsPath) {
  std::string path = dir_ / "none.jx";
  EXPECT_EQ(LoadFile(path), std::make_pair(0, "vm: Unable to open file '" + path + "'\n"));
}

// A zero-length data segment is accepted; after the load, dataLimit is 0 and codeLimit is 1 for
// the one stop instruction.
TEST_F(VmLoader, EmptyDataSegmentLoads) {
  ASSERT_EQ(LoadFile(Write("nodata.jx", ScriptImage(StopScript()))).first, 1);
  EXPECT_EQ(vm.memory.data.size(), 0u);
  EXPECT_EQ(vm.memory.dataLimit, 0u);
  EXPECT_EQ(vm.memory.codeLimit, 1u);
}

// The run writes 99 over the data and moves readBase to 4, so a second load of the same file must
// restore the sixteen 7s and set both bases back to 0.
TEST_F(VmLoader, EveryLoadStartsFromTheFilesDataAndZeroBases) {
  Assembler a;
  a.Two(kVmOpMove, Imm(99), Mem(0));
  a.One(kVmOpReadBase, Imm(4));
  a.One(kVmOpWriteBase, Imm(4));
  a.None(kVmOpStop);
  std::string path = Write("twice.jx", ScriptImage(a.Code(), std::vector<uint8_t>(16, 7)));
  ASSERT_EQ(LoadFile(path).first, 1);
  StartCore0();
  RunVmCore(vm);
  ASSERT_EQ(DataI64(0), 99);
  ASSERT_EQ(vm.memory.readBase, 4);

  ASSERT_EQ(LoadFile(path).first, 1);
  EXPECT_EQ(vm.memory.data, std::vector<uint8_t>(16, 7));
  EXPECT_EQ(vm.memory.readBase, 0);
  EXPECT_EQ(vm.memory.writeBase, 0);
}

// The entry position is a byte offset: VerdictNo is a two-byte word, and each Increment is word,
// descriptor and one register byte, so 2 + 4 + 4 = 10.
TEST_F(VmLoader, EntryPlacesEveryCore) {
  Assembler a;
  a.None(kVmOpVerdictNo);           // 0
  a.One(kVmOpIncrement, Reg(5));     // 2
  a.One(kVmOpIncrement, Reg(5));     // 6
  uint32_t entry = a.Here();       // 10
  EXPECT_EQ(entry, 10u);
  a.Two(kVmOpMove, Imm(2), Reg(6));
  a.None(kVmOpStop);
  ASSERT_EQ(LoadFile(Write("entry.jx", ScriptImage(a.Code(), {}, entry))).first, 1);
  EXPECT_EQ(vm.cores[0].nextPosition, 10u);
  EXPECT_EQ(vm.cores[255].nextPosition, 10u);
  StartCore0();
  RunVmCore(vm);
  // Register 5 stays 0, so the two increments before the entry never ran; the VerdictNo at
  // position 0 was skipped too.
  EXPECT_EQ(Core0().intRegs[5], 0);
  EXPECT_EQ(Core0().intRegs[6], 2);
  EXPECT_EQ(Core0().verdict, 1);
}

TEST_F(VmLoader, DamagedHeadersLeaveThePreviousProgram) {
  std::vector<uint8_t> data = {1, 2, 3, 4};
  ASSERT_EQ(LoadFile(Write("prev.jx", ScriptImage(StopScript(), data))).first, 1);

  std::vector<uint8_t> shortFile = ScriptImage(StopScript(), data);
  // Offset 12 of the header holds the data size, and offset 8 holds the code size, as ScriptImage
  // writes them.
  coding::PutU32(&shortFile[12], 5);  // one data byte more than the file holds
  std::vector<uint8_t> hugeCode = ScriptImage(StopScript());
  coding::PutU32(&hugeCode[8], 0xFFFFFFFFu);
  std::vector<uint8_t> hugeData = ScriptImage(StopScript());
  coding::PutU32(&hugeData[12], 0x7FFFFFFFu);
  std::vector<uint8_t> noCode = ScriptImage({}, data);
  // Twenty bytes, shorter than the 32-byte header ScriptImage builds; the memcpy of four bytes
  // includes the zero after "DDP", so only the size fails.
  std::vector<uint8_t> headerOnly(20, 0);
  std::memcpy(headerOnly.data(), "DDP", 4);

  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"short", shortFile}, {"hugecode", hugeCode}, {"hugedata", hugeData},
      {"nocode", noCode},   {"headeronly", headerOnly},
  };
  for (const auto& [name, image] : cases) {
    SCOPED_TRACE(name);
    std::string path = Write(std::string(name) + ".jx", image);
    // Each rejected image must leave the data, the code bytes and the decoded instructions of
    // prev.jx exactly as they were.
    EXPECT_EQ(LoadFile(path), std::make_pair(0, "vm: Unable to open file '" + path + "'\n"));
    EXPECT_EQ(vm.memory.data, data);
    EXPECT_EQ(vm.memory.code, StopScript());
    EXPECT_EQ(vm.instructions.entries.at(0).opcode, kVmOpStop);
  }
}

}  // namespace
}  // namespace vmtest
