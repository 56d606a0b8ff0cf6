// Accepting an update in the notice ends the program, which then starts the
// updater from beside its own executable and waits for it.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "program_fixture.h"
#include "shell/bars/update_notice.h"
#include "shell/entry/version_check.h"

namespace {

// The fixture places a script named update beside the executable; it writes its working directory
// to mark_ only when TESSALY_TEST_UPDATER_MARK is set.
class UpdateRequestTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    updater_ = ExecutableDir() + "/update";
    mark_ = dir_ + "/updater_ran";
    std::ofstream script(updater_);
    script << "#!/bin/sh\n[ -n \"$TESSALY_TEST_UPDATER_MARK\" ] && pwd > \"$TESSALY_TEST_UPDATER_MARK\"\nexit 0\n";
    script.close();
    ::chmod(updater_.c_str(), 0755);
    ::setenv("TESSALY_TEST_UPDATER_MARK", mark_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TESSALY_TEST_UPDATER_MARK");
    // The script is removed so the executable's folder is left as it was found.
    std::remove(updater_.c_str());
    ProgramTest::TearDown();
  }
  std::string updater_, mark_;
};

TEST_F(UpdateRequestTest, UpdateButtonEndsTheProgramAndStartsTheUpdater) {
  static int x = 0, y = 0;
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("更新通知");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      g_updateAvailable = 1;
      g_latestVersion = {4, 2, 3};
      ToggleUpdateNotice(g_mainView->input);
      x = g_updateNotice->updateX + 50;
      y = g_updateNotice->updateY + 16;
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    // The click comes after the step has run, so x and y hold the button's place; the click itself
    // ends the program.
    ClickAt(x, y);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_appState.load(), UPDATE);
  EXPECT_EQ(g_mainView, nullptr);
  std::ifstream mark(mark_);
  ASSERT_TRUE(mark.good()) << "the updater did not run";
  std::stringstream ran;
  ran << mark.rdbuf();
  // The updater starts in the program's folder dir_, not beside the executable it came from.
  EXPECT_EQ(ran.str(), dir_ + "\n");  // in the program folder
}

}  // namespace
