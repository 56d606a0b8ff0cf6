// The board manager's layout, status bars and list scrolling.
#include "board/panels/board_manager.h"

#include <algorithm>

#include "board/cases/case_slots.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/hook_tables.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/product_config.h"
#include "storage/workspace_header.h"

CBoardManager* g_boardManager = nullptr;
BoardManagerHooks g_boardManagerHooks;
[[maybe_unused]] static const bool g_boardManagerHooksListed = ListHookTable("g_boardManagerHooks", g_boardManagerHooks);

// ---- list scroll ----------------------------------------------------------

void ListScroll::SetUp(int32_t trackLength, int32_t visible, int32_t count) {
  track = trackLength;
  visibleRows = visible;
  thumbPos = 0;
  firstRow = 0;
  // Whole pixels per row, truncated: a 300-px track with 40 rows gives 7.5, so 7; with 400 rows it
  // gives 0 and the list does not scroll.
  step = count > 0 ? static_cast<int32_t>(static_cast<float>(track) / static_cast<float>(count)) : 0;
  // A list that fits, is empty, or has rows thinner than a pixel of track
  // does not scroll: its thumb is the track.
  if (count <= 0 || visible <= 0 || count <= visible || step <= 0 || track <= 0) {
    thumbLength = track;
    return;
  }
  const float pages = static_cast<float>(count) / static_cast<float>(visible);
  // The thumb is the share of the track that one screen is: 300 px with 10 of 40 rows visible
  // gives 4 pages and a 75-px thumb.
  thumbLength = std::min(track, static_cast<int32_t>(static_cast<float>(track) / pages));
}

void ListScroll::Scroll(int32_t delta, int32_t pixels, int32_t count) {
  if (!Scrolls() || step <= 0) return;
  const int32_t lastPos = track - thumbLength;
  // A drag moves whole rows: step 7 and 23 px dragged since StartThumbDrag give 3 rows and the
  // thumb 21 px on; at or past the end the last screenful shows.
  if (delta == kWheelThumbDrag) {
    dragged += pixels;
    const int32_t g = dragged / step;
    thumbPos = dragStartPos + g * step;
    firstRow = thumbPos < lastPos ? dragStartRow + g : count - visibleRows;
  } else if (delta > 0 && firstRow > 0) {
    --firstRow;
    thumbPos -= step;
  } else if (delta < 0 && firstRow < count && thumbPos < lastPos) {
    thumbPos += step;
    ++firstRow;
  } else if (firstRow == 0) {
    thumbPos = 0;
  } else if (firstRow + 1 >= count) {
    thumbPos = lastPos;
  }
  // Clamps a drag that went past either end; a thumb above the top also brings the list back to
  // row 0.
  if (thumbPos < 0) {
    thumbPos = 0;
    firstRow = 0;
  } else if (thumbPos > lastPos) {
    thumbPos = lastPos;
  }
}

// ---- geometry -------------------------------------------------------------

float SidePanelFactor(int32_t windowHeight) {
  if (windowHeight < 800) return 1.0f;
  return windowHeight < 1000 ? 0.9f : 0.85f;
}

// For example, a 1024-px window without grid and ruler leaves 815 px, 0.85 of it is 692, and the
// top is 407 - 346 + 130 = 191.
void SidePanelGeometry(int32_t windowHeight, bool gridOption, int32_t* height, int32_t* top) {
  // Single precision on purpose: 790 x 0.9f is exactly 711.
  const int32_t room = windowHeight - (gridOption ? 234 : 209);
  *height = static_cast<int32_t>(static_cast<float>(room) * SidePanelFactor(windowHeight));
  *top = room / 2 - *height / 2 + (gridOption ? 155 : 130);
}

int32_t FrameZeroBoardCount() {
  // Cutting to kBoardSlots keeps loops over this count inside the per-board status bar arrays.
  return static_cast<int32_t>(std::min<uint32_t>(g_frameTable[0].header.boardCount, kBoardSlots));
}

int32_t FrameZeroCaseCount(int32_t board) {
  const BoardRecord* record = GetBoardRecord(0, board);
  return record ? BoardCaseCount(*record) : 0;
}

// ---- the panel ------------------------------------------------------------

CBoardManager::CBoardManager() {
  previewBoard = g_boardOfFrame[g_currentFrame];
  for (auto& bar : statusBars) bar = std::make_unique<IMAGE>(kStatusBarWidth, kStatusBarHeight);
  // A 1x1 image only carries the font to measure the captions; each caption's box pads its text by
  // 20 px across and 7 down.
  IMAGE probe(1, 1);
  setfont(13, 0, "微软雅黑", &probe);
  const char* const captions[3] = {"白板", "便签", "白板预览"};
  for (int i = 0; i < 3; ++i) {
    captionW[i] = textwidth(captions[i], &probe) + 20;
    captionH[i] = textheight(captions[i], &probe) + 7;
  }
  // Layout needs the caption widths measured above, so it runs after them and before the status
  // bars are drawn.
  Layout();
  g_panelTable[BOARD_MANAGER].id = BOARD_MANAGER;
  DrawAllStatusBars();
}

void CBoardManager::UpdateRect() {
  PlacePanel(BOARD_MANAGER, x, y, width, height);
}

int32_t CBoardManager::ShownCount() const {
  switch (tab) {
    case TAB_BOARDS:
      return FrameZeroBoardCount();
    case TAB_CASES:
      return FrameZeroCaseCount(g_boardOfFrame[0]);
    default:
      return FrameZeroCaseCount(previewBoard);
  }
}

void CBoardManager::Layout() {
  const bool grid = IsOptionOn(OptionSwitch::GRID_AND_RULER);
  x = grid ? 26 : 0;
  SidePanelGeometry(g_window.height, grid, &height, &y);
  captionX[0] = x + 12;
  // Captions sit left to right, 2 px apart, starting 12 px inside the panel.
  for (int i = 1; i < 3; ++i) captionX[i] = captionX[i - 1] + captionW[i - 1] + 2;
  for (int i = 0; i < 3; ++i) tabState[i] = i == tab;
  UpdateRect();
  if (g_navigator) g_navigator->Layout();
  if (tab != TAB_BOARDS) {
    LayoutListTab();
    return;
  }
  ListScroll& s = scroll[TAB_BOARDS];
  s.x = x + width - 11;
  s.y = listTop();
  const int32_t count = FrameZeroBoardCount();
  // Board rows are 64 px tall (30 on the other tabs), and the track is 14 px shorter than the
  // list.
  s.SetUp(listHeight() - 14, listHeight() / 64, count);
  // The current board stands in the middle of the visible rows.
  for (int32_t i = 0; i < g_boardOfFrame[0] - s.visibleRows / 2; ++i) s.Scroll(-120, 0, count);
}

void CBoardManager::LayoutListTab() {
  ListScroll& s = scroll[tab];
  s.x = x + width - 11;
  s.y = listTop();
  itemCount = ShownCount();
  s.SetUp(listHeight() - 14, listHeight() / 30, itemCount);
}

void CBoardManager::OnWheel(int32_t delta, int32_t pixels) { ShownScroll().Scroll(delta, pixels, ShownCount()); }

void CBoardManager::DrawStatusBar(int board) {
  if (board < 0 || board >= kBoardSlots) return;
  StatusCounts counts;
  // Cases whose record is not loaded are left out of the counts.
  for (int32_t s = 0; s < FrameZeroCaseCount(board); ++s)
    if (const CaseRecord* record = g_caseGrid.Record(0, board, s)) counts.Add(record->status);
  boardStatusCounts[board] = counts;
  PaintStatusBar(*statusBars[board], counts, kStatusBarWidth, CurrentSkin(), kStatusBarEmpty);
}

void CBoardManager::DrawAllStatusBars() {
  for (int b = 0; b < FrameZeroBoardCount(); ++b) DrawStatusBar(b);
}

void DrawBoardManagerStatusBar(int32_t frame, int32_t board) {
  if (g_boardManager && frame == 0) g_boardManager->DrawStatusBar(board);
}

void LayoutBoardManagerCasesTab() {
  // Other tabs do not list these cases, so their layout is left as it is.
  if (g_boardManager && g_boardManager->tab == TAB_CASES) g_boardManager->Layout();
}
