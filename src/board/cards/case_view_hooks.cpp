#include "board/cards/case_view_hooks.h"

#include "board/cases/link_drag.h"
#include "board/panels/problem_picker.h"
#include "platform/hook_tables.h"

CaseViewHooks g_caseViewHooks;
[[maybe_unused]] static const bool g_caseViewHooksListed = ListHookTable("g_caseViewHooks", g_caseViewHooks);

// The link drag lives on this floor: the card asks it directly.
bool LinkDragOnCards() { return LinkDragRunning() && !ProblemPickerOpen(); }
