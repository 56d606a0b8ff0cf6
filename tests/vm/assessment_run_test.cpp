// The assessment script run as the shell calls it: from the program
// folder's assets, with the case in register 58, answering with the verdict.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dirs.h"
#include "platform/files.h"
#include "storage/case_grid.h"
#include "temp_folder.h"
#include "vm/assessment_run.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

// The run works on the program's VM state, from a program folder of the
// test's own.
class VmAssessmentRun : public VmTest {
 protected:
  VmAssessmentRun() : VmTest(g_vm) {}

  void SetUp() override {
    VmTest::SetUp();
    oldDir_ = g_programDir;
    g_programDir = programDir_.path();
  }
  void TearDown() override {
    ClearCaseGrid();
    g_programDir = oldDir_;
    VmTest::TearDown();
  }
  void InstallScript(const std::vector<uint8_t>& code, const std::vector<uint8_t>& data = {}) {
    ASSERT_TRUE(MakeDirs(g_programDir + "/assets/Orbel"));
    std::vector<uint8_t> image = ScriptImage(code, data);
    ASSERT_TRUE(ReplaceFileContents(AssessmentScriptPath(), image.data(), image.size()));
  }
  int Verdict(const NodeRef& r = NodeRef{0, 0, 0, 0}) {
    EXPECT_EQ(RunAssessmentScript(r), 0);
    return vm.currentCore->verdict;
  }

  TempFolder programDir_{"vm_run"};
  std::string oldDir_;
};

TEST_F(VmAssessmentRun, MissingScriptSaysSoAndAnswersNo) {
  EXPECT_EQ(AssessmentScriptPath(), g_programDir + "\\assets\\Orbel\\assess.jx");
  ::testing::internal::CaptureStdout();
  int verdict = Verdict();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "vm: Unable to open file '" + g_programDir + "\\assets\\Orbel\\assess.jx'\n");
  EXPECT_EQ(verdict, 0);
}

TEST_F(VmAssessmentRun, VerdictOfShortScripts) {
  struct {
    std::vector<uint8_t> code;
    int verdict;
  } cases[] = {
      {{0x58, 0x03}, 1},              // 6B
      {{0x38, 0x03, 0x58, 0x03}, 1},  // 67, 6B
      {{0x20, 0x04, 0x58, 0x03}, 1},  // 84, 6B: the stop sets it
      {{0x38, 0x03, 0x20, 0x04, 0xE0, 0x00}, 0},  // 67, 84, return: closes with verdict 0
      {{0x38, 0x03, 0xD0, 0x00, 0x60, 2, 0, 0, 0, 0, 0, 0, 0}, 0},  // 67, a jump to itself: the budget ends it
  };
  for (const auto& c : cases) {
    InstallScript(c.code);
    EXPECT_EQ(Verdict(), c.verdict);
  }
}

TEST_F(VmAssessmentRun, ScriptSeesTheCaseOfTheMenu) {
  auto rec = std::make_unique<CaseRecord>();
  std::memset(rec.get(), 0, sizeof(CaseRecord));
  rec->importance = 3;
  ASSERT_TRUE(g_caseGrid.Put(2, 4, 6, std::move(rec), nullptr));

  // Yes when the query finds exactly one case and it lies in slot 6.
  Assembler a;
  Label yes = a.NewLabel(), no = a.NewLabel();
  a.Target(kVmOpGraphQuery, Reg(58), Imm(0), kVmKindRegister, Imm(5));
  a.JumpIf(kVmCmpNotEqual, Reg(5), Imm(1), no);
  a.JumpIf(kVmCmpEqual, Imm(6), Mem(12, 2), yes);  // op1 is read eight bytes wide
  a.Bind(no);
  a.None(kVmOpVerdictNo);
  a.None(kVmOpReturn);
  a.Bind(yes);
  a.None(kVmOpStop);
  InstallScript(a.Code(), std::vector<uint8_t>(128));

  EXPECT_EQ(Verdict(NodeRef{0, 2, 4, 6}), 1);
  EXPECT_EQ(Verdict(NodeRef{0, 2, 4, 7}), 0);
}

}  // namespace
}  // namespace vmtest
