// The board fixture with problems and sentries: two frames of two boards,
// the problem and sentry stores, and readers of what their files hold.
#pragma once

#include <cstring>
#include <string>

#include "board_fixture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_writer.h"

class PanelsTest : public BoardTest {
 public:
  void SetUp() override {
    BoardTest::SetUp();
    MakeWorkspace(2, 2);
    ASSERT_EQ(LoadProblems(), kProblemCreated);
    ASSERT_EQ(LoadSentries(), kSentryCreated);
  }
  void TearDown() override {
    ClearProblemTable();
    ClearSentryTable();
    BoardTest::TearDown();
  }

  // Element block e of problem p as its file holds it.
  static ProblemElement StoredElement(int p, int e) {
    ProblemElement out{};
    std::string path;
    ProblemFilePath(g_problemTable.root.keys[p], &path);
    FinishStoreWrites();
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, &bytes));
    const size_t at = kProblemElementsOffset + kProblemElementSize * static_cast<size_t>(e);
    if (bytes.size() >= at + sizeof out) std::memcpy(&out, bytes.data() + at, sizeof out);
    return out;
  }
  static SentryRecord StoredSentry(int s) {
    SentryRecord out{};
    FinishStoreWrites();
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(SentryFilePath(g_sentryTable.root.keys[s]), &bytes));
    if (bytes.size() >= sizeof out) std::memcpy(&out, bytes.data(), sizeof out);
    return out;
  }
  // A case bound to its timeline entry, as a new case of the program is.
  static int AddBoundCase(const char* title, int board = 0, int frame = 0) {
    const int slot = AddCase(title, board, kKindCaseObject, frame);
    EXPECT_EQ(BindNewCaseToTimeline(NodeRef{kNodeCase, frame, board, slot}), kTimelineOk);
    return slot;
  }
  static NodeRef Ref(int slot, int board = 0, int frame = 0) { return NodeRef{kNodeCase, frame, board, slot}; }
  static ObjectKey KeyOf(int slot, int board = 0, int frame = 0) { return Record(slot, board, frame)->ownKey; }
};
