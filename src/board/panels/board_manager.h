// The board manager (PanelId BOARD_MANAGER) on the left of the window, for
// frame 0: the boards with their status bars, the cases of the shown board
// and a preview list of another board; and the list scroll model the right
// bar shares. One object, made by the main view, reached through
// g_boardManager.
#pragma once

#include <cstdint>
#include <memory>

#include "board/panels/board_manager_status_bar.h"
#include "board/panels/panel_stack.h"
#include "board/state/drag_event.h"
#include "platform/button_behavior.h"
#include "platform/image.h"
#include "storage/capacities.h"
#include "storage/node_ref.h"

struct InputState;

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

  // ---- drawing and input (board_manager_draw.cpp, board_manager_input.cpp) ----
  // The panel's images for the current skin and size; Draw calls it too,
  // so a skin change shows at the next frame.
  void LoadImages();
  void BuildTabImages();
  void Draw(PIMAGE target);
  // Render the board list (tab 0) or the case and preview lists (tabs 1
  // and 2) into the list image.
  void DrawBoardList();
  void DrawCaseList();
  // A watched card's row on the case tab pulses (not while hovered); some
  // row of the shown list does.
  bool RowPulses(int32_t row) const;
  bool ListedRowPulses() const;
  // The pulse's alpha, one drawn frame on.
  void StepRowPulse();
  // The pointer over the panel ((-1, -1) when it left); a tab or a row
  // button acts on a click, its press and release both on it.
  void OnMouse(InputState& input, const PointerFrame& pointer);
  // The button came up over the panel at height y: a row pressed and
  // released on is chosen.
  void OnClick(InputState& input, int32_t my);
  // The row of the shown list under a point, -1 for none.
  int32_t ListRowAt(int32_t mx, int32_t my) const;
  // A board row's preview (0) and assistant (1) buttons.
  Rect RowButton(int32_t row, int which) const;
  // Event 1 a drag step by `pixels` (vertical), 3 the release. True when taken.
  bool OnDrag(InputState& input, int32_t mx, int32_t my, int32_t pixels, DragEvent event);
  // The case of the hovered row on the case tab (and on the preview tab
  // when acceptPreview), or false.
  bool HoveredCase(bool acceptPreview, NodeRef* ref) const;
  // Caption rectangles of the three tabs.
  int32_t captionX[3] = {}, captionW[3] = {}, captionH[3] = {};
  int32_t tabState[3] = {};
  int32_t previewButtonHover = 0, assistantButtonHover = 0, buttonPressed = 0;
  uint8_t thumbHover = 0, thumbDragging = 0;
  int32_t pulseFalling = 0;
  float pulseAlpha = 32.0f;
  // The row count of the shown tab's list.
  int32_t ShownCount() const;
  ListScroll& ShownScroll() { return scroll[tab]; }

  const PanelOpenState shown{BOARD_MANAGER};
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

// The 10-px scroll track and, when the list scrolls, its thumb.
void DrawListThumb(PIMAGE target, const ListScroll& scroll, bool active, int skin);

// Set by the main view's construction, cleared at its end.
extern CBoardManager* g_boardManager;

// Calls the board manager makes into the command set. Unset: nothing.
struct BoardManagerHooks {
  // Command 59 "白板预览(E)" from the board manager (source panel 5) for
  // the hovered board.
  void (*previewCommand)(int32_t board) = nullptr;
  // The assistant button: the popup's default command for the hovered
  // region (kind 4), run when it is the assistant's.
  void (*assistantButton)(int32_t x, int32_t y) = nullptr;
};
extern BoardManagerHooks g_boardManagerHooks;

// Each call of BoardManagerHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(BoardManagerHooks) == 2 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const BoardManagerHooks& t, Visit&& visit) {
  visit("previewCommand", t.previewCommand != nullptr);
  visit("assistantButton", t.assistantButton != nullptr);
}

// A board's status bar drawn again; the manager keeps them for the boards
// of frame 0 only, so other frames and a missing manager do nothing.
void DrawBoardManagerStatusBar(int32_t frame, int32_t board);
// The cases tab laid out again when the manager shows it.
void LayoutBoardManagerCasesTab();

// Board slots of frame 0 (its header's count, cut to the slots).
int32_t FrameZeroBoardCount();
// Cases of a board of frame 0, 0 when its record is not loaded.
int32_t FrameZeroCaseCount(int32_t board);
