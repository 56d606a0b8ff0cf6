// A peer's version of a large card whose merge with the content here runs
// beside the frame loop: frames go on while it merges, it lands on a later
// frame, the changes received after it wait and land after it in order,
// text typed here meanwhile is kept, and a session that ends (or a case
// that goes) meanwhile lands nothing. A version a copy that left was to
// merge merges beside the loop alike. The worker is held through the test
// seam, never timed.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/cases/case_lifecycle.h"
#include "board/cases/content_versions.h"
#include "board/cases/left_versions.h"
#include "board/cases/merge_in_flight.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/received_content.h"
#include "board/state/board_views.h"
#include "board/state/main_thread_tasks.h"
#include "collab/apply_change.h"
#include "collab/hosting.h"
#include "collab/left_peers.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "copies_fixture.h"

namespace {

// Saves this far apart order as they were made: past the random
// milliseconds a content stamp carries (up to 65.5 s).
constexpr uint32_t kApart = 70000;

// Lines of words to about `bytes`, each word numbered.
std::string Words(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += "w" + std::to_string(i) + (i % 9 == 8 ? "\n" : " ");
  return text + "\n\n\n";
}

// `text` with a word put in before each of the words numbered in `at`.
std::string Put(std::string text, const std::string& side, std::initializer_list<int> at) {
  for (auto it = std::rbegin(at); it != std::rend(at); ++it) {
    const std::string word = "w" + std::to_string(*it) + " ";
    const size_t where = text.find(word);
    text.insert(where, side + std::to_string(*it) + " ");
  }
  return text;
}

class ReceivedMergeTest : public CopiesTest {
 protected:
  void SetUp() override {
    CopiesTest::SetUp();
    start_ = Words(60000);
    // Both copies hold the large card, saved.
    here_ = base_;
    std::memcpy(here_.data() + kCaseRecordSize, start_.c_str(), start_.size() + 1);
    Become(here_);
    Save(here_, start_);
    peer_ = here_;
    mine_ = Put(start_, "mine", {10, 2000, 5000});
    theirs_ = Put(start_, "theirs", {20, 3000, 6000});
  }
  void TearDown() override {
    RefuseThreadStartsForTest(false);
    HoldMerges(false);
    CopiesTest::TearDown();
  }

  void Type(const std::string& text) {
    CaseBody* body = GetCaseBody(a_);
    std::memset(body->text, 0, kCaseBodySize);
    std::memcpy(body->text, text.data(), text.size());
    CriticalSectionGuard guard(g_caseStoreLock);
    CardOfA()->body.dirty |= kBodyDirtyContent;
  }
  // The copy types and saves, as the autosave does; the version it sends.
  QueuedChange Save(Copy& copy, const std::string& text) {
    Become(copy);
    Type(text);
    {
      CriticalSectionGuard guard(g_caseStoreLock);
      EXPECT_EQ(SaveDirtyCardWithLockHeld(*CardOfA(), a_), kCaseOk);
    }
    copy = Snapshot(a_);
    std::vector<QueuedChange> sent = Sent();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? QueuedChange{} : sent.back();
  }
  // The peer's version of its typing, and this copy's own saved since:
  // the two are to be merged here. This copy then acts.
  QueuedChange Crossed() {
    clock_.Advance(kApart);
    Save(here_, mine_);
    clock_.Advance(kApart);
    QueuedChange theirs = Save(peer_, theirs_);
    theirs.from = 0x7F000002u;
    Become(here_);
    return theirs;
  }
  static void Receive(const QueuedChange& change) {
    QueueIncomingChange(std::make_unique<IncomingChange>(change));
  }
  // Frames of the loop: the step that applies the peers' changes.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) ApplyIncomingChange();
  }
  std::string Text() const { return GetCaseBody(a_)->text; }

  ManualClock clock_;
  std::string start_, mine_, theirs_;
  Copy here_, peer_;
};

// The merge runs while frames go on; the content here stays as it was
// until the frame after it is done, then holds both copies' words once,
// saved and sent.
TEST_F(ReceivedMergeTest, ALargeVersionLandsOnALaterFrameWhileFramesRun) {
  const QueuedChange theirs = Crossed();
  HoldMerges(true);
  Receive(theirs);
  Frames(5);
  EXPECT_TRUE(ReceivedMergeUnderWay());
  EXPECT_EQ(Text(), mine_);
  EXPECT_EQ(IncomingChangeCount(), 1);
  EXPECT_TRUE(Sent().empty());

  HoldMerges(false);
  FinishMerges();
  EXPECT_EQ(Text(), mine_);  // done, not landed: that is a frame's step
  Frames(1);
  EXPECT_FALSE(ReceivedMergeUnderWay());
  EXPECT_EQ(IncomingChangeCount(), 0);
  const std::string merged = Text();
  for (const char* word : {"mine10 ", "mine2000 ", "mine5000 ", "theirs20 ", "theirs3000 ", "theirs6000 "}) {
    EXPECT_NE(merged.find(word), std::string::npos) << word;
    EXPECT_EQ(merged.find(word), merged.rfind(word)) << word;
  }
  const std::vector<QueuedChange> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data.data()) + kCaseRecordSize), merged);
}

// A change received after the version waits while it merges, and lands
// after it, a frame later: the order every copy applies them in.
TEST_F(ReceivedMergeTest, AChangeReceivedAfterItWaitsAndLandsAfterIt) {
  const QueuedChange theirs = Crossed();
  IncomingChange renamed = Event(RENAME_CASE, a_);
  SetChangeEventName(&renamed.event, "改名");
  HoldMerges(true);
  Receive(theirs);
  Receive(renamed);
  const std::string title = GetCaseRecord(a_)->title;
  Frames(5);
  EXPECT_EQ(IncomingChangeCount(), 2);
  EXPECT_EQ(GetCaseRecord(a_)->title, title);

  HoldMerges(false);
  FinishMerges();
  Frames(1);
  EXPECT_NE(Text().find("theirs3000 "), std::string::npos);
  EXPECT_EQ(GetCaseRecord(a_)->title, title);
  EXPECT_EQ(IncomingChangeCount(), 1);
  Frames(1);
  EXPECT_STREQ(GetCaseRecord(a_)->title, "改名");
  EXPECT_EQ(IncomingChangeCount(), 0);
}

// Text typed here while the version merges is merged into the result
// again (on a worker too) and stays, the caret after it.
TEST_F(ReceivedMergeTest, TextTypedWhileItMergesIsKept) {
  const QueuedChange theirs = Crossed();
  HoldMerges(true);
  Receive(theirs);
  Frames(1);
  std::string typed = mine_;
  const size_t at = typed.find("w30 ");
  typed.insert(at, "typed ");
  Type(typed);
  CardOfA()->bodyLayout.caretOffset = static_cast<int32_t>(at + 6);
  Frames(1);
  HoldMerges(false);
  FinishMerges();
  Frames(1);
  EXPECT_TRUE(ReceivedMergeUnderWay());  // merged again over the typing
  EXPECT_EQ(Text(), typed);
  FinishMerges();
  Frames(1);
  EXPECT_FALSE(ReceivedMergeUnderWay());
  EXPECT_EQ(IncomingChangeCount(), 0);
  const std::string merged = Text();
  for (const char* word : {"typed w30 ", "mine2000 ", "theirs3000 "}) EXPECT_NE(merged.find(word), std::string::npos);
  EXPECT_EQ(CardOfA()->bodyLayout.caretOffset, static_cast<int32_t>(merged.find("typed ") + 6));
  EXPECT_EQ(Sent().size(), 1u);
}

// A save here while it merges makes another version here, which orders
// after the peer's: the peer's is dropped as one crossed by it, kept until
// its copy merges ours, and the text here stays as saved.
TEST_F(ReceivedMergeTest, ASaveHereWhileItMergesDecidesItAfresh) {
  const QueuedChange theirs = Crossed();
  HoldMerges(true);
  Receive(theirs);
  Frames(1);
  const std::string typed = mine_ + "more";
  Type(typed);
  clock_.Advance(kApart);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    ASSERT_EQ(SaveDirtyCardWithLockHeld(*CardOfA(), a_), kCaseOk);
  }
  Sent();
  HoldMerges(false);
  FinishMerges();
  Frames(1);
  EXPECT_FALSE(ReceivedMergeUnderWay());
  EXPECT_EQ(IncomingChangeCount(), 0);
  EXPECT_EQ(Text(), typed);
  EXPECT_EQ(LeftVersionCount(), 1u);
}

// The peer saved first and this copy after it: the peer's version orders
// first, is let go of here and kept, its copy to merge ours. That copy
// leaves before it does: the kept version is merged here on a worker while
// frames run, lands on a later frame as the merge made at once would, and
// a change received after the copy left waits and lands after it.
TEST_F(ReceivedMergeTest, AVersionACopyThatLeftWasToMergeMergesBesideTheFramesAndLandsFirst) {
  constexpr uint32_t kPeer = 0x7F000002u;
  clock_.Advance(kApart);
  QueuedChange theirs = Save(peer_, theirs_);
  theirs.from = kPeer;
  clock_.Advance(kApart);
  Save(here_, mine_);
  Become(here_);
  Receive(theirs);
  Frames(1);
  ASSERT_EQ(LeftVersionCount(), 1u);
  ASSERT_EQ(Text(), mine_);
  const std::string atOnce =
      MergeBodies(start_, mine_, theirs_, static_cast<size_t>(CardOfA()->bodyLayout.caretOffset),
                  BothChanged::kLesserFirst)
          .text;

  HoldMerges(true);
  PeerConnectionOpened(kPeer);
  PeerConnectionEnded(kPeer);
  IncomingChange renamed = Event(RENAME_CASE, a_);
  SetChangeEventName(&renamed.event, "改名");
  Receive(renamed);
  const std::string title = GetCaseRecord(a_)->title;
  // Frames of the loop: the tasks handed to the main thread, then the
  // step that applies the peers' changes.
  const auto frames = [](int n) {
    for (int i = 0; i < n; ++i) RunMainThreadTasks(), ApplyIncomingChange();
  };
  frames(5);
  EXPECT_TRUE(LeftMergesUnderWay());
  EXPECT_EQ(Text(), mine_);
  EXPECT_EQ(GetCaseRecord(a_)->title, title);
  EXPECT_EQ(IncomingChangeCount(), 1);
  EXPECT_TRUE(Sent().empty());

  HoldMerges(false);
  FinishMerges();
  EXPECT_EQ(Text(), mine_);  // done, not landed: that is a frame's step
  RunMainThreadTasks();
  EXPECT_FALSE(LeftMergesUnderWay());
  EXPECT_EQ(Text(), atOnce);
  EXPECT_EQ(GetCaseRecord(a_)->title, title);
  for (const char* word : {"mine10 ", "mine2000 ", "theirs20 ", "theirs6000 "}) {
    EXPECT_NE(atOnce.find(word), std::string::npos) << word;
    EXPECT_EQ(atOnce.find(word), atOnce.rfind(word)) << word;
  }
  const std::vector<QueuedChange> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data.data()) + kCaseRecordSize), atOnce);
  EXPECT_EQ(LeftVersionCount(), 0u);
  ApplyIncomingChange();
  EXPECT_STREQ(GetCaseRecord(a_)->title, "改名");
  EXPECT_EQ(IncomingChangeCount(), 0);
}

// With no thread to be had, neither a received version nor one a copy
// that left was to merge is merged on the frame's thread: frames go on with
// the content as it was and the changes after it waiting, and once a
// thread can be started the merge runs on it and lands on a later frame.
class NoThreadMergeTest : public ReceivedMergeTest {
 protected:
  static constexpr uint32_t kPeer = 0x7F000002u;
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) RunMainThreadTasks(), ApplyIncomingChange();
  }
  // `start` hands the merge over while no thread can be started.
  void MergesOnALaterFrame(const std::function<void()>& start, bool left) {
    ASSERT_EQ(Text(), mine_);
    RefuseThreadStartsForTest(true);
    start();
    Frames(5);
    const bool waiting = left ? LeftMergesUnderWay() : ReceivedMergeUnderWay();
    const std::string during = Text();
    const int changes = IncomingChangeCount();
    RefuseThreadStartsForTest(false);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(during, mine_);
    EXPECT_EQ(changes, left ? 0 : 1);
    EXPECT_TRUE(Sent().empty());

    Frames(1);  // begun again, on a worker now
    FinishMerges();
    Frames(1);
    EXPECT_FALSE(LeftMergesUnderWay());
    EXPECT_FALSE(ReceivedMergeUnderWay());
    EXPECT_EQ(IncomingChangeCount(), 0);
    const std::string merged = Text();
    for (const char* word : {"mine10 ", "mine2000 ", "theirs20 ", "theirs6000 "}) {
      EXPECT_NE(merged.find(word), std::string::npos) << word;
      EXPECT_EQ(merged.find(word), merged.rfind(word)) << word;
    }
    EXPECT_EQ(Sent().size(), 1u);
  }
};

TEST_F(NoThreadMergeTest, AReceivedVersion) {
  const QueuedChange theirs = Crossed();
  MergesOnALaterFrame([&] { Receive(theirs); }, false);
}

TEST_F(NoThreadMergeTest, AVersionACopyThatLeftWasToMerge) {
  // The peer's version ordered first: kept here, its copy to merge ours.
  clock_.Advance(kApart);
  QueuedChange theirs = Save(peer_, theirs_);
  theirs.from = kPeer;
  clock_.Advance(kApart);
  Save(here_, mine_);
  Become(here_);
  Receive(theirs);
  Frames(1);
  ASSERT_EQ(LeftVersionCount(), 1u);
  MergesOnALaterFrame(
      [] {
        PeerConnectionOpened(kPeer);
        PeerConnectionEnded(kPeer);
      },
      true);
}

// The session ends, or the case goes here, while the version merges:
// nothing of it lands, no merge is left under way and no worker runs on.
class ReceivedMergeEndTest : public ReceivedMergeTest {
 protected:
  void EndWhileItMerges(const std::function<void()>& end) {
    const QueuedChange theirs = Crossed();
    HoldMerges(true);
    Receive(theirs);
    Frames(1);
    ASSERT_TRUE(ReceivedMergeUnderWay());
    end();
    HoldMerges(false);
    Frames(3);
    EXPECT_FALSE(ReceivedMergeUnderWay());
    EXPECT_EQ(IncomingChangeCount(), 0);
    FinishMerges();  // returns: the worker has ended
    EXPECT_TRUE(Sent().empty());
  }
};

TEST_F(ReceivedMergeEndTest, TheSessionEnds) {
  EndWhileItMerges([] { EndCollabSession(); });
  EXPECT_EQ(Text(), mine_);
}

// What the workspace holds is no part of what ends with the session: a
// case waiting for room still waits, and the versions noted of the case
// whose merge was let go of are all still noted.
TEST_F(ReceivedMergeEndTest, TheSessionEndsAndTheWorkspaceKeepsWhatWaitsAndTheVersionsNoted) {
  ObjectKey waiting = GetCaseRecord(a_)->ownKey;
  waiting.serial += 1000;
  ASSERT_TRUE(WaitForRoom(waiting, a_, OverflowRefusal::kBoardFull, 1));
  const ObjectKey key = GetCaseRecord(a_)->ownKey;
  const auto stamps = [&key] {
    std::vector<uint64_t> noted;
    for (const NotedVersion& v : CopyNotedVersionsOf(key).versions) noted.push_back(v.stamp);
    return noted;
  };
  const std::vector<uint64_t> before = stamps();
  ASSERT_FALSE(before.empty());
  EndWhileItMerges([] { EndCollabSession(); });
  EXPECT_TRUE(WaitsForRoomToMerge(waiting));
  const std::vector<uint64_t> after = stamps();
  for (uint64_t stamp : before) EXPECT_NE(std::find(after.begin(), after.end(), stamp), after.end()) << stamp;
}

TEST_F(ReceivedMergeEndTest, TheCaseIsDeletedHere) {
  EndWhileItMerges([this] { EXPECT_GE(DeleteShownCase(a_.slot, a_.frame, a_.board), kLifecycleOk); });
  EXPECT_EQ(GetCaseRecord(a_), nullptr);
}

}  // namespace
