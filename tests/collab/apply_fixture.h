// A small workspace for applying peers' changes: two frames of two boards,
// a problem and a sentry store, one shown board with its cards, events
// built by the test, and a record of which call points were reached.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/panels/board_manager.h"
#include "board/panels/right_bar.h"
#include "board/cases/merge_in_flight.h"
#include "board/cases/received_content.h"
#include "board/cases/workspace_session.h"
#include "collab/apply_calls.h"
#include "collab/apply_change.h"
#include "collab_floor_reset.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/workspace_stores.h"

// The board manager and the right bar, made for one test: the changes
// redraw and lay them out.
struct ShownPanels {
  ShownPanels() {
    g_boardManager = new CBoardManager();
    g_rightBar = new CRightBar();
  }
  ~ShownPanels() {
    delete g_rightBar;
    g_rightBar = nullptr;
    delete g_boardManager;
    g_boardManager = nullptr;
  }
  ShownPanels(const ShownPanels&) = delete;
  ShownPanels& operator=(const ShownPanels&) = delete;
};

class ApplyTest : public BoardTest {
 protected:
  void SetUp() override {
    ResetCollabFloor();  // what an earlier test's session left; the board fixture resets the floors below
    BoardTest::SetUp();
    // The versions, kept cases and save outcomes an earlier test's copy
    // held are not this test's.
    ResetWorkspaceSession();
    calls_.clear();
    MakeWorkspace(2, 2);
    ASSERT_GE(LoadProblems(), 0);
    ASSERT_GE(LoadSentries(), 0);
  }

  void TearDown() override {
    ResetCollabFloor();
    ResetWorkspaceSession();
    BoardTest::TearDown();
  }

  // Applies one change as the frame loop does over the frames it takes: a
  // version whose merge runs beside the loop is offered again once the
  // merge is done, and lands then. Tests that look at the frames between
  // call ::ApplyChange themselves.
  static ApplyResult ApplyChange(const IncomingChange& change) {
    ApplyResult result = ::ApplyChange(change);
    while (result == kApplyWaiting && ReceivedMergeUnderWay()) {
      FinishMerges();
      result = ::ApplyChange(change);
    }
    return result;
  }

  // Shows (frame, board): the current frame, its board, and a card for
  // every case already there.
  static void Show(int frame, int board) {
    UnloadBoardViews(1, g_currentFrame, g_boardOfFrame[g_currentFrame]);
    g_currentFrame = frame;
    g_boardOfFrame[frame] = board;
    const BoardRecord* b = GetBoardRecord(frame, board);
    for (uint32_t i = 0; b && i < b->caseCount; ++i) Card(static_cast<int>(i), board, frame);
  }

  // A case on (frame, board), with a card when that board is shown.
  static NodeRef Add(const char* title, int frame, int board) {
    const int slot = AddCase(title, board, kKindCaseObject, frame);
    if (IsShownBoard(frame, board)) Card(slot, board, frame);
    return NodeRef{kNodeCase, frame, board, slot};
  }

  // An event about the case at `where`, carrying its key, as a copy of
  // this program sends it (marked as ordered).
  static IncomingChange Event(uint32_t code, const NodeRef& where = {}) {
    IncomingChange change;
    change.event.code = code;
    MarkChangeEventOrdered(change.event);
    change.event.where = where;
    if (const CaseRecord* r = GetCaseRecord(where)) change.event.key = r->ownKey;
    return change;
  }

  // The same event as a peer sends it that fills only the fields its code
  // lists: without the mark.
  static IncomingChange PlainEvent(uint32_t code, const NodeRef& where = {}) {
    IncomingChange change = Event(code, where);
    std::memset(change.event.move + kChangeOrderedMarkAt, 0, sizeof(uint64_t));
    return change;
  }

  // The case as it is in memory, record then body, for before/after checks.
  static std::vector<char> Snapshot(const NodeRef& ref) {
    std::vector<char> out;
    if (const CaseRecord* r = GetCaseRecord(ref)) {
      out.assign(reinterpret_cast<const char*>(r), reinterpret_cast<const char*>(r) + kCaseRecordSize);
      if (const CaseBody* b = GetCaseBody(ref)) out.insert(out.end(), b->text, b->text + kCaseBodySize);
    }
    return out;
  }

  // Every loaded case, in grid order.
  static std::vector<std::vector<char>> SnapshotAll() {
    std::vector<std::vector<char>> all;
    ForEachLoadedCase([&](const NodeRef& ref, CaseRecord*) { all.push_back(Snapshot(ref)); });
    return all;
  }

  // The floating labels' call points note their name and problem when reached.
  void RecordCalls() {
    g_applyCalls.openProblemLabel = [this](int32_t i, int32_t, int32_t, int32_t) {
      calls_.push_back("openLabel " + std::to_string(i));
    };
    g_applyCalls.removeProblemLabel = [this](int32_t i) { calls_.push_back("removeLabel " + std::to_string(i)); };
    g_applyCalls.showProblemLabel = [this](int32_t i) { calls_.push_back("showLabel " + std::to_string(i)); };
    g_applyCalls.hideProblemLabel = [this](int32_t i) { calls_.push_back("hideLabel " + std::to_string(i)); };
  }

  std::vector<std::string> calls_;
};
