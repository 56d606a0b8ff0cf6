// The rename and value box: edits one existing text or number in place (a
// case title, a board name, a problem's, element's or sentry's description,
// a case value's name, value or stacked value) and applies it on Enter or
// OK. A sibling of NEWBOX that opens only while NEWBOX is closed. Main
// thread only; the open flag is read by the long-press thread too.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "board/state/drag_event.h"
#include "board/state/input_state.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "platform/rect.h"
#include "shell/boxes/text_field.h"
#include "shell/commands/auto_menu.h"

enum RenameBoxKind : int32_t {
  RENAME = 0,
  PROBLEM_DESCRIPTION = 1,
  ELEMENT_DESCRIPTION = 2,
  SENTRY_DESCRIPTION = 3,
  RESOURCE_NAME = 4,
  RESOURCE_VALUE = 5,
  STACKED_VALUE = 6,
};

extern std::atomic<uint8_t> g_renameBoxOpen;

struct RenameBox {
  int32_t region = -9999;
  int32_t kind = RENAME;
  int32_t resource = -1;
  int32_t frame = -1, board = -1, slot = -1;
  int32_t problem = -1, element = -1, sentry = -1;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t okX = 0, okY = 0, closeX = 0, closeY = 0;
  int32_t okHover = 0, closeHover = 0;
  int32_t dragFlag = 0;
  TextField field{30};
  Point textPos{};
  int32_t letterWidth = 7, letterHeight = 14;
  char label[64] = {};
  // What the box edits, as it was at opening; a confirm on anything else
  // writes nothing.
  MenuTarget target;
  // The text the box opened with: confirmed unchanged, it writes nothing,
  // so a peer's change made meanwhile is not undone.
  std::string openedText;
  // The name of the value a value box edits, at opening: a peer's deletion
  // moves the later values down, so the index alone may name another.
  char valueName[16] = {};
  PIMAGE boxImage = nullptr;
  PIMAGE okImages[2] = {};
  PIMAGE closeImages[2] = {};
};

extern RenameBox* g_renameBox;

void CreateRenameBox();
void FreeRenameBox();
void LoadRenameBoxImages();

void OpenRenameBox(int32_t region, int32_t kind, int32_t x, int32_t y, int32_t index);
void CloseRenameBox();
// The box is shown: g_renameBoxOpen is not 0.
bool RenameBoxOpen();
void RenameBoxOnKey(KeyCode key);
void RenameBoxOnHover(InputState& input, int32_t x, int32_t y);
void RenameBoxOnDrag(int32_t x, int32_t y, DragEvent event);
void RenameBoxOnRelease();
void DrawRenameBox();
