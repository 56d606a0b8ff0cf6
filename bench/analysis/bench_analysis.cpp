// A 10,000-case workspace held in memory: 125 boards of 80 cases in two
// frames, 70 links each (to the next cases of the board and across to the
// next board, closeness alternating). Each measure reports its share of the
// 16.7 ms frame at 60 fps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "analysis/assessment_window.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "res/skin_images.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/related_nodes.h"
#include "storage/workspace_header.h"

#include "frame_share.h"

namespace {

// 125 boards of 80 cases make the 10,000 cases, and every case carries 70 links.
constexpr int kBoards = 125, kCasesPerBoard = 80, kLinks = 70;

// Boards 0 to 62 fall in frame 0 and boards 63 to 124 in frame 1, each at board index modulo 63.
// For example, board 70 maps to frame 1, board 7.
NodeRef At(int board, int slot) { return NodeRef{0, board < 63 ? 0 : 1, board % 63, slot}; }

void BuildWorkspace() {
  // Several benchmarks call this function, and the static flag makes the workspace get built only
  // once per process.
  static bool built = false;
  if (built) return;
  built = true;
  for (int b = 0; b < kBoards; ++b)
    for (int s = 0; s < kCasesPerBoard; ++s) {
      auto rec = std::make_unique<CaseRecord>();
      rec->importance = static_cast<int16_t>((b + s) % 5);
      rec->nodeType = static_cast<int16_t>(s % 3 == 0 ? NODE_PERSON : s % 3 == 1 ? NODE_OBJECT : NODE_EVENT);
      rec->status = static_cast<uint8_t>(s % 4);
      rec->difficulty = static_cast<int16_t>(s % 3);
      rec->cognition = static_cast<int16_t>(b % 3);
      rec->ownKey.year = 2024, rec->ownKey.month = 1 + s % 12, rec->ownKey.day = 1 + s % 28;
      std::snprintf(rec->title, sizeof rec->title, "案例%d-%d", b, s);
      rec->valueCount = 2;
      std::snprintf(rec->valueNames[0], 16, "费用");
      std::snprintf(rec->valueNames[1], 16, "工时%d", s % 7);
      rec->values[0] = 100 + s, rec->values[1] = b;
      rec->linkCount = kLinks;
      for (int k = 0; k < kLinks; ++k) {
        // Targets below 80 stay on the same board, and the rest wrap to the next board. For
        // example, s = 50 and k = 40 give target 91, which is slot 11 of board b + 1. Board 124
        // wraps around to board 0.
        const int target = s + 1 + k;
        rec->links.targets[k] = target < kCasesPerBoard ? At(b, target) : At((b + 1) % kBoards, target % kCasesPerBoard);
        // Closeness alternates 0, 1, 0 across a case's links, so half of its 70 links carry each
        // value.
        rec->links.attributes[k].closeness = static_cast<uint16_t>(k % 2);
      }
      const NodeRef at = At(b, s);
      // The grid takes ownership of the record. No body is stored with it.
      g_caseGrid.Put(at.frame, at.board, at.slot, std::move(rec), nullptr);
    }
  // Images are registered before the skin is chosen and loaded. The 1600 x 900 window size is set
  // before the assessment windows are created.
  RegisterSkinImages();
  g_workspaceHeader.skin = 2;
  LoadSkinImages();
  LoadCardIcons();
  g_window.width = 1600, g_window.height = 900;
  CreateAssessmentWindows();
}

// The plain reference: clearing one window-sized report page.
void BM_PlainPageClear(benchmark::State& state) {
  // The page has the same size as the report page, so this clear is the floor the window refresh
  // is compared against.
  IMAGE page(1048, 500);
  Timed(state, [&] {
    setfillcolor(0xff0d1b22, &page);
    bar(0, 0, 1048, 500, &page);
    benchmark::DoNotOptimize(page.pixels());
  });
}
BENCHMARK(BM_PlainPageClear)->Unit(benchmark::kMicrosecond);

// Collection to painted section on a set of 100 nodes.
void BM_CaseWindowRefresh(benchmark::State& state) {
  BuildWorkspace();
  InputState input;
  OpenCaseAssessmentFromCommand(input, At(0, 0));
  // The tab comes from the benchmark argument, so the Arg list below runs this refresh once per
  // tab.
  g_caseAssessment->currentTab = static_cast<int32_t>(state.range(0));
  Timed(state, [] { RefreshCaseAssessment(); });
  // This counter reads the node count from the report left by the last refresh.
  state.counters["nodes"] = g_caseAssessment->report.nodeCount;
}
BENCHMARK(BM_CaseWindowRefresh)->Arg(kTabProgress)->Arg(kTabCategory)->Arg(kTabRelations)->Unit(benchmark::kMicrosecond);

// The walk and the importance rule as the VM's graph query runs them.
void BM_WalkAndRule1000(benchmark::State& state) {
  BuildWorkspace();
  RelatedWalk walk;
  int count = 0;
  Timed(state, [&] {
    // The array holds 1000 entries, which is the same count passed to the walk as its limit. The
    // sink reaches the callback through the void pointer.
    NodeRef nodes[1000];
    struct Sink {
      NodeRef* nodes;
      int n;
    } sink{nodes, 0};
    WalkRelatedCases(walk, At(3, 5), 1000, [](void* c, const NodeRef& n, const CaseRecord&) {
      Sink& s = *static_cast<Sink*>(c);
      s.nodes[s.n++] = n;
      return true;
    }, &sink);
    float sum = 0;
    // Summing the importances and passing the sum to DoNotOptimize keeps the rule calls from being
    // optimized away.
    for (int i = 0; i < sink.n; ++i) sum += ActualImportance(nodes[i]);
    benchmark::DoNotOptimize(sum);
    // The count lives outside the lambda so the counter can be set after the timed loop.
    count = sink.n;
  });
  state.counters["nodes"] = count;
}
BENCHMARK(BM_WalkAndRule1000)->Unit(benchmark::kMicrosecond);

// One frame drawing both open windows.
void BM_FrameBothWindows(benchmark::State& state) {
  BuildWorkspace();
  InputState input;
  OpenCaseAssessmentFromCommand(input, At(0, 0));
  OpenProblemAssessmentFromCommand(input, 2, 0);
  // The two windows are placed at different offsets so both fall inside the 1600 x 900 frame.
  g_caseAssessment->ClampPosition(100, 150);
  g_problemAssessment->ClampPosition(400, 250);
  IMAGE frame(1600, 900);
  // Draw calls go to this frame until the target is reset after the loop.
  settarget(&frame);
  Timed(state, [] {
    DrawCaseAssessment();
    DrawProblemAssessment();
  });
  settarget(nullptr);
}
BENCHMARK(BM_FrameBothWindows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
