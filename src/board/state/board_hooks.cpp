/*
 * Owns the board hook table, lists it by name with the hook tables during static start-up, and
 * forwards each call to its hook, doing nothing while that hook is unset.
 */
#include "board/state/board_hooks.h"

#include "platform/hook_tables.h"

BoardHooks g_boardHooks;
// Runs during static initialization, so the table is listed before main runs.
[[maybe_unused]] static const bool g_boardHooksListed = ListHookTable("g_boardHooks", g_boardHooks);

void ShowCaseActionBar(int32_t region) {
  if (g_boardHooks.showCaseActionBar) g_boardHooks.showCaseActionBar(region);
}
void FocusRegionOutsideInput(int32_t region) {
  if (g_boardHooks.focusRegion) g_boardHooks.focusRegion(region);
}
void RestoreFocusAfterLoad() {
  if (g_boardHooks.restoreFocusAfterLoad) g_boardHooks.restoreFocusAfterLoad();
}
void RestoreFocusOutsideInput() {
  if (g_boardHooks.restoreFocus) g_boardHooks.restoreFocus();
}
void CloseExplorerIfOpen(InputState& input) {
  if (g_boardHooks.closeExplorer) g_boardHooks.closeExplorer(input);
}
void ShowUserNotice(const char* text) {
  if (g_boardHooks.showNotice) g_boardHooks.showNotice(text);
}
