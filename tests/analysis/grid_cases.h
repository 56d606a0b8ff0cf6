// Small case grids built by each test: cases put straight into g_caseGrid,
// links written into their records; the analysis floor and those below
// reset before and after.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "analysis_floor_reset.h"
#include "storage/case_grid.h"

namespace analysistest {

inline NodeRef Case(int32_t slot, int32_t board = 0, int32_t frame = 0) { return NodeRef{0, frame, board, slot}; }

class GridCases : public ::testing::Test {
 protected:
  void SetUp() override { ResetAnalysisFloor(); }
  void TearDown() override { ResetAnalysisFloor(); }

  CaseRecord& Add(const NodeRef& at, int16_t importance = 0, int16_t nodeType = NODE_EVENT,
                  uint8_t status = STATUS_NONE, const char* title = nullptr) {
    auto rec = std::make_unique<CaseRecord>();
    std::memset(rec.get(), 0, sizeof(CaseRecord));
    rec->importance = importance;
    rec->nodeType = nodeType;
    rec->status = status;
    if (title) std::strncpy(rec->title, title, sizeof rec->title - 1);
    else std::snprintf(rec->title, sizeof rec->title, "c%d", at.slot);
    rec->ownKey.year = 2024;
    rec->ownKey.month = 1;
    rec->ownKey.day = static_cast<uint8_t>(1 + at.slot % 28);
    CaseRecord& ref = *rec;
    EXPECT_TRUE(g_caseGrid.Put(at.frame, at.board, at.slot, std::move(rec), nullptr));
    return ref;
  }
  static void Link(CaseRecord& from, const NodeRef& to, uint16_t closeness = 0) {
    const uint32_t i = from.linkCount++;
    from.links.targets[i] = to;
    from.links.attributes[i].closeness = closeness;
  }
};

}  // namespace analysistest
