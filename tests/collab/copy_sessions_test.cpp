// Copies played in one program each keep their own workspace session:
// what one copy has under way or still to hear of stays with it while
// another copy acts, and is there when it acts again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "board/cases/card_saves.h"
#include "board/cases/merge_in_flight.h"
#include "board/cases/received_content.h"
#include "collab/apply_change.h"
#include "collab/change_event_queue.h"
#include "copies_fixture.h"
#include "platform/clock.h"
#include "storage/case_grid.h"
#include "storage/store_writer.h"

namespace {

class CopySessionsTest : public CopiesTest {
 protected:
  void TearDown() override {
    HoldMerges(false);
    ReleaseStoreWriterSeams();
    CopiesTest::TearDown();
  }
  // The copy types `text` and saves, as the autosave does; the version it
  // sends.
  QueuedChange Save(Copy& copy, const char* text) {
    Become(copy);
    std::strcpy(GetCaseBody(a_)->text, text);
    {
      CriticalSectionGuard guard(g_caseStoreLock);
      CardOfA()->body.dirty |= kBodyDirtyContent;
      EXPECT_EQ(SaveDirtyCardWithLockHeld(*CardOfA(), a_), kCaseOk);
    }
    copy = Snapshot(a_);
    const std::vector<QueuedChange> sent = Sent();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? QueuedChange{} : sent.back();
  }

  ManualClock clock_;
};

// A crossing version merges on a worker on one copy; meanwhile the other
// copy lands a version of its own. The merge is still the first copy's
// when it acts again, and lands on its next frame.
TEST_F(CopySessionsTest, AMergeUnderWayOnOneCopyLandsThereThoughAnotherLandedMeanwhile) {
  Copy here = base_, peer = base_;
  clock_.Advance(60000);
  const QueuedChange mine = Save(here, "共同的开头 here1");
  clock_.Advance(60000);
  QueuedChange theirs = Save(peer, "共同的开头 peer1");
  theirs.from = 0x7F000002u;

  Become(here);
  HoldMerges(true);
  QueueIncomingChange(std::make_unique<IncomingChange>(theirs));
  ApplyIncomingChange();
  ASSERT_TRUE(ReceivedMergeUnderWay());

  // The peer's copy takes this one's version (it orders first: kept there
  // for this copy to merge), with nothing under way of its own.
  Become(peer);
  EXPECT_FALSE(ReceivedMergeUnderWay());
  ApplyChange(mine);
  peer = Snapshot(a_);

  Become(here);
  EXPECT_TRUE(ReceivedMergeUnderWay());
  HoldMerges(false);
  FinishMerges();
  ApplyIncomingChange();
  EXPECT_FALSE(ReceivedMergeUnderWay());
  EXPECT_EQ(IncomingChangeCount(), 0);
  const std::string body = Body(Snapshot(a_));
  EXPECT_NE(body.find("here1"), std::string::npos) << body;
  EXPECT_NE(body.find("peer1"), std::string::npos) << body;
}

// The disk refuses one copy's save once the writer makes it. Another copy
// acting before the outcome is taken hears nothing of it and saves nothing
// again; the copy whose save it was takes it when it acts, and its card is
// saved again.
TEST_F(CopySessionsTest, ASaveTheDiskRefusedOnOneCopyIsTriedAgainOnThatCopyAlone) {
  Copy a = base_, b = base_;
  SetStoreWriterFault([](const std::string& os) { return os.find("_BODY") != std::string::npos; });
  Save(a, "磁盘满时输入的字");
  FinishStoreWrites();  // refused; the outcome is still to be taken
  SetStoreWriterFault(nullptr);

  Become(b);
  EXPECT_EQ(SettleCardSaves(), 0);
  EXPECT_EQ(CardOfA()->body.dirty, 0);
  EXPECT_EQ(KeptCaseCount(), 0);

  Become(a);
  EXPECT_EQ(SettleCardSaves(), 1);
  EXPECT_NE(CardOfA()->body.dirty, 0);
}

}  // namespace
