// The open-panel stack, the panel rectangles, the one hit test that turns a
// point into a RegionId, the raise-on-press rule and the keyboard focus
// with its one-step history.
//
// Main (UI) thread only; nothing here is locked.
#pragma once

#include <cstdint>

#include "board/state/drag_event.h"
#include "board/state/view_state.h"

struct InputState;

// A floating panel. Ids 3 and 13..19 are not assigned.
enum PanelId : int32_t {
  ABOUT = 1,
  UPDATE_NOTICE = 2,
  SEARCH = 4,
  BOARD_MANAGER = 5,
  TIMELINE = 6,
  RIGHT_BAR = 7,
  PEER_LIST = 8,
  ASSISTANT = 10,
  ASK = 11,
  REPORT = 12,
  CASE_ASSESSMENT = 20,
  PROBLEM_ASSESSMENT = 21,
};
inline constexpr int kPanelRecordCount = 22;  // PanelIds 0..21

// Whatever lies under a point; also the focus, the press region and the
// drag capture. 1..21 are PanelIds.
inline constexpr int32_t REGION_EMPTY_BOARD = -1;
inline constexpr int32_t REGION_TOP_BAR = -2;
inline constexpr int32_t REGION_TOOL_BAR = -5;
inline constexpr int32_t REGION_EXPLORER = -6;
inline constexpr int32_t REGION_RESIZE_GRIP = -7;
inline constexpr int32_t REGION_NONE = -9999;
inline constexpr int32_t kRegionCardBase = 100;    // + the card's slot
inline constexpr int32_t kRegionLabelBase = 1000;  // + the problem index
inline bool IsCardRegion(int32_t region) { return region >= kRegionCardBase && region < kRegionLabelBase; }

// One per PanelId. The rectangle is the panel's hit rectangle, written by
// the panel's own layout and move code; the hit test is strict. Whether the
// panel is open is not kept here: the open-panel stack alone says so
// (PanelIsOpen).
struct PanelRecord {
  int32_t id;  // the panel's own PanelId, written when the main view creates it
  int32_t x0, y0, x1, y1;
};
extern PanelRecord g_panelTable[kPanelRecordCount];

// Every panel publishes its rectangle through this one call, from its
// top-left corner and size, so that no layout gets the right or bottom
// edge wrong by hand.
inline void PlacePanel(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  PanelRecord& r = g_panelTable[id];
  r.id = id;
  r.x0 = x;
  r.y0 = y;
  r.x1 = x + width;
  r.y1 = y + height;
}

// Position 0 is the front panel; the frame is drawn from the last position
// to position 0. An id stands in it at most once.
struct OpenPanelStack {
  static constexpr int kCapacity = 100;
  int32_t count;
  int32_t ids[kCapacity];
};
extern OpenPanelStack g_openPanels;

// The focus, the RegionId under the mouse and the drag capture are in
// InputState (board/state/input_state.h).

// Values of the drag capture besides a RegionId: nothing captured, the
// window dragged by its top bar, the window resized by its grip.
inline constexpr int32_t kDragNone = -1;
inline constexpr int32_t kDragWindow = -2;
inline constexpr int32_t kDragGrip = -7;

// Height of the top bar strip (65); the main view's layout sets it.
extern int32_t g_topBarHeight;

// Top-left corner of the window's 16 x 16 resize grip; the main view's
// layout sets it to (width - 16, height - 16).
struct ResizeGripPosition {
  int32_t x, y;
};
extern ResizeGripPosition g_resizeGrip;

// What the hit test and the raise rule read of pieces that are built on
// their own: each is set by its piece; an unset one finds nothing there.
struct RegionSources {
  // The problem index of the front visible floating label that strictly
  // contains the point, or -1.
  int (*problemLabelAt)(int x, int y) = nullptr;
  // Raises that label to the front of the shown-label list (an index below
  // 100 only); true when a label was hit.
  bool (*raiseProblemLabelAt)(int x, int y) = nullptr;
  bool (*toolBarContains)(int x, int y) = nullptr;
  // The case action bar is shown and strictly contains the point.
  bool (*actionBarContains)(int x, int y) = nullptr;
};
extern RegionSources g_regionSources;

// Each call of RegionSources by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(RegionSources) == 4 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const RegionSources& t, Visit&& visit) {
  visit("problemLabelAt", t.problemLabelAt != nullptr);
  visit("raiseProblemLabelAt", t.raiseProblemLabelAt != nullptr);
  visit("toolBarContains", t.toolBarContains != nullptr);
  visit("actionBarContains", t.actionBarContains != nullptr);
}

// Position of the id in the stack, or -9999 when it is not open.
int FindOpenPanel(int32_t id);

// The one answer to "is this panel open": it stands in the stack. Panels,
// bars and icons ask this instead of keeping a flag of their own, so only
// OpenPanel and ClosePanel change it.
inline bool PanelIsOpen(int32_t id) { return FindOpenPanel(id) >= 0; }

// A panel object's "shown" as a member to read: it holds only the panel's
// id and answers from the stack, so it cannot disagree with it and nothing
// can set it.
struct PanelOpenState {
  int32_t id;
  operator bool() const { return PanelIsOpen(id); }
};

// Appends the id at the back: 0; -2 when it is open already. With the stack
// full nothing changes and the result is 0.
int OpenPanel(int32_t id);

// Removes the id: 0; -1 when the stack is empty; -2 when the id is not in it.
int ClosePanel(int32_t id);

// Moves an open id to position 0, the ids before it one back. Ids of 100
// and above and ids that are not open are ignored.
void BringPanelToFront(int32_t id);

// What "open a panel" means to the user: opened, brought to the front and
// given the focus (the old focus kept for RestoreFocus).
void OpenPanelInFront(InputState& input, int32_t id);

// The RegionId under (x, y).
int32_t HitTestRegion(int x, int y);

// The raise-on-press rule at (x, y).
void RaiseAndFocusAt(InputState& input, int x, int y);

// prevFocusRegion := focusRegion, focusRegion := region (in input); the
// old focus.
int32_t SetFocusRegion(InputState& input, int32_t region);

// After a panel or box closes: the previous focus, else the front card,
// else the front open panel, else none.
void RestoreFocus(InputState& input);

// The focus that was kept is forgotten, and RestoreFocus gives it to the
// front card (else the front panel): after a board's cards are loaded. The
// board floor, with no input state at hand, refocuses the shown view through
// RestoreFocusAfterLoad (board_hooks.h).
void RefocusFront(InputState& input);

// An empty stack, every record closed and unplaced, no focus and no drag
// capture (a new main view).
void ResetPanelStack(InputState& input);
