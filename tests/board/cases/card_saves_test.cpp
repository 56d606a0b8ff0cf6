// Saves that fail: the card keeps its changes (dirty flag, or kept after its
// board is left) until a save succeeds, and the user hears of it once per
// streak of failures.
#include <filesystem>
#include <vector>

#include "board/cards/draw_order.h"
#include "board/cases/autosave_sync.h"
#include "board/cases/card_saves.h"
#include "board/state/board_switch.h"
#include "board/state/main_thread_tasks.h"
#include "board_fixture.h"

namespace {

std::vector<std::string>& Notices() {
  static std::vector<std::string> notices;
  return notices;
}

class CardSavesTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    ForgetKeptCases();
    RunMainThreadTasks();
    Notices().clear();
    g_boardHooks.showNotice = [](const char* text) { Notices().push_back(text); };
  }
  void TearDown() override {
    for (const std::string& path : faulted_) Unblock(path);
    ForgetKeptCases();
    BoardTest::TearDown();
  }

  // The case's record (0) or body (1) file as the store names it.
  static std::string CasePath(int slot, int which, int board = 0) {
    const CaseRecord* r = Record(slot, board);
    std::string path;
    ObjectKeyToPath(r->ownKey.kind, &path, &r->ownKey, which);
    return path;
  }
  // A folder takes the file's place, so no save can write it (as on a
  // full or read-only disk); Unblock puts the file back.
  void Block(const std::string& path) {
    std::filesystem::rename(OsPath(path), OsPath(path) + ".aside");
    std::filesystem::create_directory(OsPath(path));
    faulted_.push_back(path);
  }
  static void Unblock(const std::string& path) {
    if (!IsDirectory(path)) return;
    std::filesystem::remove(OsPath(path));
    std::filesystem::rename(OsPath(path) + ".aside", OsPath(path));
  }
  static std::string StoredBody(const std::string& path) {
    CaseBody body{};
    EXPECT_TRUE(ReadCaseBodyFile(path, &body));
    return body.text;
  }
  static void Type(int slot, const char* text, int board = 0) {
    std::strcpy(GetCaseBody(NodeRef{0, 0, board, slot})->text, text);
    MarkCaseViewDirty(g_caseViews[slot]);
  }
  // The notices the main thread was handed so far.
  static size_t NoticesShown() {
    RunMainThreadTasks();
    return Notices().size();
  }

  std::vector<std::string> faulted_;
};

TEST_F(CardSavesTest, AFailedSaveKeepsTheCardDirtyAndIsToldOncePerStreak) {
  MakeWorkspace();
  const int a = AddCase("会议记录"), b = AddCase("乙");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::string body = CasePath(a, 1);
  FocusCaseView(a);
  Type(a, "磁盘满时输入的字");
  Block(body);

  FocusCaseView(b);  // a loses the top: its save fails
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
  ASSERT_EQ(NoticesShown(), 1u);
  EXPECT_EQ(Notices()[0], CaseSaveFailureText(kCaseBodyNotWritten, Record(a)));
  EXPECT_EQ(Notices()[0].rfind("保存失败", 0), 0u);
  EXPECT_NE(Notices()[0].find("会议记录"), std::string::npos);

  // Still failing, in any path: no second notice.
  FocusCaseView(a);
  FocusCaseView(b);
  EXPECT_EQ(AutosavePass(), 0);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
  EXPECT_EQ(NoticesShown(), 1u);

  // Space returns: the next autosave writes it.
  Unblock(body);
  EXPECT_EQ(AutosavePass(), 1);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 0);
  EXPECT_EQ(StoredBody(body), "磁盘满时输入的字");

  // A new failure after that success is a new streak.
  FocusCaseView(a);
  Type(a, "又满了");
  Block(body);
  FocusCaseView(b);
  EXPECT_EQ(NoticesShown(), 2u);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
}

TEST_F(CardSavesTest, ACardLeftUnsavedByABoardSwitchIsKeptAndSavedLater) {
  MakeWorkspace(2);
  const int a = AddCase("甲");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::string body = CasePath(a, 1);
  Type(a, "切换前输入的字");
  Block(body);

  SetBoardLoadProgress(0);
  BoardLoadThread(1);
  EXPECT_EQ(g_caseViews[a], nullptr);
  EXPECT_EQ(KeptCaseCount(), 1);
  EXPECT_EQ(NoticesShown(), 1u);  // the load's finish runs too

  // Back on its board, the card shows the unsaved text (not the file's) and
  // is dirty again.
  UnloadBoardViews(0, 0, 1);
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  g_boardOfFrame[0] = 0;
  ASSERT_NE(g_caseViews[a], nullptr);
  EXPECT_EQ(std::string(GetCaseBody(NodeRef{0, 0, 0, a})->text).rfind("切换前输入的字", 0), 0u);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
  EXPECT_EQ(KeptCaseCount(), 0);

  // Left again, and saved by the autosave while another board is shown.
  SetBoardLoadProgress(0);
  BoardLoadThread(1);
  RunMainThreadTasks();
  ASSERT_EQ(KeptCaseCount(), 1);
  EXPECT_EQ(AutosavePass(), 0);
  EXPECT_EQ(KeptCaseCount(), 1);
  Unblock(body);
  AutosavePass();
  EXPECT_EQ(KeptCaseCount(), 0);
  EXPECT_EQ(StoredBody(body).rfind("切换前输入的字", 0), 0u);
  EXPECT_EQ(NoticesShown(), 1u);
}

TEST_F(CardSavesTest, AFormChangeThatCannotBeSavedLeavesTheCardDirty) {
  MakeWorkspace();
  const int a = AddCase("标题卡");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::string record = CasePath(a, 0);
  Block(record);
  g_caseViews[a]->SwitchToTitle();
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
  EXPECT_EQ(NoticesShown(), 1u);
  EXPECT_EQ(Notices()[0], CaseSaveFailureText(kCaseRecordNotWritten, Record(a)));
  Unblock(record);
  EXPECT_EQ(AutosavePass(), 1);
  EXPECT_EQ(StoredRecord(a).form, FORM_TITLE);
}

}  // namespace
