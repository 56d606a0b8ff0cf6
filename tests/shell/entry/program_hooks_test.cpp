// Every call that a lower piece makes into a higher one is set by the real
// start-up: a call left unset is a behaviour that silently never happens.
#include <set>
#include <string>
#include <vector>

#include "platform/hook_tables.h"
#include "program_fixture.h"

namespace {

// Every field of every table the pieces list, as "table.field" when unset.
// The tables list themselves, so a new one is walked here with no edit.
std::vector<std::string> UnsetHooks(std::set<std::string>* tables) {
  std::vector<std::string> unset;
  ForEachListedHook([&](const char* table, const char* field, bool set) {
    tables->insert(table);
    if (!set) unset.push_back(std::string(table) + "." + field);
  });
  return unset;
}

TEST_F(ProgramTest, StartUpSetsEveryCallIntoAHigherPiece) {
  static std::vector<std::string> unset;
  static std::set<std::string> tables;
  unset.clear();
  tables.clear();
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("连接");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      unset = UnsetHooks(&tables);
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
  std::string names;
  for (const std::string& n : unset) names += " " + n;
  EXPECT_FALSE(tables.empty()) << "no hook table listed itself";
  EXPECT_TRUE(unset.empty()) << "unset:" << names;
}

}  // namespace
