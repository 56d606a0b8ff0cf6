#include "board/state/board_hooks.h"

BoardHooks g_boardHooks;

void ShowCaseActionBar(int32_t region) {
  if (g_boardHooks.showCaseActionBar) g_boardHooks.showCaseActionBar(region);
}
void RestoreFocusAfterLoad() {
  if (g_boardHooks.restoreFocus) g_boardHooks.restoreFocus();
}
void CloseExplorerIfOpen() {
  if (g_boardHooks.closeExplorer) g_boardHooks.closeExplorer();
}
void ShowUserNotice(const char* text) {
  if (g_boardHooks.showNotice) g_boardHooks.showNotice(text);
}
