// The end of the program with a change that cannot be written (a full
// disk): it is tried once more, and the user is asked before it is lost;
// going back keeps it, and once it can be written the end saves it.
#include <filesystem>
#include <string>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "program_fixture.h"
#include "shell/entry/end_saves.h"
#include "shell/view/user_notice.h"
#include "storage/case_store.h"
#include "storage/object_key.h"

namespace {

class EndSavesTest : public ProgramTest {
 protected:
  // A process opens one workspace; each test here opens its own.
  void SetUp() override {
    ProgramTest::SetUp();
    ForgetKeptCases();
  }
  void TearDown() override {
    ForgetKeptCases();
    ProgramTest::TearDown();
  }
  // The first card's body file, after text was typed into the card.
  static std::string& BodyPath() {
    static std::string path;
    return path;
  }
  // A folder takes the file's place, so that no save can write it.
  static void Block() {
    std::filesystem::rename(OsPath(BodyPath()), OsPath(BodyPath()) + ".aside");
    std::filesystem::create_directory(OsPath(BodyPath()));
  }
  static void Unblock() {
    std::filesystem::remove(OsPath(BodyPath()));
    std::filesystem::rename(OsPath(BodyPath()) + ".aside", OsPath(BodyPath()));
  }
  // The first card gets text, and its body file cannot be written.
  static void TypeOnAFullDisk() {
    AddStep([] {
      CCaseView* card = g_caseViews[0];
      if (!card || !card->record) return false;
      ObjectKeyToPath(card->record->ownKey.kind, &BodyPath(), &card->record->ownKey, 1);
      Block();
      CriticalSectionGuard guard(g_caseStoreLock);
      std::strcpy(GetCaseBody(card->ref)->text, "满盘时写的");
      card->body.dirty |= kBodyDirtyContent;  // typed text
      return true;
    });
  }
  static void ExpectTheQuestion() {
    AddStep([] { return NoticeShown(); });
    AddStep([] {
      EXPECT_EQ(NoticeText(), UnsavedAtEndText());
      EXPECT_EQ(g_appState, RUNNING);
      return true;
    });
  }
  // Back in the program, the notice of the failed save (which card, why)
  // follows; Enter closes it.
  static void CloseTheFailureNotice() {
    AddStep([] { return NoticeShown(); });
    AddStep([] {
      EXPECT_EQ(NoticeText().rfind("保存失败", 0), 0u);
      input::KeyDown(VK_RETURN);
      return true;
    });
    AddStep([] { return !NoticeShown(); });
  }
  static void Click(const Rect& r) {
    input::MouseMove(r.x + r.w / 2, r.y + r.h / 2);
    input::MouseButton(r.x + r.w / 2, r.y + r.h / 2, mouse_flag_left, true);
    input::MouseButton(r.x + r.w / 2, r.y + r.h / 2, mouse_flag_left, false);
  }
  static std::string StoredBody() {
    CaseBody body{};
    EXPECT_TRUE(ReadCaseBodyFile(BodyPath(), &body));
    return body.text;
  }
};

TEST_F(EndSavesTest, AnEndWithAChangeThatCannotBeWrittenAsksFirst) {
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("满盘");
    ASSERT_TRUE(WaitForMainWindow());
    TypeOnAFullDisk();
    ASSERT_TRUE(WaitUntil(StepsDone));
    // Closing the window asks; Esc goes back to the program, which keeps
    // the change.
    headless_window::CloseByUser();
    ExpectTheQuestion();
    AddStep([] {
      input::KeyDown(VK_ESCAPE);
      return true;
    });
    CloseTheFailureNotice();
    AddStep([] {
      EXPECT_EQ(g_appState, RUNNING);
      EXPECT_EQ(g_caseViews[0]->body.dirty, kBodyDirtyContent);
      g_appState = QUIT;  // the close command
      return true;
    });
    // Asked again; Tab and Enter choose to end anyway.
    ExpectTheQuestion();
    AddStep([] {
      input::KeyDown(VK_TAB);
      input::KeyDown(VK_RETURN);
      return true;
    });
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(IsDirectory(BodyPath()));  // it ended with the change unwritten
  Unblock();
}

TEST_F(EndSavesTest, AnEndThatCanWriteTheChangeSavesItAndEnds) {
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("满盘");
    ASSERT_TRUE(WaitForMainWindow());
    TypeOnAFullDisk();
    AddStep([] {
      g_appState = QUIT;
      return true;
    });
    ExpectTheQuestion();
    // The mouse chooses to go back; space is freed; the end then saves.
    AddStep([] {
      Click(CurrentNoticeLayout().second);
      return true;
    });
    CloseTheFailureNotice();
    AddStep([] {
      Unblock();
      g_appState = QUIT;
      return true;
    });
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(StoredBody(), "满盘时写的");
}

}  // namespace
