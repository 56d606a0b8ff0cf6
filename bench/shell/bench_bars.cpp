// The tool bar (START tab, a card selected, remaining counts on) and the
// top bar drawn into a 1600 x 900 frame, beside a plain copy of the frame;
// and the three arrangements of a board of 110 cards.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench_cases.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/dirs.h"
#include "platform/window.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/entry/frame_draw.h"
#include "shell/entry/upward_hooks.h"
#include "shell/view/arrange_cards.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/capacities.h"
#include "storage/product_config.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"
#include "shot_path.h"

namespace {

constexpr int kWidth = 1600, kHeight = 900, kCards = 110;

struct Setup {
  std::string dir;
  Setup() {
    dir = MakeBenchWorkspace("bars");
    g_programDir = dir;
    g_productConfigPath = dir + "/config.cfg";
    LoadProductConfig();
    SetOptionSwitch(OptionSwitch::REMAINING_COUNTS, 1);
    g_maxCasesPerBoard = kCards;
    for (int i = 0; i < kCards; ++i) AddBenchCase(0, 0, i % kBenchCards);
    // Opened again whole, as the start page does.
    const std::string path = dir + "/ws.tqs";
    CloseWorkspaceHeader();
    ClearWorkspaceStores();
    SetWorkspacePath(path.c_str());
    OpenWorkspaceHeader();
    LoadTimelineIndex();
    RepairWorkspace();
    LoadWorkspace();
    g_newWorkspace = 0;
    initgraph(kWidth, kHeight, 25);
    SetUpwardHooks();
    g_appliedSkin = -1;
    g_window.width = kWidth;
    g_window.height = kHeight;
    g_mainView = new CMainView(kWidth, kHeight);
    g_boardLoadProgress = 100.0f;
    for (int frame = 0; frame < 60 && g_caseViewCount > 0 && !g_caseViews[g_caseViewCount - 1];
         ++frame) {
      cleardevice(g_frameImage);
      DrawMainFrame(g_mainView->input);
    }
    ShowCaseActionBar(kRegionCardBase + 0);
  }
  ~Setup() {
    delete g_mainView;
    g_mainView = nullptr;
    CloseWorkspaceHeader();
    ClearWorkspaceStores();
    std::filesystem::remove_all(dir);
  }
};

Setup& Bench() {
  static Setup setup;
  return setup;
}

void BM_DrawToolBar(benchmark::State& state) {
  Bench();
  settarget(g_frameImage);
  g_toolBar->itemHover[kItemAddCase] = 1;
  for (auto _ : state) DrawToolBar();
  savepng(g_frameImage, BenchShotPath("bench_tool_bar.png").c_str());
}
BENCHMARK(BM_DrawToolBar)->Unit(benchmark::kMicrosecond);

void BM_DrawTopBar(benchmark::State& state) {
  Bench();
  settarget(g_frameImage);
  for (auto _ : state) g_topBar->Draw(g_mainView->input);
}
BENCHMARK(BM_DrawTopBar)->Unit(benchmark::kMicrosecond);

void BM_PlainFrameCopy(benchmark::State& state) {
  Bench();
  IMAGE source(kWidth, kHeight), target(kWidth, kHeight);
  for (auto _ : state) {
    putimage(&target, 0, 0, &source);
    benchmark::DoNotOptimize(target.pixels());
  }
}
BENCHMARK(BM_PlainFrameCopy)->Unit(benchmark::kMicrosecond);

// The first arrangement switches every card to its title form and saves it;
// the measured ones place cards that are titles already.
void BM_ArrangeCards(benchmark::State& state) {
  Bench();
  ArrangeCards(0);
  int spacing = 0;
  for (auto _ : state) {
    ArrangeCards(spacing);
    spacing = 20 - spacing;
  }
  state.counters["cards"] = g_caseViewCount;
}
BENCHMARK(BM_ArrangeCards)->Unit(benchmark::kMicrosecond);

// From note forms: every card is switched to its title form, saved and
// placed (the forms are put back, unsaved, outside the measurement).
void BM_ArrangeCardsFromNotes(benchmark::State& state) {
  Bench();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < g_caseViewCount; ++i)
      if (g_caseViews[i]) g_caseViews[i]->record->form = FORM_NOTE;
    state.ResumeTiming();
    ArrangeCards(0);
  }
  state.counters["cards"] = g_caseViewCount;
}
BENCHMARK(BM_ArrangeCardsFromNotes)->Unit(benchmark::kMillisecond);

void BM_ArrangeCardsByStatus(benchmark::State& state) {
  Bench();
  ArrangeCardsByStatus();
  for (auto _ : state) ArrangeCardsByStatus();
  state.counters["cards"] = g_caseViewCount;
}
BENCHMARK(BM_ArrangeCardsByStatus)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("TESSALY_VIDEO", "headless", 1);
  ::setenv("TESSALY_NET", "loopback", 1);
  Bench();
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
