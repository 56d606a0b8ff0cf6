#include "board/cards/case_view_hooks.h"

#include "board/body/body_layout.h"
#include "board/cards/marker_boxes.h"
#include "board/cases/link_drag.h"
#include "board/panels/problem_picker.h"
#include "platform/hook_tables.h"

CaseViewHooks g_caseViewHooks;
[[maybe_unused]] static const bool g_caseViewHooksListed = ListHookTable("g_caseViewHooks", g_caseViewHooks);

// The body layout, the marker boxes and the link drag live on this floor:
// the card calls them directly.
void LayoutBody(CCaseView& view, int32_t mode) { LayoutCaseBody(view, mode); }
void RenderBodyPage(CCaseView& view) { RenderCaseBodyPage(view); }
void ScrollBody(CCaseView& view, int32_t delta, int32_t pixels) { ScrollCaseBody(view, delta, pixels); }
void RebuildMarkerBoxes(CCaseView& view) { RebuildCardMarkerBoxes(view); }
bool LinkDragOnCards() { return LinkDragRunning() && !ProblemPickerOpen(); }
