#include "shell/view/assistant_panels.h"

#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/panels/panel_stack.h"
#include "board/state/view_state.h"
#include "storage/workspace_header.h"

void CreateAssistantPanels() {
  if (g_assistantWindow) return;
  g_assistantWindow = new CAssistantWindow();
  g_assistantWindow->Start();
  // A workspace closed with the assistant shown opens with it shown: the
  // left bar's set-up puts it on the stack, as every panel the header keeps.
  g_reportPanel = new CReportPanel();
  g_askPanel = new CAskPanel();
}

void FreeAssistantPanels() {
  delete g_askPanel;
  g_askPanel = nullptr;
  delete g_reportPanel;
  g_reportPanel = nullptr;
  delete g_assistantWindow;
  g_assistantWindow = nullptr;
}

void LayoutAssistantPanels(bool skinChanged) {
  if (!g_assistantWindow) return;
  g_assistantWindow->Layout();
  g_reportPanel->Layout();
  g_askPanel->Layout();
  if (skinChanged) {
    g_assistantWindow->RebuildImages();
    g_reportPanel->RebuildImages();
    g_askPanel->RebuildImages();
  }
}

void AssistantOnEscClose() {
  // Closed is closed: the workspace opens without it next time, as after
  // the tool bar's toggle.
  EditWorkspaceHeader([](WorkspaceHeader& h) { h.assistantShown = 0; });
  SaveWorkspaceHeader();
}

bool DrawAssistantPanel(int32_t id) {
  if (id == ASSISTANT && g_assistantWindow) g_assistantWindow->Draw();
  else if (id == REPORT && g_reportPanel) g_reportPanel->Draw();
  else if (id == ASK && g_askPanel) g_askPanel->Draw();
  else return false;
  return true;
}
