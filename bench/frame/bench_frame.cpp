// DrawMainFrame of a 1600 x 900 window showing a board of 80 cards (notes on
// their three pages, titles, photos, maps) with the grid, the rulers and the
// top bar, beside a plain opaque copy of a whole frame in the same run. Two
// whole frames of the loop's input and drawing beside it: an idle one (hover
// pass, an empty mouse dispatch, the drawing) and one that handles a step of
// a card drag (hit test, the card's move, hover, the drawing).
//
// Before the benchmarks run, the resident memory of the process is printed
// with an empty workspace open (the main view built) and with a workspace
// of 20 boards of 80 cases open.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_cases.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/codec.h"
#include "platform/dirs.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/window.h"
#include "res/skin_images.h"
#include "shell/entry/frame_draw.h"
#include "shell/input/input_routing.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/product_config.h"
#include "storage/sentry_store.h"
#include "storage/settings.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "shot_path.h"

namespace {

constexpr int kWidth = 1600, kHeight = 900;
constexpr int kBoards = 20, kCases = kBenchCards;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void ClearStores() {
  ClearCaseGrid();
  ClearFrameTables();
  ClearProblemTable();
  ClearSentryTable();
  ClearTimelineIndex();
}

// Opens the workspace at `path` the way the start page's load does.
void OpenWorkspace(const std::string& path) {
  CloseWorkspaceHeader();
  ClearStores();
  SetWorkspacePath(path.c_str());
  OpenWorkspaceHeader();
  LoadTimelineIndex();
  RepairWorkspace();
  LoadWorkspace();
  g_newWorkspace = 0;
}

void OpenMainView() {
  delete g_mainView;
  g_mainView = nullptr;
  g_appliedSkin = -1;
  g_window.width = kWidth;
  g_window.height = kHeight;
  g_mainView = new CMainView(kWidth, kHeight);
}

struct Setup {
  std::string dir;
  long emptyKiB = 0, fullKiB = 0;

  Setup() {
    char pattern[] = "/tmp/tessaly-bench-frame-XXXXXX";
    dir = mkdtemp(pattern);
    g_programDir = dir;
    g_productConfigPath = dir + "/config.cfg";
    LoadProductConfig();
    SetOptionSwitch(OptionSwitch::GRID_AND_RULER, 1);
    RegisterSkinImages();
    initgraph(kWidth, kHeight, 25);

    const std::string path = dir + "/workspace/基准.tqs";
    OpenWorkspace(path);
    OpenMainView();
    emptyKiB = ResidentKiB();

    // 20 boards of 80 cases written, then the workspace opened again whole.
    delete g_mainView;
    g_mainView = nullptr;
    MakeBenchPictures();
    for (int b = 1; b < kBoards; ++b) {
      ObjectKey key{};
      MakeObjectKey(kKindBoard, &key);
      CreateBoard(("板" + std::to_string(b)).c_str(), &key, -1, 0);
    }
    for (int b = 0; b < kBoards; ++b)
      for (int i = 0; i < kCases; ++i) AddBenchCase(0, b, i);
    OpenWorkspace(path);
    OpenMainView();
    fullKiB = ResidentKiB();
    std::printf("resident memory: empty workspace %ld KiB, %d x %d cases %ld KiB\n", emptyKiB,
                kBoards, kCases, fullKiB);
    // A picture of the measured frame, to see that it shows what it should.
    cleardevice(g_frameImage);
    DrawMainFrame(g_mainView->input);
    savepng(g_frameImage, BenchShotPath("bench_frame.png").c_str());
  }
  ~Setup() {
    delete g_mainView;
    g_mainView = nullptr;
    CloseWorkspaceHeader();
    ClearStores();
    std::filesystem::remove_all(dir);
  }
};

Setup& Frame() {
  static Setup setup;
  return setup;
}

void BM_DrawMainFrame(benchmark::State& state) {
  Frame();
  g_mainView->PanBoard(0, 0);
  // The frame clears itself, as in the frame loop.
  for (auto _ : state) benchmark::DoNotOptimize(DrawMainFrame(g_mainView->input));
  state.counters["cards"] = kCases;
}
BENCHMARK(BM_DrawMainFrame)->Unit(benchmark::kMillisecond);

// The input half of one pass of the frame loop, then its drawing.
void InputAndDrawStep() {
  UpdateHover(*g_mainView);
  DispatchMouse(*g_mainView);
  benchmark::DoNotOptimize(DrawMainFrame(g_mainView->input));
}

void BM_IdleFrame(benchmark::State& state) {
  Frame();
  g_boardLoadProgress = 100.0f;
  ResetInputRouting(*g_mainView);
  input::Reset();
  g_mainView->PanBoard(0, 0);
  for (auto _ : state) InputAndDrawStep();
  state.counters["cards"] = kCases;
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond);

void BM_DragStepFrame(benchmark::State& state) {
  Frame();
  g_boardLoadProgress = 100.0f;
  ResetInputRouting(*g_mainView);
  input::Reset();
  g_mainView->PanBoard(0, 0);
  // A press on a card's title strip in the middle of the board.
  const int x = 4 * 155 + 40, y = 70 + 4 * 100 + 10;
  input::MouseMove(x, y);
  InputAndDrawStep();
  input::MouseButton(x, y, mouse_flag_left, true);
  InputAndDrawStep();
  int step = 0;
  for (auto _ : state) {
    // Back and forth, so the card stays on the board; never back on the
    // press point, which the dispatcher takes for no movement.
    input::MouseMove(x + ((step++ & 1) ? 3 : 6), y);
    InputAndDrawStep();
  }
  state.counters["dragging"] = g_mainView->mouseState == MouseState::DRAGGING ? 1 : 0;
  input::MouseButton(x + 3, y, mouse_flag_left, false);
  InputAndDrawStep();
  state.counters["cards"] = kCases;
}
BENCHMARK(BM_DragStepFrame)->Unit(benchmark::kMillisecond);

void BM_PlainFrameCopy(benchmark::State& state) {
  Frame();
  IMAGE source(kWidth, kHeight);
  IMAGE target(kWidth, kHeight);
  for (auto _ : state) {
    putimage(&target, 0, 0, &source);
    benchmark::DoNotOptimize(target.pixels());
  }
}
BENCHMARK(BM_PlainFrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("TESSALY_VIDEO", "headless", 1);
  ::setenv("TESSALY_NET", "loopback", 1);
  Frame();
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
