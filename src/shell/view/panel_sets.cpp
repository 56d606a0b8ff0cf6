/*
 * Keeps one list of PanelSet function tables and drives them in registration order: create, layout
 * and draw walk it from the front, free walks it from the back. A set is registered only when no
 * stored set has the same four pointers, and draw stops at the first set that claims the id.
 */
#include "shell/view/panel_sets.h"

#include <vector>

namespace {

// Main thread only, like the main view itself.
std::vector<PanelSet>& Sets() {
  static std::vector<PanelSet> sets;
  return sets;
}

bool SameSet(const PanelSet& a, const PanelSet& b) {
  return a.create == b.create && a.layout == b.layout && a.free == b.free && a.draw == b.draw;
}

}  // namespace

void RegisterPanelSet(const PanelSet& set) {
  for (const PanelSet& s : Sets())
    if (SameSet(s, set)) return;
  Sets().push_back(set);
}

void ClearPanelSets() { Sets().clear(); }

void CreatePanelSets() {
  for (const PanelSet& s : Sets())
    if (s.create) s.create();
}

void LayoutPanelSets(bool skinChanged) {
  for (const PanelSet& s : Sets())
    if (s.layout) s.layout(skinChanged);
}

void FreePanelSets() {
  for (auto s = Sets().rbegin(); s != Sets().rend(); ++s)
    if (s->free) s->free();
}

bool DrawPanelFromSets(int32_t id) {
  for (const PanelSet& s : Sets())
    if (s.draw && s.draw(id)) return true;
  return false;
}
