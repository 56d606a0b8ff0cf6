// Calls a card makes into behaviour built elsewhere: the map-marker boxes
// and the link drag; and the body layout's three entries (body_layout.h).
// Set once at start-up by their owners; an unset hook does nothing (and a
// link drag is then never under way).
#pragma once

#include <cstdint>

class CCaseView;

struct CaseViewHooks {
  // Rebuilds the card's map-marker boxes from the record.
  void (*rebuildMarkerBoxes)(CCaseView& view) = nullptr;
  // True while a link drag is under way whose drop target is a card (not
  // the problem picker).
  bool (*linkDragOnCards)() = nullptr;
  // The body editor: a click puts the caret at the point; a drag starts or
  // extends the text selection (first: the drag's first step); the release
  // finishes a selection or clears a finished one.
  void (*placeCaret)(CCaseView& view, int32_t x, int32_t y) = nullptr;
  void (*selectText)(CCaseView& view, int32_t x, int32_t y, bool first) = nullptr;
  void (*releaseSelection)(CCaseView& view) = nullptr;
  // The content slot of the link line (file, image or web link) under the
  // point in the body, or -1.
  int32_t (*linkLineAt)(CCaseView& view, int32_t x, int32_t y) = nullptr;
  // The command set: the default command of a region for a tool button's
  // kind (-1 none), and running one.
  int32_t (*defaultCommand)(int32_t region, int32_t x, int32_t y, int32_t kind) = nullptr;
  void (*executeCommand)(int32_t command) = nullptr;
  // A value changed by the card's add or subtract button: open assessments
  // holding the case recompute, and the peers are told.
  void (*valueChanged)(CCaseView& view, int32_t index) = nullptr;
};
extern CaseViewHooks g_caseViewHooks;

// Each call of CaseViewHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(CaseViewHooks) == 9 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const CaseViewHooks& t, Visit&& visit) {
  visit("rebuildMarkerBoxes", t.rebuildMarkerBoxes != nullptr);
  visit("linkDragOnCards", t.linkDragOnCards != nullptr);
  visit("placeCaret", t.placeCaret != nullptr);
  visit("selectText", t.selectText != nullptr);
  visit("releaseSelection", t.releaseSelection != nullptr);
  visit("linkLineAt", t.linkLineAt != nullptr);
  visit("defaultCommand", t.defaultCommand != nullptr);
  visit("executeCommand", t.executeCommand != nullptr);
  visit("valueChanged", t.valueChanged != nullptr);
}

void LayoutBody(CCaseView& view, int32_t mode);
void RenderBodyPage(CCaseView& view);
void ScrollBody(CCaseView& view, int32_t delta, int32_t pixels);
void RebuildMarkerBoxes(CCaseView& view);
bool LinkDragOnCards();
