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
};
extern CaseViewHooks g_caseViewHooks;

void LayoutBody(CCaseView& view, int32_t mode);
void RenderBodyPage(CCaseView& view);
void ScrollBody(CCaseView& view, int32_t delta, int32_t pixels);
void RebuildMarkerBoxes(CCaseView& view);
bool LinkDragOnCards();
