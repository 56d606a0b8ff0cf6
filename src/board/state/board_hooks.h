// Calls the board views make into pieces built above them (the shell and
// the relation explorer). Each is set once
// at start-up by the floor that owns its target; an unset hook does nothing.
#pragma once

#include <cstdint>

#include "storage/node_ref.h"

struct InputState;

struct BoardHooks {
  // The case action bar's strip above the card of this region (100 + slot).
  void (*showCaseActionBar)(int32_t region) = nullptr;
  // Closes the relation explorer when it is open (its backdrop, state,
  // tool bar background and contents, the held left button of `input`);
  // nothing when it is closed.
  void (*closeExplorer)(InputState& input) = nullptr;
  // Shows the user a modal notice (GBK text) above everything; main thread.
  void (*showNotice)(const char* text) = nullptr;
  // The main view's keyboard focus goes to this region (100 + slot for a
  // card), the old one kept for RestoreFocus.
  void (*focusRegion)(int32_t region) = nullptr;
  // The main view's focus after the shown board's cards changed without
  // input (a load, a peer's change): previous focus := none, then
  // RestoreFocus.
  void (*restoreFocusAfterLoad)() = nullptr;
  // The main view's focus after a panel closed without input (what an
  // assessment showed is gone, a peer deleted it): RestoreFocus.
  void (*restoreFocus)() = nullptr;
};
extern BoardHooks g_boardHooks;

// Each call of BoardHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(BoardHooks) == 6 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const BoardHooks& t, Visit&& visit) {
  visit("showCaseActionBar", t.showCaseActionBar != nullptr);
  visit("closeExplorer", t.closeExplorer != nullptr);
  visit("showNotice", t.showNotice != nullptr);
  visit("focusRegion", t.focusRegion != nullptr);
  visit("restoreFocusAfterLoad", t.restoreFocusAfterLoad != nullptr);
  visit("restoreFocus", t.restoreFocus != nullptr);
}

void ShowCaseActionBar(int32_t region);
void FocusRegionOutsideInput(int32_t region);
// A board that loaded without cards, or whose cards a deletion or a peer's
// move changed: previous focus := none, then RestoreFocus.
void RestoreFocusAfterLoad();
// A panel closed without input: RestoreFocus on the main view's state.
void RestoreFocusOutsideInput();
void CloseExplorerIfOpen(InputState& input);
void ShowUserNotice(const char* text);
