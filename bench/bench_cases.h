// The board of 80 cards the board and frame benchmarks compose: 48 notes on
// their three pages (with named values and links), 16 titles, 8 photos and
// 8 maps, laid out in rows of ten.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/object_key.h"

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
  NodeRef ref = StoreNewCase(title, &key, 1, frame, board).ref;
  g_caseGrid.PutBody(frame, board, ref.slot, std::make_unique<CaseBody>());
  std::strcpy(GetCaseBody(ref)->text, "正文的第一行\n第二行文字\n");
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
  CreateCaseBodyFile(ref);
  SaveCaseRecord(2, ref);
  return key;
}
