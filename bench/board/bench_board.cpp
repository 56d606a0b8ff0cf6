// The shown board at 1600 x 900 with 80 cards in every form (notes on each
// page, titles, photos, maps) composed once per frame, their link lines,
// and loading those cards' views beside reading the same files with plain
// reads; value sync over a full board of 110 cases beside one case's save;
// a link click's cost to the frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "board/cards/card_link_lines.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_links.h"
#include "board/cases/value_sync.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "res/skin_images.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

// The benchmarks draw with no pointer over the board.
const InputState kNoInput;

namespace {

constexpr int kCards = kBenchCards;

struct BoardWorkspace {
  std::string dir;
  std::vector<std::string> files;  // every file LoadBoardViews reads

  BoardWorkspace() {
    dir = MakeBenchWorkspace("board");
    for (int i = 0; i < kCards; ++i) AddCard(i);
    std::string boardPath;
    BoardFilePath(0, 0, &boardPath);
    files.push_back(boardPath);
  }
  ~BoardWorkspace() {
    UnloadBoardViews(1, 0, 0);
    FinishStoreWrites();  // the writer done with the folder before it goes
    std::filesystem::remove_all(dir);
  }

  void AddCard(int i) {
    ObjectKey key = AddBenchCase(0, 0, i);
    std::string path;
    ObjectKeyToPath(key.kind, &path, &key, 0);
    files.push_back(path);
    ObjectKeyToPath(key.kind, &path, &key, 1);
    files.push_back(path);
  }
};

BoardWorkspace& Workspace() {
  static BoardWorkspace workspace;
  return workspace;
}

void DrawBoard() {
  for (int i = g_caseViewCount - 1; i >= 0; --i)
    if (CCaseView* v = g_caseViews[g_caseViewOrder[i]]) v->Draw(kNoInput, 0);
  for (int i = g_caseViewCount - 1; i >= 0; --i)
    if (CCaseView* v = g_caseViews[g_caseViewOrder[i]]) v->DrawWatchPulse(i);
}

// One frame of the board: the canvas cleared, every card drawn bottom to top.
void BM_ComposeBoard(benchmark::State& state) {
  Workspace();
  IMAGE canvas(1600, 900);
  setbkcolor(0xFF0D1B22, &canvas);
  g_boardCanvas = &canvas;
  LoadBoardViews(1, NodeRef{0, 0, 0, 0});
  g_caseViews[3]->watched = 1;
  cleardevice(&canvas);
  DrawBoard();  // glyph caches warm, as after the first frame
  for (auto _ : state) {
    cleardevice(&canvas);
    DrawBoard();
    benchmark::ClobberMemory();
  }
  state.counters["cards"] = g_caseViewCount;
  UnloadBoardViews(1, 0, 0);
  g_boardCanvas = nullptr;
}
BENCHMARK(BM_ComposeBoard)->Unit(benchmark::kMillisecond);

// Creating the board's 80 card views (records re-read, pages rendered,
// pictures loaded from their zoomed copies) and freeing them again.
void BM_LoadBoardViews(benchmark::State& state) {
  Workspace();
  IMAGE canvas(1600, 900);
  g_boardCanvas = &canvas;
  LoadBoardViews(1, NodeRef{0, 0, 0, 0});  // zoomed copies made once
  UnloadBoardViews(1, 0, 0);
  for (auto _ : state) {
    LoadBoardViews(1, NodeRef{0, 0, 0, 0});
    UnloadBoardViews(1, 0, 0);
  }
  g_boardCanvas = nullptr;
}
BENCHMARK(BM_LoadBoardViews)->Unit(benchmark::kMillisecond);

// The records alone (no views): the store's re-read of the board's cases.
void BM_LoadBoardRecords(benchmark::State& state) {
  Workspace();
  for (auto _ : state) {
    LoadBoardViews(0, NodeRef{0, 0, 0, 0});
    UnloadBoardViews(1, 0, 0);
  }
}
BENCHMARK(BM_LoadBoardRecords)->Unit(benchmark::kMillisecond);

// The same case and board files read whole with plain reads.
void BM_PlainReads(benchmark::State& state) {
  const std::vector<std::string>& files = Workspace().files;
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    for (const std::string& path : files) {
      FILE* f = OpenFile(path, "rb");
      if (!f) continue;
      benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
      std::fclose(f);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond);

// The link lines of the board's 80 cards with 10 links each, drawn as the
// frame loop draws them for every card (ordinary connectors, then marker
// lines): the whole pass against the frame goal.
void BM_LinkLines(benchmark::State& state) {
  constexpr int kLinksPerCard = 10;
  Workspace();
  IMAGE canvas(1600, 900);
  setbkcolor(0xFF0D1B22, &canvas);
  g_boardCanvas = &canvas;
  LoadBoardViews(1, NodeRef{0, 0, 0, 0});
  // In memory only: the links reach cards across the whole board.
  for (int i = 0; i < g_caseViewCount; ++i) {
    CCaseView* view = g_caseViews[i];
    if (!view) continue;
    view->record->linkCount = kLinksPerCard;
    for (int j = 0; j < kLinksPerCard; ++j) {
      const int t = (i + 7 * j + 1) % g_caseViewCount;
      view->record->links.keys[j] = g_caseViews[t]->record->ownKey;
      view->record->links.targets[j] = NodeRef{0, 0, 0, t};
      view->record->links.attributes[j].closeness = static_cast<uint16_t>(j & 1);
    }
    view->LoadLinks();
  }
  for (auto _ : state) {
    for (int i = 0; i < g_caseViewCount; ++i) {
      if (CCaseView* view = g_caseViews[i]) {
        DrawLinkLines(*view, 0);
        DrawLinkLines(*view, 1);
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = g_caseViewCount * kLinksPerCard;
  UnloadBoardViews(1, 0, 0);
  g_boardCanvas = nullptr;
}
BENCHMARK(BM_LinkLines)->Unit(benchmark::kMillisecond);

// A full board of 110 cases beside the 80-card one, and a card of its first
// case (a preview card: it needs no shown board) whose values are synced.
struct FullBoard {
  static constexpr int kFullCases = 110;
  NodeRef first{0, 0, 1, 0};
  std::unique_ptr<CCaseView> card;
  FullBoard() {
    Workspace();
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    CreateBoard("满", &key, -1, 0);
    for (int i = 0; i < kFullCases; ++i) AddBenchCase(0, 1, i);
    card = std::make_unique<CCaseView>(1, 0, 0, first);
  }
  // The card outlives the image pool's statics at exit: left to the process.
  ~FullBoard() { (void)card.release(); }
};

FullBoard& Full() {
  static FullBoard full;
  return full;
}

// Value sync over the whole board: the collection of the other 109 cases
// and the copy with its 109 saves. The source's first stacked amount
// changes each time: a target already holding the source's values is left
// as it is, unsaved.
void BM_SyncValuesToBoard(benchmark::State& state) {
  FullBoard& full = Full();
  for (auto _ : state) {
    full.card->record->overlayValues[0].amount ^= 1;
    CollectBoardCases(*full.card, full.first);
    SyncValuesToBoard(*full.card);
  }
  state.counters["targets"] = full.card->visited.count;
}
BENCHMARK(BM_SyncValuesToBoard)->Unit(benchmark::kMillisecond);

// One case's save, the unit the sync repeats.
void BM_SaveOneCase(benchmark::State& state) {
  FullBoard& full = Full();
  for (auto _ : state) {
    CriticalSectionGuard guard(g_caseStoreLock);
    benchmark::DoNotOptimize(SaveCaseRecord(0, full.first));
  }
}
BENCHMARK(BM_SaveOneCase)->Unit(benchmark::kMicrosecond);

// What a link made or removed by a click costs the frame: the link toggled
// between two cards of the 80-card board and the case saved, as the main
// thread pays for it. The store's writer makes the file between clicks,
// outside the measure.
void BM_LinkClick(benchmark::State& state) {
  Workspace();
  const NodeRef a{0, 0, 0, 1}, b{0, 0, 0, 2};
  for (auto _ : state) {
    if (LinkCases(1, 0, 0, a, b) != kLinkOk) state.SkipWithError("the link failed");
    state.PauseTiming();
    FinishStoreWrites();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LinkClick)->Unit(benchmark::kMicrosecond);

// What the new-case command costs the frame that makes it: the case stored,
// its defaults saved, its change event queued and its card made, on the
// 80-card board. The writer's work and the case's removal again lie outside
// the measure.
void BM_NewCaseCommand(benchmark::State& state) {
  Workspace();
  LoadBoardViews(1, NodeRef{0, 0, 0, 0});
  // Room for an 81st card: the board is full at the program's 80.
  const int32_t limit = g_maxCasesPerBoard;
  g_maxCasesPerBoard = kCards + 1;
  for (auto _ : state) {
    ObjectKey key{};
    MakeObjectKey(kKindCaseNote, &key);
    const int32_t made = NewCase("新案例", &key, kKindCaseNote);
    if (made < 100) {
      state.SkipWithError("the new case failed");
      break;
    }
    state.PauseTiming();
    FinishStoreWrites();
    DeleteShownCase(made - 100, 0, 0);
    // A deleted case keeps its files: thousands of them would outlast the run.
    for (int body = 0; body < 2; ++body) {
      std::string path;
      ObjectKeyToPath(key.kind, &path, &key, body);
      RemoveStoreFile(path);
    }
    FinishStoreWrites();
    state.ResumeTiming();
  }
  g_maxCasesPerBoard = limit;
  UnloadBoardViews(1, 0, 0);
}
BENCHMARK(BM_NewCaseCommand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
