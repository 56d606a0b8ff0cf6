/*
 * Carries out two menu commands on the shared conversation list. One deletes a conversation, then
 * selects conversation 0 and rebinds whichever text panels are still open. The other copies the
 * Report editor's text to the clipboard.
 */
#include "assistant/assistant_commands.h"

#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/panels/panel_stack.h"

void DeleteAssistantConversation(InputState& input, int c) {
  CAssistantWindow* w = g_assistantWindow;
  // An out-of-range c does nothing, and so does any c while the list is empty.
  if (!w || c < 0 || c >= g_assistantSlotCount) return;
  if (c == w->selected && g_askPanel && g_askPanel->editor) g_askPanel->OnKey(input, kKeyEsc);
  w->DeleteSession(c);
  if (g_assistantSlotCount == 0) {
    w->selected = -1;
    return;
  }
  w->selected = 0;
  if (g_reportPanel && g_reportPanel->open) {
    OpenPanel(REPORT);
    g_reportPanel->BindSession(0, true);
  }
  if (g_askPanel && g_askPanel->open) {
    OpenPanel(ASK);
    g_askPanel->BindSession(0, true);
  }
}

void CopyReportAnswer() {
  if (g_reportPanel && g_reportPanel->editor) PutTextOnClipboard(g_reportPanel->editor->Text());
}
