// Calls a card makes into behaviour built elsewhere: the body layout and
// body page of the body editor, the map-marker boxes, and the link drag.
// Set once at start-up by their owners; an unset hook does nothing (and a
// link drag is then never under way).
#pragma once

#include <cstdint>

class CCaseView;

struct CaseViewHooks {
  // Lays the body out: mode -1 first layout (editor state from the record,
  // first undo snapshot), 1 after a form switch, 2 with thumbnails reloaded.
  void (*layoutBody)(CCaseView& view, int32_t mode) = nullptr;
  // Renders page 3 into the page image.
  void (*renderBodyPage)(CCaseView& view) = nullptr;
  // Wheel and thumb drag of the body page (photo and map cards zoom).
  void (*scrollBody)(CCaseView& view, int32_t delta, int32_t pixels) = nullptr;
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
