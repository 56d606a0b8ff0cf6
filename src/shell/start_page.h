// The start page: the 1100 x 690 window shown before any workspace is open.
// From it the user creates a workspace, opens one from a file or from the
// recently used list, joins one hosted on the local network, or follows the
// help links. Choosing a workspace starts its load, shown by a progress bar.
//
// Sections: start_page.cpp (construction, images, list and scroll bar),
// start_page_input.cpp (mouse, keyboard, scrolling), start_page_click.cpp
// (the click step and the actions it starts), start_page_draw.cpp.
#pragma once

#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/input.h"
#include "shell/nick_prompt.h"
#include "shell/start_images.h"

class StartPage {
 public:
  // ---- geometry (window pixels) ----
  static constexpr int kWidth = 1100, kHeight = 690;
  static constexpr int kMinX = 1009, kMinY = 1, kCloseX = 1054, kCloseY = 1;
  static constexpr int kCaptionButtonW = 45, kCaptionButtonH = 29;
  static constexpr int kNewX = 470, kNewY = 90, kOpenX = 680, kOpenY = 90;
  static constexpr int kActionW = 180, kActionH = 32;
  static constexpr int kRecentTabX = 41, kRecentTabY = 175, kRecentTabW = 200;
  static constexpr int kLanTabX = 265, kLanTabY = 175, kLanTabW = 60, kTabH = 30;
  static constexpr int kListX = 40, kListY = 230, kListW = 320, kListH = 430;
  static constexpr int kRowH = 50, kVisibleRows = 8;
  static constexpr int kTrackX = 397, kTrackY = 200, kTrackW = 10, kTrackH = 430;
  static constexpr int kDragStripRight = 1009, kDragStripBottom = 90;
  static constexpr int kHelpItemCount = 10, kReferenceItemCount = 6, kItemH = 30;

  struct LinkItem {
    const char* text;  // GBK; empty for an unused place
    int x, y;
    int width;         // measured in "微软雅黑" 16
    int article;       // help items: the article number
  };

  // The page at window position (x, y); loads its images.
  StartPage(int windowX, int windowY);
  StartPage(const StartPage&) = delete;
  StartPage& operator=(const StartPage&) = delete;

  // Frees and reloads every image, rebuilds list and scroll bar.
  void LoadStartImages();
  void FreeStartImages();
  // The thumb from rowCount; the track and thumb images.
  void BuildScrollBar();
  // The list image and the row highlight.
  void BuildListImages();

  // ---- per frame ----
  // One frame of the page: the LAN list follows the discovered count, then
  // mouse, keyboard and the click step; then the page is drawn into target.
  void Frame(PIMAGE target);
  void PollStartMouse();
  void PollStartKeyboard();
  void HandleStartClick(bool held, int x, int y);
  void DrawStartPage(PIMAGE target);

  // Wheel (delta +-120, one row whatever its size) and thumb drag (delta
  // -9999, pixels = the drag's vertical movement so far).
  void ScrollRecentList(int delta, int pixels);

  // Opens recent entry index: workspace path, entry to the front, caption,
  // hosted name, load.
  void OpenRecentEntry(int index);

  // ---- state, read by the start window and by tests ----
  int windowX = 0, windowY = 0;
  // 0 normal, 1 hovered, 2 pressed.
  int minimizeState = 0, closeState = 0;
  int newState = 0, openState = 0;
  int helpHover[kHelpItemCount] = {};
  int referenceHover[kReferenceItemCount] = {};
  int tab = 0;  // 0 recent, 1 LAN
  int recentTabHover = 0, lanTabHover = 0;

  int rowCount = 0;
  int firstRow = 0;
  int hoveredRow = -1;

  int thumbLength = kTrackH;
  int stepPixels = kTrackH;
  int thumbPos = 0;
  bool thumbDragging = false;
  bool thumbHover = false;
  int thumbStartPos = 0, thumbStartRow = 0, thumbAccumulated = 0;

  mouse_msg lastMessage{};
  bool leftHeld = false;
  int lastX = 0, lastY = 0;
  bool leftClicked = false, rightClicked = false;
  // 0 left down, 1 left up, 2/3 right down/up, 4 thumb drag, 50 window drag.
  int mouseState = 1;
  bool windowDragging = false;
  int pressX = 0, pressY = 0;  // where the left button went down
  int dragMoves = 0;
  int dragAppliedX = -1, dragAppliedY = -1;
  bool noKeyMessage = true;

  // Set by the close button; the start window then ends the run.
  bool closeRequested = false;

  LinkItem helpItems[kHelpItemCount];
  LinkItem referenceItems[kReferenceItemCount];
  std::string title;
  NickPrompt nick;
  StartImages images;

 private:
  void ChooseWorkspace(bool open);
  void ShowTab(int newTab);
  void ThumbDragStep(const mouse_msg& m);
  bool Idle() const;
  // The point is on the thumb (never while the thumb fills the track).
  bool OnThumb(int x, int y) const;
  // The page's list is the recent list: its count may have changed.
  void FollowRecentCount();
};

// Created by the first RunStartWindow and kept for the rest of the run.
extern std::unique_ptr<StartPage> g_startPage;
