// The main view: the single view of the main window. main creates it once
// after the start window has loaded a workspace and destroys it at
// shutdown; window rebuilds and relayouts resize it in place.
//
// Sections of the implementation:
//   main_view.cpp         construction, teardown, panel flags
//   main_view_layout.cpp  Resize, Relayout, RebuildLayout, skin change
//   board_pan.cpp         PanBoard
//   board_grid.cpp        DrawBoardGrid
//   rulers.cpp            BuildRulers, DrawRulers
//   backdrop.cpp          the backdrop and its blur
#pragma once

#include <atomic>
#include <cstdint>

#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/image.h"
#include "platform/input.h"
#include "shell/commands/hover_dwell.h"
#include "shell/input/mouse_state.h"
#include "shell/input/route_state.h"

class CMainView {
 public:
  // Stores the size in g_window.width, g_window.height and builds the view.
  CMainView(int width, int height);
  // Stops the long press, saves the board state into the header, unloads
  // the board, frees the panels and images.
  ~CMainView();
  CMainView(const CMainView&) = delete;
  CMainView& operator=(const CMainView&) = delete;

  // ---- layout (main_view_layout.cpp) ----
  // Full resize: layout fields, a new frame image and caches, every panel
  // laid out again, skin images reloaded when the skin changed.
  void Resize(int width, int height);
  // Light relayout: layout fields and the frame image's size only.
  void Relayout(int width, int height);
  // Every panel laid out for the width; skin-dependent images rebuilt when
  // the skin differs from g_appliedSkin.
  void RebuildLayout(int skin, int width);

  // ---- board surface ----
  // Moves the board origin by (dx, dy) within its bounds and every unpinned
  // card by the delta actually applied.
  void PanBoard(int dx, int dy);
  void BuildRulers();
  void DrawRulers();
  void PaintProblemBackdrop();
  void StretchBackdrop();

  // Board area origin: left 0, top 65.
  int32_t boardLeft = 0;
  int32_t boardTop = 65;
  // Cached images rebuilt by Resize: the whole window and a 32-pixel strip,
  // both 0xFF161418 (the locked view's background is the first).
  PIMAGE fullCache = nullptr;
  PIMAGE stripCache = nullptr;
  // The backdrop: a blurred picture of the board or of the explorer.
  PIMAGE backdrop = nullptr;
  // Rulers (owned here) and the ruler corner.
  PIMAGE rulerH = nullptr;
  PIMAGE rulerV = nullptr;
  PIMAGE rulerCorner = nullptr;
  // The resize grip per skin, loaded once.
  PIMAGE gripImages[4] = {};
  // 100 x 32 label image in the skin's panel colours.
  PIMAGE labelImage = nullptr;
  // The grip's offsets to the window corner during a grip drag.
  int32_t gripDragDx = 0, gripDragDy = 0;
  // The last mouse message (its position is input.mouseX, input.mouseY) and the last
  // left and right press positions (written by the mouse dispatcher).
  mouse_msg lastMouse{};
  int32_t leftPressX = 0, leftPressY = 0, rightPressX = 0, rightPressY = 0;
  // The mouse dispatcher's clicks, window drag and press ring, and the
  // Ctrl+click selection, kept from one frame to the next.
  DispatchState dispatch;
  MultiSelect multiSelect;
  // The label of the card link dragged now: the release point, then the
  // titles and tags the drop found.
  LinkLabel linkLabel;
  // What the mouse is doing, as the dispatcher last saw it; the long press
  // reads it from its thread.
  std::atomic<MouseState> mouseState{MouseState::IDLE};
  // The long press. Declared after mouseState, which it reads: it is
  // destroyed first, and its destructor joins the thread.
  CHoverDwell hoverDwell{mouseState};

  // The main view's input state: pointer, keyboard, focus and drag capture.
  // The frame loop and frame draw hand it to the route and the handlers.
  InputState input;

  // The board origin at the last right-button press: a right drag pans the
  // board back to it on release. The board's origin itself is the shown board's
  // (g_boardView), saved with the board.
  int32_t panPressOriginX = 0, panPressOriginY = 0;

 private:
  void DrawStatusDots();
};

// Published by main after the constructor has returned.
extern CMainView* g_mainView;

// Whether a panel is open is the open-panel stack's to say
// (PanelIsOpen, board/panels/panel_stack.h).

// The status dots (g_statusDotImages, g_accentDotImage) are declared in
// board/state/view_state.h: the card lines draw them.

// Status marks ("STATUS_NULL", "STATUS_OK", "STATUS_BAD", "STATUS_BREAK") and
// turn marks ("TURN_UP", "TURN_DOWN", "TURN_LINE") that panels draw in their
// rows; loaded once by the first layout.
extern PIMAGE g_statusImages[4];
extern PIMAGE g_turnImages[3];

// ---- skin change and resize of the published view (main_view_layout.cpp) ----
void ResizeMainView(int width, int height);
void RelayoutMainView(int width, int height);
// Switches to skin 0..3; only the frame image's background follows while a
// board loads, for the current skin or for a value above 3.
void SetSkin(int skin);
// The header's password field := text (cut to its field) and saved.
void SetWorkspacePassword(const char* text);
