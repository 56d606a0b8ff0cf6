// The tool bar: the 65-pixel strip under the top bar. Its START tab holds
// the six panel toggles, the creation buttons with their remaining-count
// badges, the display-mode chooser, the zoom control and the node
// information of the selected card; its MANAGE tab the workspace password
// button. Hover and clicks reach it through the hover update.
//
// Sections: tool_bar.cpp (layout, images, drawing), tool_bar_mouse.cpp
// (hover, toggles, item actions).
//
// Main (UI) thread only.
#pragma once

#include <cstdint>
#include <string>

#include "board/state/input_state.h"
#include "platform/image.h"
#include "shell/bars/left_bar.h"

inline constexpr int kToolBarItemCount = 22;
inline constexpr int kToolBarHeight = 65;
// The START tab's content ends at its last separator (1304) and a margin;
// a narrower window scrolls it by the end caps.
inline constexpr int kToolBarContentRight = 1314;
inline constexpr int kToolBarCapWidth = 20;

// START-tab items by index (their stems are in the layout table).
enum ToolBarItem : int32_t {
  kItemAddBoard = 0,
  kItemAddCase = 1,
  kItemAddWho = 2,
  kItemAddObject = 3,
  kItemAddWhat = 4,
  kItemAddTask = 5,
  kItemAddProblem = 6,
  kItemAddSentry = 7,
  kItemTrim = 8,
  kItemZoomBar = 9,
  kItemPin = 10,
  kItemShow = 11,
  kItemStatus = 12,
  kItemMark = 13,
  kItemUnmark = 14,
  kItemPick = 15,
  kItemAssess = 16,
  kItemAttr = 17,
  kItemEss = 18,
  kItemTarget = 19,
  kItemCog = 20,
  kItemLink = 21,
};

class CToolBar {
 public:
  struct Point {
    int32_t x, y;
  };

  CToolBar();
  ~CToolBar();
  CToolBar(const CToolBar&) = delete;
  CToolBar& operator=(const CToolBar&) = delete;

  void Reset();
  void LayoutStart();
  void LayoutManage();
  void LoadImages();
  // The first part of LoadImages alone: a new background in the skin's colour.
  void BuildBackground();
  void Draw();
  void OnMouseStart(InputState& input, int x, int y);
  void OnMouseManage(const InputState& input, int x, int y);
  // Only a control under the point keeps its hover look (OnMouse runs only
  // while the bar owns the pointer).
  void DropLooksAwayFrom(int x, int y);

  int32_t x0 = 0, y0 = kToolBarHeight, x1 = 0, y1 = 2 * kToolBarHeight;
  int32_t width = 0, height = kToolBarHeight;
  PIMAGE background = nullptr;
  PIMAGE badgeOne = nullptr, badgeTwo = nullptr;  // CNT_00, CNT_01
  int32_t itemHover[50] = {};
  int32_t itemX[50] = {}, itemY[50] = {}, itemW[50] = {}, itemH[50] = {};
  Point toggles[kPanelToggleCount] = {};
  PIMAGE toggleImages[kPanelToggleCount][2] = {};
  PIMAGE itemImages[kToolBarItemCount][3] = {};
  PIMAGE hintImages[kToolBarItemCount] = {};
  PIMAGE capLeft = nullptr, capRight = nullptr, activeLine = nullptr, newRect = nullptr;
  Point zoomIn{}, zoomOut{}, thumb{};
  int32_t zoomInHover = 0, zoomOutHover = 0;
  PIMAGE zoomInImages[2] = {}, zoomOutImages[2] = {};
  PIMAGE passwordImages[2] = {};
  int32_t toggleAvailable[kPanelToggleCount] = {};
  int32_t itemAvailable[kToolBarItemCount] = {};
  Point separators[6] = {};
  uint8_t nodeInfo = 0;
  // How far the START content is moved left: 0, or MaxScroll() while the
  // window is too narrow for it and the right cap was clicked.
  int32_t scrollX = 0;

  // The largest useful scroll for the window width (0 when all fits).
  int32_t MaxScroll() const;
  // The START tab's end caps scroll the content when it does not fit:
  // true when the pointer lies on a cap that can scroll, and a click on it
  // scrolls.
  bool OnScrollCap(const PointerFrame& p);

  // The clickable areas: toggle t, item k, the zoom buttons.
  Rect ToggleArea(int t) const;
  Rect ItemArea(int k) const;
  Rect ZoomInArea() const;
  Rect ZoomOutArea() const;

 private:
  void DrawStart();
  void DrawScrollArrows();
  void DrawNodeInformation(int k);
  void DrawBadge(int n, int x, int y);
  void FreeImages();
};

// Slot 21 of the main view's panel objects: made by the main view's
// construction, freed by its teardown.
extern CToolBar* g_toolBar;

// Runs the layout of tab 1 (START) or 2 (MANAGE).
void LayoutToolBarForTab(int tab);
// The layout of the top bar's current tab.
void LayoutToolBarForCurrentTab();
// Rebuilds only the background (the relation explorer changes its colour).
void RedrawToolbarBackground();
void DrawToolBar();
// The current tab's hover and click handling; (-1, -1) clears the hover look.
void ToolBarOnMouse(InputState& input, int x, int y);
// The point lies strictly inside the tool bar's rectangle.
bool ToolBarContains(int x, int y);

// The thumb's x for the zoom (819, 769, 744 for zoom 1, 2, 4).
int32_t ZoomThumbX(float zoom);
// The zoom text beside the control ("100%", "50%", "25%").
std::string ZoomPercentText(float zoom);
// The remaining count a creation item's badge shows, never below 0.
int ToolBarRemainingCount(int item);
