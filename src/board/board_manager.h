// The board manager (PanelId BOARD_MANAGER) on the left of the window, for
// frame 0: the boards with their status bars, the cases of the shown board
// and a preview list of another board; and the list scroll model the right
// bar shares. One object, made by the main view, reached through
// g_boardManager.
#pragma once

#include <cstdint>
#include <memory>

#include "board/board_manager_status_bar.h"
#include "platform/image.h"
#include "storage/capacities.h"

// The scroll state of one list (pixels and rows).
struct ListScroll {
  int32_t x = 0, y = 0;
  int32_t track = 0;
  int32_t visibleRows = 0;
  int32_t thumbLength = 0;
  int32_t step = 0;  // pixels per row
  int32_t thumbPos = 0;
  int32_t dragStartPos = 0, dragStartRow = 0, dragged = 0;
  int32_t firstRow = 0;

  // Track, rows and thumb for a list of `count` rows with `visible` rows
  // on screen; first row 0. A list that fits, is empty, or has more rows
  // than track pixels gets a thumb as long as the track (nothing scrolls).
  void SetUp(int32_t trackLength, int32_t visible, int32_t count);
  // One wheel step (delta > 0 earlier rows, < 0 later) or, with delta
  // -9999, a thumb drag by `pixels` since the last call.
  void Scroll(int32_t delta, int32_t pixels, int32_t count);
  void StartThumbDrag() {
    dragStartPos = thumbPos;
    dragStartRow = firstRow;
    dragged = 0;
  }
  bool Scrolls() const { return thumbLength != track; }
};

inline constexpr int32_t kWheelThumbDrag = -9999;

// The factor of the side panels' height for a window height.
float SidePanelFactor(int32_t windowHeight);
// Height and top of a side panel for the window height and the grid and
// ruler option.
void SidePanelGeometry(int32_t windowHeight, bool gridOption, int32_t* height, int32_t* top);

enum BoardManagerTab : int32_t { TAB_BOARDS = 0, TAB_CASES = 1, TAB_PREVIEW = 2 };

class CBoardManager {
 public:
  CBoardManager();
  CBoardManager(const CBoardManager&) = delete;
  CBoardManager& operator=(const CBoardManager&) = delete;

  void Layout();
  void LayoutListTab();
  void UpdateRect();
  void DrawStatusBar(int board);
  void DrawAllStatusBars();
  void OnWheel(int32_t delta, int32_t pixels);
  // The row count of the shown tab's list.
  int32_t ShownCount() const;
  ListScroll& ShownScroll() { return scroll[tab]; }

  uint8_t shown = 0;
  uint8_t listHover = 0;
  int32_t previewBoard = 0;
  int32_t panelId = 5;
  int32_t tab = TAB_BOARDS;
  int32_t hoverRow = -1;
  int32_t itemCount = 0;
  ListScroll scroll[3];
  std::unique_ptr<IMAGE> statusBars[kBoardSlots];
  StatusCounts boardStatusCounts[kBoardSlots];

  int32_t x = 0, y = 0, width = 208, height = 0;
  int32_t listTop() const { return y + 69; }
  int32_t listBottom() const { return y + height - 30; }
  int32_t listHeight() const { return height - 220; }
  int32_t navigatorY() const { return y + height - 135; }
};

// Set by the main view's construction, cleared at its end.
extern CBoardManager* g_boardManager;

// Board slots of frame 0 (its header's count, cut to the slots).
int32_t FrameZeroBoardCount();
// Cases of a board of frame 0, 0 when its record is not loaded.
int32_t FrameZeroCaseCount(int32_t board);
