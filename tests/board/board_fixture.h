// A small workspace of one frame with boards and cases, built by each test
// in a temp folder of its own, and clean card tables, view state and hooks.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/cards/card_palette.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "res/skin_images.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "board_floor_reset.h"
#include "temp_folder.h"

class BoardTest : public ::testing::Test {

 public:
  void SetUp() override {
    dir_ = folder_.path();
    folder_.Clear();  // set up again within a test: afresh
    g_workspaceRoot = dir_ + "/ws\\";
    ASSERT_TRUE(MakeDirs(g_workspaceRoot));
    ResetAll();
    input_.hoverRegion = -1;
    static bool registered = false;
    if (!registered) RegisterSkinImages();
    registered = true;
    SetSkin(kSkinWhite);
    canvas_.Reset(1600, 900, 0xFF303030);
    g_boardCanvas = &canvas_;
  }

  void TearDown() override {
    ResetAll();  // the queued writes land before the folder goes
  }

  // No board shown, no change queued and no peer counted, no workspace open
  // (panels place and size themselves from the header, where an earlier
  // test's moves are saved), no hook set (the event sender included).
  static void ResetAll() { ResetBoardFloor(); }

  static void SetSkin(int skin) {
    g_workspaceHeader.skin = static_cast<uint8_t>(skin);
    InitSkinTable();
    LoadSkinImages();
    LoadCardIcons();
  }

  // A timeline and `frames` frames of `boards` boards each.
  static void MakeWorkspace(int boards = 1, int frames = 1) {
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
    ASSERT_EQ(CreateFrameRoot(), kFrameOk);
    for (int f = 0; f < frames; ++f) {
      std::string name = "白板" + std::to_string(f);
      ASSERT_EQ(AddFrame(name.c_str()), f);
      for (int b = 0; b < boards; ++b) {
        ObjectKey key{};
        MakeObjectKey(kKindBoard, &key);
        auto made = CreateBoard(("板" + std::to_string(b)).c_str(), &key, -1, f);
        ASSERT_EQ(made.status, kBoardOk);
      }
    }
  }

  // A new case on (frame, board) with an empty body on disk; its slot.
  static int AddCase(const char* title, int board = 0, uint16_t kind = kKindCaseObject,
                     int frame = 0) {
    ObjectKey key{};
    MakeObjectKey(kind, &key);
    auto [status, made] = StoreNewCase(title, &key, 1, frame, board, std::make_unique<CaseBody>());
    EXPECT_EQ(status, kCaseOk);
    return made.slot;
  }

  static CaseRecord* Record(int slot, int board = 0, int frame = 0) {
    return GetCaseRecord(NodeRef{0, frame, board, slot});
  }

  // Writes the record (and body) as it is in memory to its files, so that
  // a board load, which re-reads the files, sees it.
  static void Store(int slot, int board = 0, int frame = 0) {
    ASSERT_EQ(SaveCaseRecord(2, NodeRef{0, frame, board, slot}), 0);
  }

  // The record file of a case as stored on disk.
  static CaseRecord StoredRecord(int slot, int board = 0, int frame = 0) {
    CaseRecord out{};
    std::string path;
    const CaseRecord* r = Record(slot, board, frame);
    EXPECT_NE(r, nullptr);
    if (!r) return out;
    ObjectKeyToPath(r->ownKey.kind, &path, &r->ownKey, 0);
    EXPECT_TRUE(ReadCaseRecordFile(path, &out));
    return out;
  }

  // An image file under the workspace filled with one colour; its target.
  static std::string MakeImage(const char* target, int w, int h, color_t fill) {
    IMAGE img(w, h);
    setfillcolor(fill, &img);
    bar(0, 0, w, h, &img);
    std::string path = g_workspaceRoot + target;
    MakeDirs(path.substr(0, path.find_last_of("\\/")));
    EXPECT_EQ(savepng(&img, path.c_str()), kImageOk);
    return target;
  }

  // Puts an image item into content slot `slot` of a case.
  static void SetImageSlot(CaseRecord* r, int slot, const std::string& target) {
    r->contents[slot].type = kContentImage;
    std::snprintf(r->contents[slot].target, sizeof r->contents[slot].target, "%s", target.c_str());
  }

  // A board card of case `slot` in the tables, as the board load makes it.
  static CCaseView* Card(int slot, int board = 0, int frame = 0) {
    CCaseView* view = CreateCaseViewAt(frame, board, slot);
    EXPECT_NE(view, nullptr);
    if (g_caseViewCount <= slot) g_caseViewCount = slot + 1;
    return view;
  }

  IMAGE canvas_;
  TempFolder folder_{"tessaly-board"};
  std::string dir_;
  // The input state the handlers under test are given: the test's own,
  // as there is no main view.
  InputState input_;
};
