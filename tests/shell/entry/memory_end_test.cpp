// Memory running out on the main thread while Ctrl+N makes a card: before
// anything of the card was made the command is refused with a notice and
// the program goes on; once the card stands half made the program says why
// it ends, lands what it holds and ends with an exit code of its own.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "board/allocation_fault.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/autosave_sync.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/key_code.h"
#include "program_fixture.h"
#include "shell/entry/memory_end.h"
#include "shell/view/user_notice.h"
#include "storage/case_store.h"
#include "storage/product_config.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"

namespace {

// A point no command puts the new card at: CentreNewBoxPoint, the first
// step of Ctrl+N's card, moves it to the window's middle.
constexpr int kNotCentred = -12345;

class MemoryEndTest : public ProgramTest {
 protected:
  void TearDown() override {
    FailAllocationsOn({});
    SetBetweenFrames(nullptr);
    ProgramTest::TearDown();
  }

  static uint32_t CasesShown() {
    const BoardRecord* board = GetBoardRecord(g_currentFrame, ShownBoard());
    return board ? board->caseCount : 0;
  }
  static uint32_t& CasesBefore() {
    static uint32_t count = 0;
    return count;
  }
  // Ctrl+N's card is under way: the new-card point is centred.
  static bool MakingTheCard() { return g_boardView.rightClickX != kNotCentred; }

  // Every file of the workspace, whatever it holds, once the queue landed.
  size_t FilesOnDisk() const {
    FinishStoreWrites();
    size_t n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(OsPath(dir_ + "/workspace")))
      n += entry.is_regular_file();
    return n;
  }

  // Ctrl+N with quick notes on; `fail` arms the fault first, on this
  // thread, for the moment the card is being made.
  static void PressCtrlN(void (*fail)()) {
    AddStep([fail] {
      EXPECT_EQ(SetOptionSwitch(OptionSwitch::QUICK_NOTE, 1), kProductConfigOk);
      CasesBefore() = CasesShown();
      g_boardView.rightClickX = kNotCentred;
      if (fail) fail();
      input::KeyDown(VK_CONTROL);
      input::KeyDown('N');
      input::Char(kKeyCtrlN);  // the character Ctrl+N types
      input::KeyUp('N');
      input::KeyUp(VK_CONTROL);
      return true;
    });
  }
};

// The card's first allocation finds no memory: nothing of it is made, the
// user is told, and with memory back the same keys make it.
TEST_F(MemoryEndTest, ANewCardThatFindsNoMemoryIsRefusedWithNothingMade) {
  static size_t filesBefore = 0;
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("内存");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([this] {
      filesBefore = FilesOnDisk();
      return true;
    });
    PressCtrlN([] { FailAllocationsOnWhen(std::this_thread::get_id(), MakingTheCard, true); });
    AddStep([] { return NoticeShown(); });
    AddStep([this] {
      EXPECT_EQ(NoticeText().rfind("内存不足，未能新建卡片", 0), 0u) << NoticeText();
      EXPECT_EQ(g_appState, RUNNING);
      EXPECT_EQ(CasesShown(), CasesBefore());
      EXPECT_EQ(FilesOnDisk(), filesBefore);
      input::KeyDown(VK_RETURN);
      return true;
    });
    AddStep([] { return !NoticeShown(); });
    PressCtrlN(nullptr);
    AddStep([] { return CasesShown() == CasesBefore() + 1; });
    AddStep([] {
      g_appState = QUIT;
      return true;
    });
  });
  EXPECT_EQ(result, 0);
}

// Memory runs out once the case is on its board and stays out until the
// frame loop has let the frames go: the program cannot tell what is half
// made. It says why it ends, saves the text typed into a card, lands the
// new case's files and ends with its own exit code.
TEST_F(MemoryEndTest, MemoryRunningOutOnceTheCardStandsHalfMadeEndsTheProgramSayingWhy) {
  static std::string endNotice;
  static std::string bodyPath;
  static ObjectKey madeKey{};
  endNotice.clear();
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("内存");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      CCaseView* card = g_caseViews[0];
      if (!card || !card->record) return false;
      ObjectKeyToPath(card->record->ownKey.kind, &bodyPath, &card->record->ownKey, 1);
      g_autosavePeriod = std::numeric_limits<int32_t>::max();  // only the end saves it
      CriticalSectionGuard guard(g_caseStoreLock);
      std::strcpy(GetCaseBody(card->ref)->text, "内存用尽前写的");
      card->body.dirty |= kBodyDirtyContent;
      return true;
    });
    // The end's notice is read and answered as it shows.
    SetBetweenFrames([] {
      if (!EndingForMemory() || !NoticeShown()) return;
      if (endNotice.empty()) endNotice = NoticeText();
      input::KeyDown(VK_RETURN);
    });
    PressCtrlN([] {
      FailAllocationsOnWhen(
          std::this_thread::get_id(),
          [] {
            if (CasesShown() == CasesBefore() || g_appState != RUNNING) return false;
            madeKey = GetBoardRecord(g_currentFrame, ShownBoard())->caseKeys[CasesBefore()];
            return true;
          },
          false);
    });
  });
  FailAllocationsOn({});
  EXPECT_EQ(result, kOutOfMemoryExit);
  EXPECT_EQ(endNotice, OutOfMemoryEndText());
  CaseBody body{};
  ASSERT_TRUE(ReadCaseBodyFile(bodyPath, &body));
  EXPECT_STREQ(body.text, "内存用尽前写的");
  // The half-made case's files stand whole, as the board lists it.
  std::string head, tail;
  ObjectKeyToPath(madeKey.kind, &head, &madeKey, 0);
  ObjectKeyToPath(madeKey.kind, &tail, &madeKey, 1);
  CaseRecord record{};
  EXPECT_TRUE(ReadCaseRecordFile(head, &record)) << head;
  EXPECT_TRUE(ReadCaseBodyFile(tail, &body)) << tail;
}

}  // namespace
