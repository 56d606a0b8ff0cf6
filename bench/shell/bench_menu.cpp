// The popup menu's costs: the 226 row images of a skin (113 commands, two
// looks each) rebuilt as a skin change does, and one frame's drawing of an
// open menu of eight rows onto a 1600 x 900 frame.
#include <benchmark/benchmark.h>

#include "board/panels/panel_stack.h"
#include "board/state/view_state.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "res/skin_images.h"
#include "shell/commands/auto_menu.h"
#include "storage/workspace_header.h"

namespace {

constexpr int kWidth = 1600, kHeight = 900;

void Prepare(int skin) {
  RegisterSkinImages();
  g_workspaceHeader.skin = static_cast<uint8_t>(skin);
  g_window.width = kWidth;
  g_window.height = kHeight;
}

void BM_RowImagesOfASkin(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  CAutoMenu menu;
  for (auto _ : state) menu.BuildRowImages();
}
BENCHMARK(BM_RowImagesOfASkin)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_OpenMenuDraw(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  PIMAGE frame = newimage(kWidth, kHeight);
  settarget(frame);
  CAutoMenu menu;
  menu.Build(REGION_EMPTY_BOARD, 700, 300, -1);
  InputState input;  // no button: the row is hovered, not clicked
  menu.OnMouse(input, menu.rowX[CMD_NEW_NOTE] + 50, menu.rowY[CMD_NEW_NOTE] + 10);
  for (auto _ : state) menu.Draw();
  settarget(nullptr);
  delimage(frame);
}
BENCHMARK(BM_OpenMenuDraw)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
