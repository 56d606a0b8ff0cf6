/*
 * Forwards each card call to its hook in g_caseViewHooks, and does nothing when that hook is
 * unset.
 */
#include "board/case_view_hooks.h"

CaseViewHooks g_caseViewHooks;

void LayoutBody(CCaseView& view, int32_t mode) {
  if (g_caseViewHooks.layoutBody) g_caseViewHooks.layoutBody(view, mode);
}
void RenderBodyPage(CCaseView& view) {
  if (g_caseViewHooks.renderBodyPage) g_caseViewHooks.renderBodyPage(view);
}
void ScrollBody(CCaseView& view, int32_t delta, int32_t pixels) {
  if (g_caseViewHooks.scrollBody) g_caseViewHooks.scrollBody(view, delta, pixels);
}
void RebuildMarkerBoxes(CCaseView& view) {
  if (g_caseViewHooks.rebuildMarkerBoxes) g_caseViewHooks.rebuildMarkerBoxes(view);
}
// An unset hook reads as false, so no link drag is ever seen as under way.
bool LinkDragOnCards() { return g_caseViewHooks.linkDragOnCards && g_caseViewHooks.linkDragOnCards(); }
