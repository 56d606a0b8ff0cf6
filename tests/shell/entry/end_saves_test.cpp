// The end of the program with a change that cannot be written (a full
// disk): it is tried once more, and the user is asked before it is lost;
// going back keeps it, and once it can be written the end saves it. Every
// way to end asks the one question, and no end tries the save more than
// once a second.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/autosave_sync.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_lifecycle.h"
#include "board/state/board_views.h"
#include "board/state/view_state.h"
#include "program_fixture.h"
#include "shell/entry/end_saves.h"
#include "shell/view/user_notice.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"

namespace {

class EndSavesTest : public ProgramTest {
 protected:
  // A process opens one workspace; each test here opens its own.
  void SetUp() override {
    ProgramTest::SetUp();
    ForgetKeptCases();
  }
  void TearDown() override {
    DiskFull() = false;
    ForgetKeptCases();
    ProgramTest::TearDown();
  }
  // While set, every file the store makes or replaces fails as on a full
  // disk; the tries the main thread makes are counted.
  static std::atomic<bool>& DiskFull() {
    static std::atomic<bool> full{false};
    return full;
  }
  static std::atomic<int>& MainThreadTries() {
    static std::atomic<int> tries{0};
    return tries;
  }
  static std::thread::id& MainThread() {
    static std::thread::id id;
    return id;
  }
  static void FailAsAFullDisk() {
    MainThread() = std::this_thread::get_id();
    g_storeCreateFault = [](std::string_view) {
      if (!DiskFull()) return false;
      if (std::this_thread::get_id() == MainThread()) ++MainThreadTries();
      return true;
    };
  }
  // The top bar's close button, as a hand clicks it.
  static void ClickTheCloseButton() {
    AddClick([] { return std::pair{g_window.width - 22, 14}; });
  }
  // A step that lets `ms` of the frames' clock pass, from its first frame.
  static void Wait(uint32_t ms) {
    static uint32_t from = 0;
    static bool waiting = false;
    AddStep([ms] {
      if (!waiting) {
        waiting = true;
        from = FrameClock();
      }
      if (FrameClock() - from < ms) return false;
      waiting = false;
      return true;
    });
  }
  // The first card's body file, after text was typed into the card.
  static std::string& BodyPath() {
    static std::string path;
    return path;
  }
  // A folder takes the file's place, so that no save can write it.
  static void Block() {
    FinishStoreWrites();  // nothing of ours still queued for it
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
      // No pass comes between the typing and the end: its failed save
      // would tell the user before the end asks, and the end's own try is
      // what these tests watch.
      g_autosavePeriod = std::numeric_limits<int32_t>::max();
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
  // The end is asked for while the disk refuses what stands unwritten: the
  // question comes (`*asked`), Esc goes back to the program, space returns,
  // and the next end writes it and ends without a word.
  static void AskedAtTheEndThenEndOnceTheDiskTakesIt(bool* asked) {
    AddStep([] {
      g_appState = QUIT;
      return true;
    });
    ExpectTheQuestion();
    AddStep([asked] {
      *asked = true;
      input::KeyDown(VK_ESCAPE);  // back to the program
      DiskFull() = false;
      return true;
    });
    Wait(1000);
    AddStep([] {
      EXPECT_FALSE(NoticeShown()) << NoticeText();
      g_appState = QUIT;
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
    // The mouse chooses to go back.
    AddStep([] {
      Click(CurrentNoticeLayout().second);
      return true;
    });
    CloseTheFailureNotice();
    // Space is freed; a second later the end tries again.
    AddStep([] {
      Unblock();
      return true;
    });
    Wait(1000);
    AddStep([] {
      g_appState = QUIT;
      return true;
    });
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(StoredBody(), "满盘时写的");
}

TEST_F(EndSavesTest, TheCloseButtonAsksOnceAndTriesTheSaveAtMostOnceASecond) {
  FailAsAFullDisk();
  static int triesToEnd = 0;
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("满盘");
    ASSERT_TRUE(WaitForMainWindow());
    // Text typed with the disk full: the save fails and the user is told.
    AddStep([] {
      CCaseView* card = g_caseViews[0];
      if (!card || !card->record) return false;
      DiskFull() = true;
      {
        CriticalSectionGuard guard(g_caseStoreLock);
        std::strcpy(GetCaseBody(card->ref)->text, "满盘时写的");
        MarkCaseViewDirty(card);
      }
      SaveDirtyCards();
      return true;
    });
    CloseTheFailureNotice();
    AddStep([] {
      MainThreadTries() = 0;
      return true;
    });
    ClickTheCloseButton();
    ExpectTheQuestion();
    AddStep([] {
      triesToEnd = MainThreadTries();
      EXPECT_GT(triesToEnd, 0);
      input::KeyDown(VK_ESCAPE);  // back to the program
      return true;
    });
    // Closed again within the second (and not so soon as to be a double
    // click): asked again, without another try.
    Wait(500);
    ClickTheCloseButton();
    ExpectTheQuestion();
    // While the question waits nothing tries again, and the window
    // manager's close waits for the same answer.
    Wait(100);
    AddStep([] {
      EXPECT_EQ(MainThreadTries(), triesToEnd);
      headless_window::CloseByUser();
      return true;
    });
    Wait(100);
    AddStep([] {
      EXPECT_EQ(MainThreadTries(), triesToEnd);
      EXPECT_EQ(g_appState, RUNNING);
      input::KeyDown(VK_ESCAPE);
      return true;
    });
    AddStep([] {
      EXPECT_FALSE(NoticeShown()) << "asked twice: " << NoticeText();
      return true;
    });
    // A second later the end tries once more.
    Wait(1000);
    ClickTheCloseButton();
    ExpectTheQuestion();
    AddStep([] {
      EXPECT_EQ(MainThreadTries(), 2 * triesToEnd);
      Click(CurrentNoticeLayout().button);  // end anyway
      return true;
    });
  });
  EXPECT_EQ(result, 0);
}

// A board and a problem made while the disk refuses every write: the end
// asks, as for a card's change; once space returns the end makes both and
// ends without asking.
TEST_F(EndSavesTest, AnEndWithANewBoardAndProblemTheDiskRefusedAsksFirst) {
  static std::string boardPath, problemPath;
  static bool asked = false;
  SetStoreWriterFault([](const std::string&) { return DiskFull().load(); });
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("满盘");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      DiskFull() = true;
      EXPECT_EQ(NewBoard("满盘时的白板", -1), 0);
      EXPECT_TRUE(BoardFilePath(g_currentFrame, 1, &boardPath));
      const int index = CreateProblem("满盘时的问题");
      EXPECT_GE(index, 0);
      if (index >= 0) ProblemFilePath(g_problemTable.root.keys[index], &problemPath);
      return true;
    });
    CloseTheFailureNotice();  // the writer's word of the refused writes
    AskedAtTheEndThenEndOnceTheDiskTakesIt(&asked);
  });
  SetStoreWriterFault(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(asked) << "ended without asking";
  EXPECT_TRUE(PathExists(boardPath));
  EXPECT_TRUE(PathExists(problemPath));
}

// A board deleted while the disk refuses its frame's header: the end asks,
// as the deletion would be undone at the next open; once space returns the
// end writes the header and ends without asking, the board deleted in it.
TEST_F(EndSavesTest, AnEndWithABoardDeletionTheDiskRefusedAsksFirst) {
  static std::string headerPath;
  static int board = -1;
  static bool asked = false;
  SetStoreWriterFault([](const std::string&) { return DiskFull().load(); });
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("满盘删板");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      EXPECT_EQ(NewBoard("要删的白板", -1), 0);
      board = static_cast<int>(g_frameTable[g_currentFrame].header.boardCount) - 1;
      ObjectKeyToPath(kKindFrameHeader, &headerPath, &g_frameRoot.image.headerKeys[g_currentFrame], 0);
      FinishStoreWrites();
      DiskFull() = true;
      DeleteFrameBoard(board);
      EXPECT_EQ(g_frameTable[g_currentFrame].header.boardKeys[board].kind, kKindDeletedBoard);
      return true;
    });
    CloseTheFailureNotice();  // the writer's word of the refused write
    AskedAtTheEndThenEndOnceTheDiskTakesIt(&asked);
  });
  SetStoreWriterFault(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(asked) << "ended without asking";
  FrameHeader stored{};
  ASSERT_TRUE(ReadRecordFile(headerPath, &stored, sizeof stored));
  ASSERT_GT(board, 0);
  EXPECT_EQ(stored.boardKeys[board].kind, kKindDeletedBoard);
}

// A card deleted while the disk refuses its timeline month: the end asks,
// as the card would read live in the timeline at the next open; once space
// returns the end writes the month and ends without asking, the card
// deleted in it.
TEST_F(EndSavesTest, AnEndWithACardDeletionTheDiskRefusedAsksFirst) {
  static std::string monthPath;
  static ObjectKey key{};
  static bool asked = false;
  SetStoreWriterFault([](const std::string&) { return DiskFull().load(); });
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("满盘删卡");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      MakeObjectKey(kKindCaseNote, &key);
      const int32_t slot = NewCase("要删的卡", &key, kKindCaseNote) - kRegionCardBase;  // its card's region
      EXPECT_GE(slot, 0);
      monthPath = TimelineMonthPath(key.year, key.month);
      FinishStoreWrites();
      DiskFull() = true;
      EXPECT_NE(DeleteShownCase(slot, g_currentFrame, ShownBoard()), kLifecycleRefused);
      return true;
    });
    CloseTheFailureNotice();  // the writer's word of the refused writes
    AskedAtTheEndThenEndOnceTheDiskTakesIt(&asked);
  });
  SetStoreWriterFault(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(asked) << "ended without asking";
  auto stored = std::make_unique<TimelineMonth>();
  ASSERT_TRUE(ReadRecordFile(monthPath, stored.get(), sizeof *stored));
  bool deleted = false;
  for (uint32_t i = 0; i < std::min<uint32_t>(stored->entryCount, kTimelineEntries); ++i)
    if (stored->entries[i].serial == key.serial && stored->entries[i].second == key.second &&
        stored->entries[i].minute == key.minute)
      deleted = (stored->entries[i].kind & kKindDeletedFlag) != 0;
  EXPECT_TRUE(deleted) << "the month on the disk lists the card live";
}

}  // namespace
