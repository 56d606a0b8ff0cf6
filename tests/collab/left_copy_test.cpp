// A copy whose version orders first leaves the merging of two crossing
// versions to itself; if it leaves before it has merged, the copies that
// remain must not lose what it saved and sent: each merges it in once every
// change that copy sent has landed, and the copies that remain end alike,
// every text saved anywhere once and in its order, without sending merges
// back and forth for ever. The copies are simulated in one workspace as in
// the ordering tests: each copy's case and memories take the grid's place
// while it acts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/cases/left_versions.h"
#include "board/cases/overflow_waits.h"
#include "board/state/main_thread_tasks.h"
#include "collab/left_peers.h"
#include "copies_fixture.h"

namespace {

class LeftCopyTest : public TypistsTest {};

// Each copy's saves order after everything before them.
TEST_F(LeftCopyTest, WhatALeavingCopySavedEndsOnEveryCopyThatRemains) {
  struct Order {
    const char* name;
    size_t copies;
    const char* script;
  };
  const Order orders[] = {
      {"two cross, the first leaves before it takes the other's", 2, "Xa Xb ab La"},
      {"its next version, made before it took the other's, arrives after it left", 2, "Xa Xb Xa ab La"},
      {"text typed and not saved where the other left", 2, "Xa Xb ab tb La tb"},
      {"its merge arrived before it left", 2, "Xa Xb ab ba ab La"},
      // b drops a0, c takes a0 and then b0 as it is: both merge a0 in.
      {"three: the two that remain both merge it", 3, "Xa Xb ac bc ab La"},
      {"three: one remaining copy had its merge, the other not", 3, "Xa Xb ba ab ac bc La"},
      {"three: two leave one after the other", 3, "Xa Xb Xc ab ac bc ba La cb Lb"},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    EXPECT_TRUE(Run(order.script, order.copies));
    EXPECT_EQ(Fault(), "");
  }
}

// Scripts of fixed seeds over three copies, one of which leaves at some
// step: saves, typing left unsaved and deliveries along the six links.
// Every text is kept once and in its order, and the copies end alike. In
// seeds 2, 14 and 44 a merge matched a ';' of one text with another's, or
// took a moved text for deleted, and put a copy's later text before an
// earlier one.
TEST_F(LeftCopyTest, RandomScriptsWithACopyLeavingLoseNothingSaved) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const std::string script = RandomScript(seed, 40, true);
    EXPECT_TRUE(Run(script)) << "seed " << seed << ": " << script;
    EXPECT_EQ(Fault(), "") << "seed " << seed << ": " << script;
  }
}

// Past the versions kept of a case, and past the cases kept, nothing is
// let go: the version that would go is merged here, in turn, and sent; its
// copy, still here, may leave before it merges it, and no other copy
// holds it. A version another kept one holds is not kept beside it, and
// the versions of a case that waits for room stay kept past the cap.
TEST_F(LeftCopyTest, AVersionPastWhatIsKeptIsMergedHereNotLetGo) {
  constexpr uint32_t kPeer = 0x7F000002u;
  struct Row {
    const char* name;
    size_t cases, perCase;
    bool eachHoldsTheLast, waits;
    size_t keptAfter, mergedAtOnce;  // merged at once: versions of the first case
  };
  const Row rows[] = {
      {"a version more than a case keeps", 1, kLeftPerCase + 1, false, false, kLeftPerCase, 1},
      {"a case more than are kept", kLeftCases + 1, 1, false, false, kLeftCases, 1},
      {"each version holds the one before", 1, kLeftPerCase + 2, true, false, 1, 0},
      {"a case waiting for room", 1, kLeftPerCase + 1, false, true, kLeftPerCase + 1, 0},
  };
  const auto body = [](const NodeRef& ref) { return std::string(CaseBodyText(*GetCaseBody(ref))); };
  const auto has = [&](const NodeRef& ref, const std::string& text) {
    return body(ref).find(text) != std::string::npos;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string r = std::to_string(&row - rows);
    ForgetLeftVersions();
    std::vector<NodeRef> refs{a_};
    while (refs.size() < row.cases) refs.push_back(Add("乙", 0, 1));
    SendQueuedChangeEvents();
    SentVersions().clear();
    const ObjectKey first = GetCaseRecord(a_)->ownKey;
    if (row.waits) WaitForRoom(first, a_, OverflowRefusal::kNoFreeKey, 1);
    const auto text = [&](size_t c, size_t v) {
      std::string t;
      for (size_t from = row.eachHoldsTheLast ? 0 : v; from <= v; ++from)
        t += "r" + r + "c" + std::to_string(c) + "v" + std::to_string(from) + ";";
      return t;
    };
    for (size_t c = 0; c < refs.size(); ++c) {
      const CaseRecord& record = *GetCaseRecord(refs[c]);
      for (size_t v = 0; v < row.perCase; ++v) {
        ContentAncestry ancestry;
        if (row.eachHoldsTheLast && v > 0) ancestry = ContentAncestry{1, {record.contentStamp + v}};
        KeepLeftVersion(
            LeftVersion{refs[c], record.ownKey, record.contentStamp + 1 + v, ancestry, text(c, v), kPeer, {}},
            record.contentStamp);
      }
    }
    EXPECT_EQ(LeftVersionCount(), row.keptAfter);
    FinishLeftMerges();
    EXPECT_EQ(LeftVersionCount(), row.keptAfter);
    for (size_t v = 0; v < row.perCase; ++v)
      EXPECT_EQ(has(a_, text(0, v)), v < row.mergedAtOnce) << v << ": " << body(a_);
    for (size_t c = 1; c < refs.size(); ++c) EXPECT_FALSE(has(refs[c], text(c, 0))) << c;
    SendQueuedChangeEvents();
    EXPECT_EQ(SentVersions().size(), row.mergedAtOnce);
    SentVersions().clear();
    // The rest are merged when their copy leaves, as before (once there is
    // room for a case that waited).
    PutCasesWaitingForRoom(nullptr);
    MergeVersionsLeftBy(kPeer);
    FinishLeftMerges();
    EXPECT_EQ(LeftVersionCount(), 0u);
    for (size_t c = 0; c < refs.size(); ++c)
      for (size_t v = 0; v < row.perCase; ++v)
        EXPECT_TRUE(has(refs[c], text(c, v))) << c << " " << v << ": " << body(refs[c]);
    SentVersions().clear();
  }
}

// In the program the merge waits until every change the leaving copy sent
// has been applied: its version may still be queued when its connection
// ends, and would be let go of after the merge, for good.
TEST_F(LeftCopyTest, TheMergeWaitsForTheChangesQueuedBeforeTheConnectionEnded) {
  typists_.assign(2, NewTypist());
  Type(0), SaveOn(0);
  Type(1), SaveOn(1);
  Act(1);
  QueueIncomingChange(std::make_unique<IncomingChange>(links_[{0, 1}].front()));
  PeerConnectionOpened(From(0));
  PeerConnectionEnded(From(0));
  RunMainThreadTasks();
  EXPECT_EQ(Body(Snapshot(a_)).find("a0;"), std::string::npos);
  ApplyIncomingChange();
  FinishLeftMerges();
  const std::string body = Body(Snapshot(a_));
  EXPECT_NE(body.find("a0;"), std::string::npos) << body;
  EXPECT_NE(body.find("b0;"), std::string::npos) << body;
  EXPECT_EQ(CardOfA()->body.dirty, 0);
  SendQueuedChangeEvents();
  EXPECT_EQ(SentVersions().size(), 1u);
  EXPECT_EQ(LeftVersionCount(), 0u);
  ResetWorkspaceSession();
}

}  // namespace
