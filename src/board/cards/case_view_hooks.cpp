#include "board/cards/case_view_hooks.h"

#include "board/body/body_layout.h"

CaseViewHooks g_caseViewHooks;

// The body layout lives on this floor: the card calls it directly.
void LayoutBody(CCaseView& view, int32_t mode) { LayoutCaseBody(view, mode); }
void RenderBodyPage(CCaseView& view) { RenderCaseBodyPage(view); }
void ScrollBody(CCaseView& view, int32_t delta, int32_t pixels) { ScrollCaseBody(view, delta, pixels); }
void RebuildMarkerBoxes(CCaseView& view) {
  if (g_caseViewHooks.rebuildMarkerBoxes) g_caseViewHooks.rebuildMarkerBoxes(view);
}
bool LinkDragOnCards() { return g_caseViewHooks.linkDragOnCards && g_caseViewHooks.linkDragOnCards(); }
