// A workspace opened, closed and reopened the way the workspace-load thread
// does it, with helpers to add cases and find their files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"
#include "store_fixture.h"

class WorkspaceLoadTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_EQ(SetWorkspacePath((dir_ + "/ws.tqs").c_str()), kHeaderOk);
  }

  // The steps of the workspace-load thread; the result is the load's.
  static LoadResult Open(LoadResult* repairResult = nullptr) {
    ClearWorkspaceStores();
    EXPECT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    EXPECT_EQ(LoadTimelineIndex(), kTimelineOk);
    LoadResult repaired = RepairWorkspace();
    if (repairResult) *repairResult = repaired;
    const LoadResult loaded = LoadWorkspace();
    // The load's mends are queued for the store's writer: the tests look
    // at the disk after an open.
    FinishStoreWrites();
    return loaded;
  }

  static void Close() { ForgetOpenWorkspace(); }

  // A new case with a body on a loaded board.
  static NodeRef AddCase(int frame, int board, const char* title, const char* body = "正文") {
    ObjectKey key{};
    MakeObjectKey(kKindCaseNote, &key);
    auto text = std::make_unique<CaseBody>();
    GbkCopyToField(text->text, sizeof text->text, body);
    RefResult<CaseResult> made = StoreNewCase(title, &key, 1, frame, board, std::move(text));
    EXPECT_EQ(made.status, kCaseOk) << title;
    return made.ref;
  }

  // The path of a file the test reads or changes on the disk: the queued
  // writes land first.
  static std::string CaseFile(const NodeRef& ref, int body) {
    FinishStoreWrites();
    const CaseRecord* r = GetCaseRecord(ref);
    std::string path;
    ObjectKeyToPath(r->ownKey.kind, &path, &r->ownKey, body);
    return path;
  }

  static std::string BoardFile(int frame, int board) {
    FinishStoreWrites();
    std::string path;
    EXPECT_TRUE(BoardFilePath(frame, board, &path));
    return path;
  }

  static std::string FrameName(int frame) {
    return std::string(FieldText(g_frameRoot.image.names[frame], 32));
  }
  static std::string BoardName(int frame, int board) {
    const BoardRecord* b = GetBoardRecord(frame, board);
    return b ? std::string(FieldText(b->name, sizeof b->name)) : "<none>";
  }
  static std::string Title(int frame, int board, int slot) {
    const CaseRecord* r = GetCaseRecord(NodeRef{0, frame, board, slot});
    return r ? std::string(FieldText(r->title, sizeof r->title)) : "<none>";
  }

  // The stored frame header of a frame, as the file holds it.
  static std::string HeaderFile(int frame) {
    std::string path;
    ObjectKeyToPath(kKindFrameHeader, &path, &g_frameRoot.image.headerKeys[frame], 0);
    return path;
  }

  static FrameHeader StoredFrameHeader(int frame) {
    FrameHeader h{};
    EXPECT_TRUE(ReadRecordFile(HeaderFile(frame), &h, sizeof h));
    return h;
  }

  // A workspace with exactly the frames made by the new-workspace seeding
  // and the first reopening: "白板", "任务", "检查表", one board each.
  void MakeStandardWorkspace() {
    ASSERT_EQ(Open(), kLoadCreated);
    Close();
    ASSERT_EQ(Open(), kLoadDone);
  }
};
