// The relation explorer at 1600 x 900: an open on a dense board (80 cases,
// 70 links each: some 5,600 nodes, most of them cut repeats), one SPACE
// frame of a problem tree with 1000 labelled nodes (rotation, projection,
// labels, control panel), and one MEMORY pan step (curves, frame), each
// beside a full-window copy and as its share of the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <stdlib.h>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "res/skin_images.h"
#include "storage/case_grid.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/workspace_header.h"

#include "frame_share.h"

namespace {

constexpr int kW = 1600, kH = 900;

void Put(int board, int slot, int links) {
  auto rec = std::make_unique<CaseRecord>();
  std::memset(rec.get(), 0, sizeof(CaseRecord));
  rec->status = static_cast<uint8_t>(slot % 4);
  rec->nodeType = static_cast<int16_t>(slot % 5 == 0 ? NODE_PERSON : NODE_EVENT);
  rec->ownKey.year = 2024, rec->ownKey.month = 1, rec->ownKey.day = 1 + slot % 28;
  rec->ownKey.serial = static_cast<uint16_t>(board * 100 + slot);
  std::snprintf(rec->title, sizeof rec->title, "案例 %d-%d", board, slot);
  rec->linkCount = static_cast<uint32_t>(links);
  for (int k = 0; k < links; ++k) rec->links.targets[k] = NodeRef{0, 0, board, (slot + 1 + k) % 80};
  g_caseGrid.Put(0, board, slot, std::move(rec), nullptr);
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char pattern[] = "/tmp/explorer-bench-XXXXXX";
  if (mkdtemp(pattern)) g_workspaceRoot = std::string(pattern) + "/";
  // Board 0: the dense board. Boards 1..10: 100 unlinked cases each, the
  // ten elements of problem 0.
  for (int s = 0; s < 80; ++s) Put(0, s, 70);
  auto problem = std::make_unique<ProblemRecord>();
  std::memset(problem.get(), 0, sizeof(ProblemRecord));
  std::snprintf(problem->name, sizeof problem->name, "问题");
  for (int e = 0; e < 10; ++e) {
    std::snprintf(problem->elements[e].name, sizeof problem->elements[e].name, "要素%d", e);
    problem->elements[e].nodeCount = 100;
    for (int s = 0; s < 100; ++s) {
      Put(1 + e, s, 0);
      problem->elements[e].nodeRefs[s] = NodeRef{0, 0, 1 + e, s};
    }
  }
  g_problemTable.records[0] = std::move(problem);
  g_problemTable.root.count = 1;
  RegisterSkinImages();
  g_workspaceHeader.skin = 2;
  LoadSkinImages();
  LoadCardIcons();
  g_window.width = kW, g_window.height = kH;
  CreateAssessmentWindows();
  CreateRelationExplorer();
}

size_t TreeBytes(const ExplorerNode& n) {
  size_t bytes = sizeof(ExplorerNode) + n.label.capacity() + n.children.capacity() * sizeof(void*) +
                 n.curves.capacity() * sizeof(CurveSamples);
  for (const auto& c : n.children) bytes += TreeBytes(*c);
  return bytes;
}

// The reference: one window-sized copy.
void BM_FullWindowCopy(benchmark::State& state) {
  IMAGE frame(kW, kH), source(kW, kH);
  Timed(state, [&] {
    putimage(&frame, 0, 0, &source);
    benchmark::DoNotOptimize(frame.pixels());
  });
}
BENCHMARK(BM_FullWindowCopy)->Unit(benchmark::kMicrosecond);

void BM_OpenDenseBoard(benchmark::State& state) {
  Setup();
  Timed(state, [] { OpenExplorerForCase(NodeRef{0, 0, 0, 0}); });
  state.counters["nodes"] = g_relationExplorer->nodeCount;
  state.counters["tree_MB"] = static_cast<double>(TreeBytes(g_relationExplorer->root)) / (1 << 20);
}
BENCHMARK(BM_OpenDenseBoard)->Unit(benchmark::kMillisecond);

void BM_SpaceFrame1000Labels(benchmark::State& state) {
  Setup();
  OpenExplorerForProblem(0);
  CRelationExplorer& e = *g_relationExplorer;
  e.view = SPACE;
  IMAGE frame(kW, kH);
  settarget(&frame);
  e.Draw();  // the control panel's first frame
  Timed(state, [&] {
    setbkcolor(0xff0d1b22, &frame);
    cleardevice(&frame);
    e.Draw();  // ends with the automatic rotation and the projection
  });
  settarget(nullptr);
  state.counters["nodes"] = e.nodeCount;
}
BENCHMARK(BM_SpaceFrame1000Labels)->Unit(benchmark::kMicrosecond);

void BM_MemoryPanStep(benchmark::State& state) {
  Setup();
  OpenExplorerForCase(NodeRef{0, 0, 0, 0});
  CRelationExplorer& e = *g_relationExplorer;
  e.view = MEMORY;
  IMAGE frame(kW, kH);
  settarget(&frame);
  e.Draw();
  InputState input;
  int step = 1;
  Timed(state, [&] {
    step = -step;
    e.OnDrag(input, 400, 400, step, step, kDragStep);
    setbkcolor(0xff0d1b22, &frame);
    cleardevice(&frame);
    e.Draw();
  });
  e.OnDrag(input, 400, 400, 0, 0, kDragEnd);
  settarget(nullptr);
}
BENCHMARK(BM_MemoryPanStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
