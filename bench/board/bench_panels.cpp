// The board panels at scale: the search over every board of frame 0
// (10,000 cases with GBK titles, 2 KB bodies and content slots) beside a
// plain memmem scan of the same bytes, the timeline list built around a
// case among 10,000 bound ones, and four panels drawn into a 1600 x 900
// frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_cases.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "storage/capacities.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"

namespace {

constexpr int kBoards = 100;
constexpr int kCasesPerBoard = 100;
constexpr char kRare[] = "稀有线索";
constexpr char kFrequent[] = "交货延迟";

// The cases live in the grid only: the search reads nothing else.
struct SearchWorkspace {
  std::string dir;
  SearchWorkspace() {
    // The board limit is raised before the workspace is made. That workspace brings one board, and
    // the loop below adds the other 99.
    g_maxBoardsPerFrame = kBoards;
    dir = MakeBenchWorkspace("panels");
    for (int b = 1; b < kBoards; ++b) {
      ObjectKey key{};
      MakeObjectKey(kKindBoard, &key);
      CreateBoard("基准", &key, -1, 0);
    }
    // The filler text is repeated and then cut to exactly 2000 bytes, so every body has the same
    // length.
    std::string body;
    while (body.size() < 2000) body += "供应商的交付记录与仓库盘点结果。Inventory check ";
    body.resize(2000);
    for (int b = 0; b < kBoards; ++b) {
      BoardRecord* board = GetBoardRecord(0, b);
      // The case count is set directly because the cases go straight into the grid and not through
      // the store.
      board->caseCount = kCasesPerBoard;
      for (int s = 0; s < kCasesPerBoard; ++s) {
        const int i = b * kCasesPerBoard + s;
        auto record = std::make_unique<CaseRecord>();
        ObjectKey key{};
        MakeObjectKey(kKindCaseObject, &key);
        // The key serial is set to the case index, so the 10,000 keys differ.
        key.serial = static_cast<uint16_t>(i);
        InitCaseRecord(record.get(), "", &key);
        std::snprintf(record->title, sizeof record->title, "案例 %05d 供应链管理", i);
        for (int c = 0; c < 3; ++c) {
          record->contents[c].type = kContentFile;
          std::snprintf(record->contents[c].title, 256, "附件 %d", c);
          std::snprintf(record->contents[c].target, 256, "docs/报告_%05d_%d.pdf", i, c);
        }
        auto text = std::make_unique<CaseBody>();
        std::memcpy(text->text, body.data(), body.size());
        // One case in 10,000 holds the rare query, one in 100 the frequent.
        if (i == 9876) std::memcpy(text->text + 1800, kRare, sizeof kRare - 1);
        if (i % 100 == 57) std::memcpy(text->text + 1500, kFrequent, sizeof kFrequent - 1);
        g_caseGrid.Put(0, b, s, std::move(record), std::move(text));
      }
    }
  }
  // This runs at static destruction and frees the grid before removing the folder.
  ~SearchWorkspace() {
    ClearCaseGrid();
    std::filesystem::remove_all(dir);
  }
};

SearchWorkspace& Workspace() {
  static SearchWorkspace w;
  return w;
}

// The field runs up to the first NUL. If the array has no NUL, the field is the whole array.
std::string_view Field(const char* text, size_t size) {
  const void* end = std::memchr(text, 0, size);
  return {text, end ? static_cast<size_t>(static_cast<const char*>(end) - text) : size};
}

bool Contains(std::string_view text, std::string_view q) {
  return memmem(text.data(), text.size(), q.data(), q.size()) != nullptr;
}

// The same fields in the same order with a plain memmem, the same stop at
// 100 hits.
int PlainScan(std::string_view q) {
  int hits = 0;
  for (int b = 0; b < kBoards; ++b) {
    // Only the inner loop checks the cap. Once hits reach it, every remaining board ends at its
    // first slot.
    for (int s = 0; s < kCasesPerBoard && hits < kSearchHitCap; ++s) {
      const CaseRecord* r = g_caseGrid.Record(0, b, s);
      const CaseBody* body = g_caseGrid.Body(0, b, s);
      // Fields are tested in this order: title, then body, then each used content slot. Testing
      // stops at the first field that matches, and free slots are skipped.
      bool hit = Contains(Field(r->title, sizeof r->title), q) || Contains(Field(body->text, sizeof body->text), q);
      for (int c = 0; !hit && c < kContentSlots; ++c) {
        const CaseContentSlot& slot = r->contents[c];
        if (slot.type == kContentFree) continue;
        hit = Contains(Field(slot.title, sizeof slot.title), q) || Contains(Field(slot.target, sizeof slot.target), q);
      }
      // The bool adds 0 or 1, so each case counts at most once.
      hits += hit;
    }
  }
  return hits;
}

// Each capture below runs one query, so the rare and frequent cases are measured separately for
// the panel and for the plain scan.
void BM_SearchAllBoards(benchmark::State& state, const char* query) {
  Workspace();
  CSearchPanel panel;
  panel.scope = 1;
  panel.SetQuery(query);
  for (auto _ : state) {
    panel.RunSearch();
    benchmark::DoNotOptimize(panel.hits.data());
  }
  state.counters["hits"] = static_cast<double>(panel.hits.size());
}

void BM_PlainMemmemScan(benchmark::State& state, const char* query) {
  Workspace();
  int hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = PlainScan(query));
  state.counters["hits"] = hits;
}

BENCHMARK_CAPTURE(BM_SearchAllBoards, rare, kRare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainMemmemScan, rare, kRare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchAllBoards, frequent, kFrequent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainMemmemScan, frequent, kFrequent)->Unit(benchmark::kMillisecond);

// 10,000 cases bound in one month; the list is rebuilt around a new case
// each time.
void BM_TimelineSelectCase(benchmark::State& state) {
  Workspace();
  ObjectKey now{};
  MakeObjectKey(kKindCaseObject, &now);
  // Months are indexed as year times 12 plus month.
  TimelineMonthState& month = g_timelineIndex.months[static_cast<size_t>(now.year) * 12 + now.month];
  month.bindings = std::make_unique<TimelineBindings>();
  month.bindings->count = kBoards * kCasesPerBoard;
  month.bindings->slots.resize(month.bindings->count);
  for (int i = 0; i < kBoards * kCasesPerBoard; ++i) {
    TimelineBinding& b = month.bindings->slots[i];
    b.boundFlag = 0;
    b.year = now.year;
    b.month = now.month;
    // 400 bindings fall on each day, so the 10,000 cases cover days 1 to 25.
    b.day = static_cast<uint8_t>(1 + i / 400);
    b.ref = NodeRef{kNodeCase, 0, i / kCasesPerBoard, i % kCasesPerBoard};
  }
  g_timelineIndex.root.yearFlags[now.year] = 1;
  g_caseViewCount = 1;
  g_window.width = 1600;
  g_window.height = 900;
  SetBoardLoadProgress(100);
  CTimelinePanel panel;
  int slot = 0;
  for (auto _ : state) {
    // The slot cycles from 0 to 99, so each iteration selects a different case and the list is
    // rebuilt.
    panel.SelectCase(0, 0, 7, slot);
    slot = (slot + 1) % kCasesPerBoard;
  }
  state.counters["entries"] = static_cast<double>(panel.entries.size());
  g_caseViewCount = 0;
}
BENCHMARK(BM_TimelineSelectCase)->Unit(benchmark::kMicrosecond);

// The board manager (with its navigator), the right bar, the search panel
// with a full result list and the timeline drawn into a 1600 x 900 frame.
void BM_FourPanelsFrame(benchmark::State& state) {
  Workspace();
  g_window.width = 1600;
  g_window.height = 900;
  LoadProblems();
  LoadSentries();
  CBoardManager manager;
  g_boardManager = &manager;
  CNavigator navigator;
  g_navigator = &navigator;
  CRightBar bar;
  g_rightBar = &bar;
  CSearchPanel search;
  OpenPanel(SEARCH);
  search.scope = 1;
  search.MoveTo(600, 200);
  search.SetQuery(kFrequent);
  // The search runs once before the loop, so only drawing the full result list is timed.
  search.RunSearch();
  SetBoardLoadProgress(100);
  CTimelinePanel timeline;
  g_caseViewCount = 1;
  timeline.SelectCase(0, 0, 3, 5);
  IMAGE frame(1600, 900);
  const InputState input;
  for (auto _ : state) {
    manager.Draw(&frame);
    bar.Draw(&frame);
    search.Draw(input, &frame);
    timeline.Draw(&frame);
    benchmark::DoNotOptimize(frame.pixels());
  }
  // The panels are locals, so the globals that point at them are cleared before they go out of
  // scope. The problem and sentry tables loaded above are emptied again.
  g_caseViewCount = 0;
  g_boardManager = nullptr;
  g_navigator = nullptr;
  g_rightBar = nullptr;
  ClearProblemTable();
  ClearSentryTable();
}
BENCHMARK(BM_FourPanelsFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
