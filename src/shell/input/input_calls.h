// The input routing of the main window: the key router, the mouse
// dispatcher, the drag router with its release step and the per-frame hover
// update. Panels are reached through g_panelInput (board/panel_input.h);
// the boxes, the popup menu and the other pieces that own input in a modal
// state are reached through g_inputCalls below, each set by its piece at
// start-up. An unset call does nothing and an unset state query answers
// "not open" / "not running".
//
// Main (UI) thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/state/input_state.h"
#include "platform/input.h"
#include "shell/input/mouse_state.h"

struct InputCalls {
  // ---- popup menu (the command set) ----
  bool (*menuShown)() = nullptr;
  bool (*menuOfTopBar)() = nullptr;          // the shown menu was opened by the top bar
  void (*menuOnKey)(int key) = nullptr;      // Esc, accelerators; closes the menu itself
  void (*menuOnMouse)(int x, int y) = nullptr;
  bool (*menuContains)(int x, int y) = nullptr;  // strictly inside the menu
  void (*openMenu)(int region, int x, int y) = nullptr;
  void (*closeMenu)() = nullptr;
  // ---- input box NEWBOX ----
  int (*newBoxType)() = nullptr;             // -1 closed
  void (*openNewBox)(int type, int a, int b) = nullptr;
  void (*newBoxOnKey)(int key) = nullptr;
  void (*newBoxOnHover)(int x, int y) = nullptr;
  void (*newBoxOnDrag)(const mouse_msg& message, int event) = nullptr;
  void (*newBoxOnRelease)(int previousMouseState, int x, int y) = nullptr;
  // ---- rename box ----
  bool (*renameBoxOpen)() = nullptr;
  void (*renameBoxOnKey)(int key) = nullptr;
  void (*renameBoxOnHover)(int x, int y) = nullptr;
  void (*renameBoxOnDrag)(int x, int y) = nullptr;   // presses its toggle when inside it
  void (*renameBoxOnRelease)() = nullptr;            // drag state 0, toggle advances
  // ---- problem picker and link drag ----
  bool (*problemPickerOpen)() = nullptr;
  void (*closeProblemPicker)() = nullptr;
  void (*problemPickerOnHover)(int x, int y) = nullptr;
  bool (*linkDragRunning)() = nullptr;
  void (*cancelLinkDrag)() = nullptr;        // kind -1, record mode -1, drop flag 0
  void (*endLinkDragWithoutDrop)() = nullptr;
  void (*dropLinkDrag)() = nullptr;
  // ---- relation explorer ----
  void (*explorerOnKey)(int key) = nullptr;
  int (*explorerOnDrag)(const mouse_msg& message, int dx, int dy, int event) = nullptr;
  void (*explorerEndDrag)() = nullptr;
  void (*explorerOnMouse)(int x, int y) = nullptr;
  // ---- the front card's body editor ----
  void (*cardEditKey)(int slot, int key) = nullptr;  // edits only on the body page
  // A double click on a note's body: an image line turns the card into a
  // photo of that image (told to the peers, saved).
  void (*cardBodyDoubleClick)(int slot, int x, int y) = nullptr;
  // ---- global shortcuts ----
  void (*arrangeCards)(int which) = nullptr;  // 0 compact, 1 spaced by 20, 2 by status
  void (*setLeftBarIcon)(int panel, int state) = nullptr;
  void (*createQuickNote)() = nullptr;       // a new empty note at the new-note point
  // ---- hover-dwell popup and cut case ----
  void (*resetDwell)() = nullptr;            // state and counter 0, under its lock
  void (*clearCutCase)() = nullptr;
  // ---- bars, labels, preview, zoom ----
  void (*topBarOnMouse)(int leftDown, int x, int y) = nullptr;
  void (*topBarDoubleClick)() = nullptr;     // maximise or restore
  void (*toolBarOnMouse)(int x, int y) = nullptr;
  void (*toolBarDropPress)() = nullptr;
  bool (*hoverProblemLabels)(int x, int y) = nullptr;  // fades; true when one holds the point
  bool (*dragProblemLabel)(int x, int y, int dx, int dy) = nullptr;
  void (*releaseProblemLabel)() = nullptr;
  void (*placeCaseActionBar)() = nullptr;
  void (*updateCasePreview)(int x, int y) = nullptr;
  void (*clearCasePreview)() = nullptr;
  void (*startZoomStep)(int delta) = nullptr;  // also tells the peers
  bool (*navigatorContains)(int x, int y) = nullptr;
  void (*markerClick)(int x, int y) = nullptr;
  void (*layoutPanelsAfterGrip)() = nullptr;  // board manager, navigator, bars, assistant panels
};
extern InputCalls g_inputCalls;

// The dispatcher's MouseState.
// Read by the long-press thread too.
extern std::atomic<MouseState> g_mouseState;

// The smallest window the grip can make (the header's minimum).
inline constexpr int kMinWindowWidth = 900;
inline constexpr int kMinWindowHeight = 600;
// Two left presses closer than this are a double click.
inline constexpr uint32_t kDoubleClickMs = 300;

// ---- key_router.cpp ----
void RouteKey(int key);
void RouteKeyToFrontPanel(int key);

// ---- mouse_dispatch.cpp ----
void DispatchMouse();
void MoveWindowByDrag(int x, int y);
// Stores the size in the header and the globals and asks for a relayout.
void ApplyWindowSize(int width, int height);
// The grip's size limited to the minimum and the usable display area.
void ClampWindowSize(int* width, int* height);

// The cards picked with Ctrl+click (only the count is shown).
struct MultiSelect {
  static constexpr int kCapacity = 10;
  int32_t count = 0;
  uint64_t keys[kCapacity] = {};
  int32_t slots[kCapacity] = {};
};
extern MultiSelect g_multiSelect;

// ---- drag_route.cpp ----
void RouteDrag(int dx, int dy);
// Release step of the pressed label or panel.
void ReleasePressedPanel(int x, int y);

// ---- hover_update.cpp ----
int UpdateHover();
void HoverPanels(int x, int y);
int IsOverOtherPanel(int x, int y);

// Points the frame loop at the router, the dispatcher and the hover update,
// and clears the dispatcher's own state (a new main view).
void InstallInputRouting();

// ---- body_editing.cpp ----
// Points the card body's keys, double click, caret placement and selection
// at the body editor.
void InstallBodyEditing();

// ---- explorer_wiring.cpp ----
// Points the router, the dispatcher, the hover step, the frame, the
// backdrop, the board switch and the assessment windows at the explorer.
void InstallExplorer();

// ---- assistant_wiring.cpp ----
// Makes the assistant window and its Ask and Report panels and hooks them
// into the routing, the drawing, the layout and the teardown.
void InstallAssistant();
