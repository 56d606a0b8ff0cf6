// The main view with the command set installed, a few cases on board 0,
// and helpers to read the menu's rows and the queued change events.
#pragma once

#include <string>
#include <vector>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/board_manager.h"
#include "board/panels/right_bar.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "main_view_fixture.h"
#include "platform/clipboard.h"
#include "platform/pending_char.h"
#include "queued_events.h"
#include "shell/bars/bar_panels.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands.h"
#include "shell/commands/menu_context.h"
#include "shell/entry/incoming_changes.h"
#include "shell/entry/program_entry.h"
#include "shell/input/input_routing.h"
#include "shell/view/board_panels.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"

class CommandsTest : public MainViewTest {
 protected:
  void PrepareHeader() override {
    for (int i = 0; i < cases_; ++i) AddCase(("卡" + std::to_string(i)).c_str(), 40 + 300 * i, caseY_);
  }
  void SetUp() override {
    MainViewTest::SetUp();
    clipboard_memory::Clear();
    g_boardZoom = 1.0f;
  }
  void TearDown() override {
    MainViewTest::TearDown();
    clipboard_memory::Clear();
  }

  static void DrainEvents() {
    while (g_outgoingChanges.Count() > 0) g_outgoingChanges.PopHead();
  }
  // The queued events, oldest first (the queue is emptied).
  static std::vector<ChangeEvent> TakeEvents() { return TakeQueuedEvents(); }

  static CAutoMenu& Menu() { return *g_autoMenu; }
  // The rows as "3n|99q,100w": '|' a separator before the row, a letter
  // after the number its accelerator.
  static std::string Rows() {
    const CAutoMenu& m = Menu();
    std::string s;
    for (int i = 0; i < m.rowCount; ++i) {
      if (m.rowSeparator[i] == 0) s += '|';
      else if (i > 0) s += ',';
      s += std::to_string(m.rowCommand[i]);
      if (m.rowAccel[i] >= 0) s += static_cast<char>(m.rowAccel[i]);
    }
    return s;
  }
  static CCaseView& Card(int slot) { return *g_caseViews[slot]; }
  static int CardRegion(int slot) { return kRegionCardBase + slot; }
  static CaseRecord& RecordOf(int slot) { return *GetCaseRecord(NodeRef{0, 0, 0, slot}); }
  // The record as the file holds it now.
  CaseRecord FileRecordOf(int slot) {
    std::string path;
    CaseRecord* r = GetCaseRecord(NodeRef{0, 0, 0, slot});
    EXPECT_EQ(ObjectKeyToPath(r->ownKey.kind, &path, &r->ownKey, 0), kPathBuilt);
    auto loaded = LoadCaseRecordFile(path);
    EXPECT_NE(loaded, nullptr);
    return loaded ? *loaded : CaseRecord{};
  }

  int cases_ = 2;
  int caseY_ = 40;
};

// The command set with every piece of the program installed as the main
// window installs them, on a workspace of two boards and three cases.
class WiredCommandsTest : public CommandsTest {
 protected:
  WiredCommandsTest() { cases_ = 3; }
  void PrepareHeader() override {
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    ASSERT_EQ(CreateBoard("二", &key, -1, 0).status, kBoardOk);
    CommandsTest::PrepareHeader();
  }
  void SetUp() override {
    CommandsTest::SetUp();
    ResetInputRouting(*g_mainView);
  }
  void TearDown() override {
    CommandsTest::TearDown();
  }
  static void Run(int command) {
    Menu().Build(REGION_EMPTY_BOARD, 800, 800, -1);
    Menu().Execute(Input(), command);
  }
  static NodeRef Ref(int slot) { return NodeRef{0, 0, 0, slot}; }
};
