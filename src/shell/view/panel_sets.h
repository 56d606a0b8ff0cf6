// Panel objects that pieces of the shell add to the main view (board
// panels, bars, assistant, peer list). Each piece registers its set once at
// start-up; the main view creates, lays out, draws and frees every set, in
// the order they were registered (freed in the reverse order). Registering
// the same set again, as a second start of the main window does, changes
// nothing.
#pragma once

#include <cstdint>

struct PanelSet {
  void (*create)() = nullptr;
  void (*layout)(bool skinChanged) = nullptr;  // with whether the skin changed
  void (*free)() = nullptr;
  // Draws the open panel `id` when it is one of this set's; false otherwise.
  bool (*draw)(int32_t id) = nullptr;
};

void RegisterPanelSet(const PanelSet& set);
// Forgets every registered set, once the main view that used them is gone
// (a test's view; the next start registers its sets again).
void ClearPanelSets();

void CreatePanelSets();
void LayoutPanelSets(bool skinChanged);
void FreePanelSets();
// The open panel `id` drawn by the set that owns it; false when none does.
bool DrawPanelFromSets(int32_t id);
