/*
 * Keeps the panels' front-to-back order in g_openPanels and their rectangles in g_panelTable, and
 * turns a point into a RegionId by checking pieces in a fixed priority. RaiseAndFocusAt uses the
 * same strict rectangle test to raise and focus on a press. SetFocusRegion keeps one step of focus
 * history, which RestoreFocus uses up. Pieces built elsewhere join in through the function
 * pointers in g_regionSources, and any pointer left null finds nothing.
 */
#include "board/cards/draw_order.h"
#include "board/panels/panel_stack.h"

#include <cstring>

#include "board/cards/shown_cards.h"
#include "board/state/app_state.h"
#include "board/state/explorer_state.h"
#include "board/state/input_state.h"
#include "platform/hook_tables.h"

PanelRecord g_panelTable[kPanelRecordCount] = {};
OpenPanelStack g_openPanels = {};
int32_t g_topBarHeight = 65;
ResizeGripPosition g_resizeGrip = {};
RegionSources g_regionSources;
// Registers g_regionSources by name during static initialisation; the bool exists only to make
// that call run.
[[maybe_unused]] static const bool g_regionSourcesListed = ListHookTable("g_regionSources", g_regionSources);

namespace {

bool StrictlyInside(const PanelRecord& r, int x, int y) {
  // Edges miss: with x0 10 and x1 20, only x from 11 to 19 hits.
  return r.x0 < x && x < r.x1 && r.y0 < y && y < r.y1;
}

// The first open panel, front first, whose rectangle strictly contains the
// point; 0 when none does.
int32_t OpenPanelAt(int x, int y) {
  for (int i = 0; i < g_openPanels.count; ++i) {
    int32_t id = g_openPanels.ids[i];
    // Ids outside the table are skipped. A result of 0 means none, since no panel has id 0.
    if (id >= 0 && id < kPanelRecordCount && StrictlyInside(g_panelTable[id], x, y)) return id;
  }
  return 0;
}

}  // namespace

void ResetPanelStack(InputState& input) {
  std::memset(&g_openPanels, 0, sizeof g_openPanels);
  // After zeroing, every rectangle is 0,0,0,0, which strictly contains no point.
  std::memset(g_panelTable, 0, sizeof g_panelTable);
  input.focusRegion = REGION_NONE;
  input.prevFocusRegion = REGION_NONE;
  input.hoverRegion = REGION_EMPTY_BOARD;
  input.dragRegion = kDragNone;
}

int FindOpenPanel(int32_t id) {
  for (int i = 0; i < g_openPanels.count; ++i)
    if (g_openPanels.ids[i] == id) return i;
  // Callers test for a negative result; -9999 is the same value as REGION_NONE.
  return -9999;
}

int OpenPanel(int32_t id) {
  // Refusing a duplicate keeps each id in the stack at most once.
  if (FindOpenPanel(id) >= 0) return -2;
  if (g_openPanels.count >= OpenPanelStack::kCapacity) return 0;
  // A new id goes to the back, drawn under the others, until something raises it.
  g_openPanels.ids[g_openPanels.count++] = id;
  return 0;
}

int ClosePanel(int32_t id) {
  if (g_openPanels.count <= 0) return -1;
  int at = FindOpenPanel(id);
  if (at < 0) return -2;
  // The later ids shift forward, keeping their order, and the freed last slot is zeroed.
  for (int i = at; i + 1 < g_openPanels.count; ++i) g_openPanels.ids[i] = g_openPanels.ids[i + 1];
  g_openPanels.ids[--g_openPanels.count] = 0;
  return 0;
}

void BringPanelToFront(int32_t id) {
  // Card and label region values, which are 100 and above, pass through here harmlessly.
  if (id >= 100) return;
  // An id that is not open would push the back entry out of the stack.
  int at = FindOpenPanel(id);
  if (at <= 0) return;
  // For example, the stack [5, 7, 6] with id 6 at position 2 becomes [6, 5, 7].
  for (int i = at; i > 0; --i) g_openPanels.ids[i] = g_openPanels.ids[i - 1];
  g_openPanels.ids[0] = id;
}

void OpenPanelInFront(InputState& input, int32_t id) {
  OpenPanel(id);
  BringPanelToFront(id);
  SetFocusRegion(input, g_openPanels.count > 0 ? g_openPanels.ids[0] : id);
}

int32_t HitTestRegion(int x, int y) {
  // The order of checks is the priority: the top bar beats everything, then the grip, tool bar,
  // labels, panels, explorer and cards.
  if (y < g_topBarHeight) return REGION_TOP_BAR;
  if (g_resizeGrip.x < x && x < g_window.width && g_resizeGrip.y < y && y < g_window.height)
    return REGION_RESIZE_GRIP;
  if (g_regionSources.toolBarContains && g_regionSources.toolBarContains(x, y))
    return REGION_TOOL_BAR;
  if (g_regionSources.problemLabelAt) {
    int label = g_regionSources.problemLabelAt(x, y);
    // For example, label index 3 gives region 1003.
    if (label >= 0) return kRegionLabelBase + label;
  }
  const bool explorer = ExplorerIsOpen();
  // While the explorer is open, only the timeline's rectangle reads as the explorer; other open
  // panels keep their own ids.
  if (int32_t panel = OpenPanelAt(x, y)) return panel == TIMELINE && explorer ? REGION_EXPLORER : panel;
  if (explorer) return REGION_EXPLORER;
  int slot = ShownCardAt(x, y, /*shownStatusesOnly=*/true);
  if (slot >= 0) return kRegionCardBase + slot;
  return REGION_EMPTY_BOARD;
}

void RaiseAndFocusAt(InputState& input, int x, int y) {
  // A press on a label ends here: nothing else is raised or focused.
  if (g_regionSources.raiseProblemLabelAt && g_regionSources.raiseProblemLabelAt(x, y)) return;
  if (int32_t panel = OpenPanelAt(x, y)) {
    BringPanelToFront(panel);
    SetFocusRegion(input, panel);
    return;
  }
  if (ExplorerIsOpen() || ShownCardCount() == 0) return;
  if (g_regionSources.actionBarContains && g_regionSources.actionBarContains(x, y)) return;
  // The status filter is not consulted here: a hidden card still takes the press.
  int slot = ShownCardAt(x, y, /*shownStatusesOnly=*/false);
  if (slot < 0) return;
  FocusCaseView(slot);
  int32_t before = SetFocusRegion(input, kRegionCardBase + slot);
  // Only a real change of focus recollects the references and restarts the pulse; pressing the
  // focused card again does neither.
  if (before != kRegionCardBase + slot) {
    RecollectCardReferences(slot);
    RestartWatchPulse();
  }
}

int32_t SetFocusRegion(InputState& input, int32_t region) {
  int32_t old = input.focusRegion;
  // prev is overwritten even when region equals the current focus.
  input.prevFocusRegion = input.focusRegion;
  input.focusRegion = region;
  return old;
}

void RefocusFront(InputState& input) {
  // With prev cleared, RestoreFocus goes straight to the front card.
  input.prevFocusRegion = REGION_NONE;
  RestoreFocus(input);
}

void RestoreFocus(InputState& input) {
  // The kept focus is used once and then cleared, so a second call falls through to the front
  // card.
  if (input.prevFocusRegion != REGION_NONE) {
    input.focusRegion = input.prevFocusRegion;
    input.prevFocusRegion = REGION_NONE;
    return;
  }
  int front = FrontCardSlot();
  if (front >= 0) {
    input.focusRegion = kRegionCardBase + front;
    RecollectCardReferences(front);
    return;
  }
  input.focusRegion = g_openPanels.count > 0 ? g_openPanels.ids[0] : REGION_NONE;
}
