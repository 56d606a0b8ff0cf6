// The base of a criss-cross merges up to sixteen whole bodies (seconds for
// large cards) and runs beside the frame loop, while the autosave saves
// other cards under the store's lock and every keystroke takes that lock.
// The search is held inside its merges through the test seam, never timed;
// another card's save and a keystroke's lock are each taken meanwhile
// within a bound generous for a loaded machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/board_fixture.h"
#include "board/cases/card_saves.h"
#include "board/cases/content_versions.h"
#include "storage/case_grid.h"

namespace {

ContentAncestry Ancestry(const std::vector<uint64_t>& stamps) {
  ContentAncestry ancestry;
  for (uint64_t s : stamps) ancestry.stamps[ancestry.count++] = s;
  return ancestry;
}

// Polls until `done` holds, for at most a minute.
bool Within(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class MergeLocksTest : public BoardTest {
 protected:
  void TearDown() override {
    HoldBaseMerges(false);
    ForgetContentVersions();
    BoardTest::TearDown();
  }
};

TEST_F(MergeLocksTest, ACrissCrossBaseBeingFoundHoldsNeitherTheAutosaveNorAKeystroke) {
  MakeWorkspace();
  const NodeRef other{kNodeCase, 0, 0, AddCase("another card")};
  // Three versions made from one, each merged by both copies: the base is
  // the three merged.
  ObjectKey key{};
  MakeObjectKey(kKindCaseObject, &key);
  const std::string start = "one\ntwo\nthree\n";
  NoteContentVersion(key, 10, 0, start, true);
  std::string all = start;
  for (int i = 1; i <= 3; ++i) {
    std::string body = start;
    body.insert(0, "X" + std::to_string(i) + "\n");
    all.insert(0, "X" + std::to_string(i) + "\n");
    NoteReceivedContentVersion(key, 100 + static_cast<uint64_t>(i), Ancestry({10}), body, true);
  }
  for (uint64_t s = 102; s <= 103; ++s) NoteContentMerged(key, 101, s);
  const std::string mine = "mine\n" + all;
  NoteContentVersion(key, 1000, 101, mine, true, true);
  const std::string theirs = all + "theirs\n";
  const ContentAncestry ancestry = Ancestry({101, 102, 103, 10});
  const std::optional<std::string> unheld = ContentBaseFor(key, 1000, 2000, ancestry, mine, theirs);
  ASSERT_TRUE(unheld.has_value());

  HoldBaseMerges(true);
  std::optional<std::string> found;
  std::thread search([&] { found = ContentBaseFor(key, 1000, 2000, ancestry, mine, theirs); });
  const bool searching = Within([] { return BaseMergesHeld() == 1; });
  // The autosave saves another card: under the store's lock, its save asks
  // for the versions noted of that card.
  std::atomic<bool> saved{false};
  std::thread autosave([&] {
    CriticalSectionGuard guard(g_caseStoreLock);
    EXPECT_EQ(SaveChangedContentWithLockHeld(other), kCaseOk);
    saved = true;
  });
  const bool autosaved = Within([&] { return saved.load(); });
  // A keystroke takes the store's lock.
  const bool typed = Within([] {
    if (!g_caseStoreLock.TryEnter()) return false;
    g_caseStoreLock.Leave();
    return true;
  });
  const bool stillSearching = BaseMergesHeld() == 1;
  HoldBaseMerges(false);
  autosave.join();
  search.join();

  EXPECT_TRUE(searching);
  EXPECT_TRUE(autosaved);
  EXPECT_TRUE(typed);
  EXPECT_TRUE(stillSearching);
  // Found from the versions as they were when it began: the save noted
  // meanwhile changes nothing of it.
  EXPECT_EQ(found, unheld);
}

}  // namespace
