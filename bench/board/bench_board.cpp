// The shown board at 1600 x 900 with 80 cards in every form (notes on each
// page, titles, photos, maps) composed once per frame, and loading those
// cards' views beside reading the same files with plain reads.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/board_views.h"
#include "board/case_view_tables.h"
#include "board/skin_table.h"
#include "board/view_state.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "res/skin_images.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

namespace {

constexpr int kCards = 80;

struct BoardWorkspace {
  std::string dir;
  std::vector<std::string> files;  // every file LoadBoardViews reads

  BoardWorkspace() {
    char pattern[] = "/tmp/tessaly-bench-board-XXXXXX";
    dir = mkdtemp(pattern);
    g_workspaceRoot = dir + "/ws\\";
    MakeDirs(g_workspaceRoot);
    RegisterSkinImages();
    g_workspaceHeader.skin = 2;
    InitSkinTable();
    LoadSkinImages();
    LoadCardIcons();
    LoadTimelineIndex();
    CreateFrameRoot();
    AddFrame("白板");
    ObjectKey boardKey{};
    MakeObjectKey(KIND_BOARD, &boardKey);
    CreateBoard("基准", &boardKey, -1, 0);
    MakeImage("1\\img\\photo.png", 220, 150, 0xFF5A8FB8);
    MakeImage("1\\img\\map.png", 260, 180, 0xFF8FAF7A);
    for (int i = 0; i < kCards; ++i) AddCard(i);
    std::string boardPath;
    BoardFilePath(0, 0, &boardPath);
    files.push_back(boardPath);
  }
  ~BoardWorkspace() {
    UnloadBoardViews(1, 0, 0);
    std::filesystem::remove_all(dir);
  }

  static void MakeImage(const char* target, int w, int h, color_t fill) {
    IMAGE img(w, h);
    setfillcolor(fill, &img);
    bar(0, 0, w, h, &img);
    std::string path = g_workspaceRoot + target;
    MakeDirs(path.substr(0, path.find_last_of('\\')));
    savepng(&img, path.c_str());
  }

  void AddCard(int i) {
    ObjectKey key{};
    MakeObjectKey(i % 3 == 0 ? KIND_CASE_PERSON : KIND_CASE_OBJECT, &key);
    char title[32];
    std::snprintf(title, sizeof title, "案例 %02d 供应链", i);
    NodeRef ref = StoreNewCase(title, &key, 1, 0, 0);
    g_caseGrid.PutBody(0, 0, ref.slot, std::make_unique<CaseBody>());
    std::strcpy(GetCaseBody(ref)->text, "正文的第一行\n第二行文字\n");
    CaseRecord* r = GetCaseRecord(ref);
    r->x = (i % 10) * 155 - 20;
    r->y = 70 + (i / 10) * 100;
    r->status = static_cast<uint8_t>(i % 4);
    r->importance = static_cast<int16_t>(i % 5);
    // 48 notes on the three pages, 16 titles, 8 photos, 8 maps.
    if (i < 48) {
      r->form = FORM_NOTE;
      r->page = static_cast<uint8_t>(i % 3);
      r->valueCount = 6;
      for (int v = 0; v < 6; ++v) {
        std::snprintf(r->valueNames[v], 16, "值%d", v);
        r->values[v] = v * 10;
      }
      for (int l = 0; l < 6 && i >= 6; ++l) {
        r->links.keys[l] = GetCaseRecord(NodeRef{0, 0, 0, l})->ownKey;
        r->links.targets[l] = NodeRef{0, 0, 0, l};
        r->linkCount = l + 1;
      }
    } else if (i < 64) {
      r->form = FORM_TITLE;
    } else {
      r->form = i < 72 ? FORM_PHOTO : FORM_MAP;
      r->contents[0].type = CONTENT_IMAGE;
      std::strcpy(r->contents[0].target, i < 72 ? "1\\img\\photo.png" : "1\\img\\map.png");
      r->pictureSlot = 0;
    }
    CreateCaseBodyFile(ref);
    SaveCaseRecord(2, ref);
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
    if (CCaseView* v = g_caseViews[g_caseViewOrder[i]]) v->Draw(0);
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

}  // namespace

BENCHMARK_MAIN();
