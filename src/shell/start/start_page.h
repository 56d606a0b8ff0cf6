// The start page: the 1100 x 690 window shown before any workspace is open.
// From it the user creates a workspace, opens one from a file or from the
// recently used list, joins one hosted on the local network, or follows the
// help links. Choosing a workspace starts its load, shown by a progress bar.
//
// Sections: start_page_layout.cpp (where everything sits), start_page.cpp
// (construction, images, list and scroll bar), start_page_input.cpp (mouse,
// keyboard, scrolling), start_page_click.cpp (the click step and the actions
// it starts), start_page_draw.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/button_behavior.h"
#include "platform/image.h"
#include "platform/input.h"
#include "shell/boxes/nick_prompt.h"
#include "shell/input/mouse_state.h"
#include "shell/start/start_images.h"
#include "shell/start/start_page_layout.h"

enum class StartTab : uint8_t { kRecent, kLan };

class StartPage {
 public:
  static constexpr int kWidth = StartPageLayout::kWidth, kHeight = StartPageLayout::kHeight;
  static constexpr int kHelpItemCount = StartPageLayout::kHelpItemCount;
  static constexpr int kReferenceItemCount = StartPageLayout::kReferenceItemCount;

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
  // mouse, keyboard and the click step, and the status line follows a
  // join's reports; then the page is drawn into target.
  void Frame(PIMAGE target);
  // The same without the drawing.
  void Step();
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
  StartPageLayout layout;
  int windowX = 0, windowY = 0;
  ButtonState minimizeState = ButtonState::kNormal, closeState = ButtonState::kNormal;
  ButtonState newState = ButtonState::kNormal, openState = ButtonState::kNormal;
  ButtonState helpStates[kHelpItemCount] = {};
  ButtonState referenceStates[kReferenceItemCount] = {};
  StartTab tab = StartTab::kRecent;
  ButtonState recentTabState = ButtonState::kNormal, lanTabState = ButtonState::kNormal;

  int rowCount = 0;
  int firstRow = 0;
  int hoveredRow = -1;

  int thumbLength = 0;
  int stepPixels = 0;
  int thumbPos = 0;
  bool thumbDragging = false;
  bool thumbHover = false;
  int thumbStartPos = 0, thumbStartRow = 0, thumbAccumulated = 0;

  mouse_msg lastMessage{};
  bool leftHeld = false;
  int lastX = 0, lastY = 0;
  bool leftClicked = false, rightClicked = false;
  MouseState mouseState = MouseState::LEFT_RELEASED;
  bool windowDragging = false;
  int pressX = 0, pressY = 0;  // where the left button went down
  int dragMoves = 0;
  int dragAppliedX = -1, dragAppliedY = -1;
  bool noKeyMessage = true;

  // Set by the close button; the start window then ends the run.
  bool closeRequested = false;

  std::string title;
  NickPrompt nick;
  StartImages images;

 private:
  void ChooseWorkspace(bool open);
  void ShowTab(StartTab newTab);
  // The click step's parts, each given the pointer it may see.
  void ListStep(const PointerFrame& pointer);
  void LinkStep(const PointerFrame& pointer);
  void ThumbDragStep(const mouse_msg& m);
  // Neither a load nor a join runs: the page takes actions.
  bool Idle() const;
  // The point is on the thumb (never while the thumb fills the track).
  bool OnThumb(int x, int y) const;
  // The page's list is the recent list: its count may have changed.
  void FollowRecentCount();
};

// Created by the first RunStartWindow and kept for the rest of the run.
extern std::unique_ptr<StartPage> g_startPage;
