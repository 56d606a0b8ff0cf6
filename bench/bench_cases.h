// The board of 80 cards the board, body and frame benchmarks compose: 48
// notes on their three pages (with named values and links), 16 titles, 8
// photos and 8 maps, laid out in rows of ten; and the one-board workspace
// they are composed in.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <stdlib.h>

#include "board/state/skin_table.h"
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

inline constexpr int kBenchCards = 80;

// An image file under the workspace filled with one colour.
inline void MakeBenchImage(const char* target, int w, int h, color_t fill) {
  IMAGE img(w, h);
  setfillcolor(fill, &img);
  bar(0, 0, w, h, &img);
  std::string path = g_workspaceRoot + target;
  MakeDirs(path.substr(0, path.find_last_of('\\')));
  savepng(&img, path.c_str());
}

// The two pictures the photo and map cards show.
inline void MakeBenchPictures() {
  MakeBenchImage("1\\img\\photo.png", 220, 150, 0xFF5A8FB8);
  MakeBenchImage("1\\img\\map.png", 260, 180, 0xFF8FAF7A);
}

// Case i of the board, written to its files; its key.
inline ObjectKey AddBenchCase(int frame, int board, int i) {
  ObjectKey key{};
  MakeObjectKey(i % 3 == 0 ? kKindCasePerson : kKindCaseObject, &key);
  char title[32];
  std::snprintf(title, sizeof title, "案例 %02d 供应链", i);
  auto body = std::make_unique<CaseBody>();
  std::strcpy(body->text, "正文的第一行\n第二行文字\n");
  NodeRef ref = StoreNewCase(title, &key, 1, frame, board, std::move(body)).ref;
  CaseRecord* r = GetCaseRecord(ref);
  r->x = (i % 10) * 155 - 20;
  r->y = 70 + (i / 10) * 100;
  r->status = static_cast<uint8_t>(i % 4);
  r->importance = static_cast<int16_t>(i % 5);
  if (i < 48) {
    r->form = FORM_NOTE;
    r->page = static_cast<uint8_t>(i % 3);
    r->valueCount = 6;
    for (int v = 0; v < 6; ++v) {
      std::snprintf(r->valueNames[v], 16, "值%d", v);
      r->values[v] = v * 10;
    }
    for (int l = 0; l < 6 && i >= 6; ++l) {
      r->links.keys[l] = GetCaseRecord(NodeRef{0, frame, board, l})->ownKey;
      r->links.targets[l] = NodeRef{0, frame, board, l};
      r->linkCount = l + 1;
    }
  } else if (i < 64) {
    r->form = FORM_TITLE;
  } else {
    r->form = i < 72 ? FORM_PHOTO : FORM_MAP;
    r->contents[0].type = kContentImage;
    std::strcpy(r->contents[0].target, i < 72 ? "1\\img\\photo.png" : "1\\img\\map.png");
    r->pictureSlot = 0;
  }
  SaveCaseRecord(2, ref);
  return key;
}

// A workspace of one frame and one empty board in a new temporary folder
// (named after prefix), the STARS skin's card images loaded and the bench
// pictures written; the folder, which the caller removes.
inline std::string MakeBenchWorkspace(const char* prefix) {
  std::string pattern = std::string("/tmp/tessaly-bench-") + prefix + "-XXXXXX";
  std::string dir = mkdtemp(pattern.data());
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
  MakeObjectKey(kKindBoard, &boardKey);
  CreateBoard("基准", &boardKey, -1, 0);
  MakeBenchPictures();
  return dir;
}
