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

#include "board/cases/left_versions.h"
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

// In the program the merge waits until every change the leaving copy sent
// has been applied: its version may still be queued when its connection
// ends, and would be let go of after the merge, for good.
TEST_F(LeftCopyTest, TheMergeWaitsForTheChangesQueuedBeforeTheConnectionEnded) {
  typists_.assign(2, Typist{base_, base_, false, false, false, {}, {}, {}, {}, nullptr, nullptr});
  Type(0), SaveOn(0);
  Type(1), SaveOn(1);
  Act(1);
  QueueIncomingChange(std::make_unique<IncomingChange>(links_[{0, 1}].front()));
  PeerConnectionOpened(From(0));
  PeerConnectionEnded(From(0));
  RunMainThreadTasks();
  EXPECT_EQ(Body(Snapshot(a_)).find("a0;"), std::string::npos);
  ApplyIncomingChange();
  const std::string body = Body(Snapshot(a_));
  EXPECT_NE(body.find("a0;"), std::string::npos) << body;
  EXPECT_NE(body.find("b0;"), std::string::npos) << body;
  EXPECT_EQ(CardOfA()->body.dirty, 0);
  SendQueuedChangeEvents();
  EXPECT_EQ(SentVersions().size(), 1u);
  EXPECT_EQ(LeftVersionCount(), 0u);
  PutContentVersions(nullptr);
  PutLeftVersions(nullptr);
}

}  // namespace
