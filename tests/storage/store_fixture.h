// A tiny workspace in a temp folder of its own, and clean store tables for
// every test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/workspace_stores.h"
#include "storage_floor_reset.h"
#include "temp_folder.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    folder_.Clear();  // set up again within a test: afresh
    // The system's own separator style: the platform layer turns it into '/'.
    g_workspaceRoot = dir_ + "/ws\\";
    ASSERT_TRUE(MakeDirs(g_workspaceRoot));
    ResetStorageFloor();
  }

  void TearDown() override {
    ResetStorageFloor();  // the queued writes land before the folder goes
  }

  static std::string At(const std::string& relative) { return g_workspaceRoot + relative; }

  static std::string Contents(const std::string& path) {
    std::string out;
    FinishStoreWrites();  // the file as the disk holds it
    EXPECT_TRUE(ReadWholeFile(path, &out)) << path;
    return out;
  }

  // Whether the disk holds the file once the queued writes have landed.
  static bool OnDisk(const std::string& path) {
    FinishStoreWrites();
    return PathExists(path);
  }

  static ObjectKey KeyAt(uint16_t kind, int year, int month, int day, int hour, int minute,
                         int second, uint16_t serial) {
    ObjectKey k{};
    k.kind = kind;
    k.year = static_cast<uint16_t>(year);
    k.month = static_cast<uint8_t>(month);
    k.day = static_cast<uint8_t>(day);
    k.hour = static_cast<uint8_t>(hour);
    k.minute = static_cast<uint8_t>(minute);
    k.second = static_cast<uint8_t>(second);
    k.serial = serial;
    return k;
  }

  // A workspace with a timeline and frame 0 holding one board.
  static NodeRef MakeWorkspaceWithBoard() {
    EXPECT_EQ(LoadTimelineIndex(), kTimelineOk);
    EXPECT_EQ(CreateFrameRoot(), kFrameOk);
    EXPECT_EQ(AddFrame("白板"), 0);
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    RefResult<BoardResult> made = CreateBoard("我的白板", &key, -1, 0);
    EXPECT_EQ(made.status, kBoardOk);
    return made.ref;
  }

  TempFolder folder_{"tessaly-store"};
  std::string dir_;
};
