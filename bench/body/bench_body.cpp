// A card body filled to its 65,535 bytes with GBK text and item lines (file,
// web and image links): laid out and drawn, and one keystroke (relayout,
// undo snapshot, page and card drawn) near the typing limit; beside one
// frame of the 80-card board, the 4 ms frame goal's yardstick.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_cases.h"
#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view_tables.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "res/skin_images.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

// The benchmarks draw with no pointer over the board.
const InputState kNoInput;

namespace {

struct BodyWorkspace {
  std::string dir;
  IMAGE canvas{1600, 900};

  BodyWorkspace() {
    dir = MakeBenchWorkspace("body");
    for (int i = 0; i < kBenchCards; ++i) AddBenchCase(0, 0, i);
    setbkcolor(0xFF0D1B22, &canvas);
    g_boardCanvas = &canvas;
    LoadBoardViews(1, NodeRef{0, 0, 0, 0});
  }
  ~BodyWorkspace() {
    UnloadBoardViews(1, 0, 0);
    g_boardCanvas = nullptr;
    std::filesystem::remove_all(dir);
  }
};

BodyWorkspace& Workspace() {
  static BodyWorkspace workspace;
  return workspace;
}

// Mixed text: a line of GBK and ASCII, and every seventh line an item line.
std::string MixedBody(size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    if (line % 7 == 6) {
      char item[16];
      static constexpr const char* kMarkers[3] = {"**fle:", "**htp:", "**img:"};
      std::snprintf(item, sizeof item, "%s%02d\n", kMarkers[line % 3], line % 3);
      text += item;
    } else {
      text += "供应链的第" + std::to_string(line) + "行 mixed text 与说明文字\n";
    }
  }
  text.resize(bytes);
  return text;
}

// Card 0 on its body page over a body of `bytes` bytes.
CCaseView* BodyCard(size_t bytes) {
  Workspace();
  CCaseView* v = g_caseViews[0];
  CaseRecord* r = v->record;
  r->page = kPageBody;
  r->contents[0] = {kContentFile, "报告.txt", "/tmp/report.txt"};
  r->contents[1] = {kContentWebLink, "示例网页", "https://127.0.0.1/"};
  r->contents[2] = {kContentImage, "photo", "1\\img\\photo.png"};
  CaseBody* body = GetCaseBody(v->ref);
  const std::string text = MixedBody(bytes);
  std::memset(body->text, 0, sizeof body->text);
  std::memcpy(body->text, text.data(), std::min(text.size(), sizeof body->text - 1));
  r->caretOffset = 40;
  LayoutCaseBody(*v, -1);
  RenderCaseBodyPage(*v);
  return v;
}

void DrawBoard() {
  for (int i = g_caseViewCount - 1; i >= 0; --i)
    if (CCaseView* v = g_caseViews[g_caseViewOrder[i]]) v->Draw(kNoInput, 0);
}

void BM_ComposeBoard(benchmark::State& state) {
  Workspace();
  cleardevice(g_boardCanvas);
  DrawBoard();
  for (auto _ : state) {
    cleardevice(g_boardCanvas);
    DrawBoard();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComposeBoard)->Unit(benchmark::kMillisecond);

// The full body laid out (text lines wrapped, item lines, thumbnails cached)
// and its page and card drawn.
void BM_LayoutAndDrawFullBody(benchmark::State& state) {
  CCaseView* v = BodyCard(kCaseBodySize - 1);
  for (auto _ : state) {
    LayoutCaseBody(*v, 0);
    RenderCaseBodyPage(*v);
    v->Draw(kNoInput, 0);
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = v->bodyLayout.lineCount;
}
BENCHMARK(BM_LayoutAndDrawFullBody)->Unit(benchmark::kMillisecond);

// One keystroke near the typing limit: a letter typed or taken back (text
// moved, dirty flag, relayout, undo snapshot), then the page and the card
// drawn as the next frame does.
void BM_KeystrokeInFullBody(benchmark::State& state) {
  CCaseView* v = BodyCard(kBodyTypingLimit - 1);
  bool type = true;
  for (auto _ : state) {
    EditCommand(*v, type ? KeyCode{'a'} : kKeyBackspace);
    type = !type;
    RenderCaseBodyPage(*v);
    v->Draw(kNoInput, 0);
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = v->body.bodyLength;
}
BENCHMARK(BM_KeystrokeInFullBody)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
