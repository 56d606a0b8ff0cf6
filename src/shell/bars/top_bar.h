// The top bar: the 65-pixel strip across the top of the borderless main
// window, standing in for its title bar (caption, window buttons, menu
// button, collaboration indicator, the three tabs over the tool bar).
//
// Sections: top_bar.cpp (layout, images, drawing), top_bar_mouse.cpp
// (hover, press and click handling of the buttons and tabs).
#pragma once

#include <cstdint>

#include "board/state/input_state.h"
#include "platform/image.h"

enum TopBarTab : int32_t { OPTIONS_TAB = 0, START_TAB = 1, MANAGE_TAB = 2 };

// -1 once the close button was pressed; the frame in which the left button
// is then released ends the frame loop.
extern int32_t g_closeRequested;

class CTopBar {
 public:
  struct Point {
    int32_t x, y;
  };
  struct TabRect {
    int32_t x, y, w, h;
  };

  CTopBar();
  ~CTopBar();
  CTopBar(const CTopBar&) = delete;
  CTopBar& operator=(const CTopBar&) = delete;

  // Places the elements for the window width and makes a new background,
  // width x 65, in the skin's colour.
  void Layout(int width);
  // Frees and reloads the button images of the current skin and renders the
  // nine tab captions.
  void LoadImages();
  // Draws into the current target.
  void Draw(const InputState& input);
  // Hover, press (held 1) and click (input.leftReleased 1) handling.
  int OnMouse(InputState& input, int held, int x, int y);
  // The close button's hit area strictly contains the point.
  bool CloseButtonContains(int x, int y) const;
  // Tab t's rectangle strictly contains the point.
  bool TabContains(int t, int x, int y) const;
  // Only a tab or button under the point keeps its hover or pressed look.
  // OnMouse runs only while the top bar owns the pointer, so a pointer that
  // leaves straight from one (out of the window, or while a box takes the
  // pointer) would otherwise leave it lit. The close request stays.
  void DropLooksAwayFrom(int x, int y);

  // Button positions (layout table of the top bar).
  Point collabIndicator{}, lockButton{}, minimiseButton{}, sizeButton{}, maximiseButton{},
      closeButton{}, menuButton{};
  TabRect tabs[3]{};

  PIMAGE lockImages[3]{}, minimiseImages[3]{}, sizeImages[3]{}, maximiseImages[6]{},
      closeImages[3]{}, collabImages[2]{}, menuImages[3]{};
  PIMAGE background = nullptr;
  PIMAGE tabImages[3][3]{};
  PIMAGE tabLineHover = nullptr;
  PIMAGE tabLineCurrent = nullptr;

  int32_t currentTab = START_TAB;
  int32_t collabState = 0;   // 1 on
  int32_t skin = 0;          // copy of the skin byte; drawing reads the header's
  int32_t maximised = 0;     // 1 while the window fills the work area
  int32_t tabHover[3]{};
  // 0 normal, 1 hovered, 2 pressed; the maximise button 3..5 while maximised.
  int32_t lockState = 0, minimiseState = 0, sizeState = 0, maximiseState = 0, closeState = 0,
          menuState = 0;
  int32_t savedX = 0, savedY = 0;  // window position before it was maximised

 private:
  void FreeImages();
};

extern CTopBar* g_topBar;

// The top bar's background colour of a skin (the input box draws with it).
color_t TopBarColour(int skin);

// The program's top bar, when there is one.
void LoadTopBarImages();
void DrawTopBar(const InputState& input);
int TopBarOnMouse(InputState& input, int held, int x, int y);
// A double click on the top bar: a click at the maximise button.
void TopBarDoubleClick();
// The left button went up over the close button (the frame loop ends only
// then, never for a release elsewhere after a press on it).
bool CloseReleasedOverButton(int x, int y);
