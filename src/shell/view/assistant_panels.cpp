#include "shell/view/assistant_panels.h"

#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/panels/panel_input.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "shell/entry/frame_draw.h"

namespace {

bool Down(int x) { return x != -1 && g_leftDown == 1; }

void ConnectPanelInput() {
  PanelInput& window = g_panelInput[ASSISTANT];
  window.onMouse = [](int x, int y) {
    if (!g_assistantWindow) return;
    g_assistantWindow->open = FindOpenPanel(ASSISTANT) >= 0 ? 1 : 0;
    g_assistantWindow->OnMouse(Down(x), x, y);
  };
  window.onDrag = [](const mouse_msg& m, int dx, int dy, int event) {
    return g_assistantWindow ? g_assistantWindow->OnDrag(m.x, m.y, dx, dy, event) : 0;
  };
  window.onRelease = [](int x, int y) {
    if (g_assistantWindow) g_assistantWindow->OnDrag(x, y, 0, 0, kDragEnd);
  };
  window.onWheel = [](int delta) {
    if (g_assistantWindow) g_assistantWindow->Scroll(delta);
  };
  window.onEscClose = [] {
    if (g_assistantWindow) g_assistantWindow->open = 0;
  };

  PanelInput& ask = g_panelInput[ASK];
  ask.onKey = [](int key) {
    if (g_askPanel) g_askPanel->OnKey(key);
  };
  ask.onMouse = [](int x, int y) {
    if (g_askPanel) g_askPanel->OnMouse(Down(x), x, y);
  };
  ask.onDrag = [](const mouse_msg& m, int dx, int dy, int event) {
    return g_askPanel ? g_askPanel->OnDrag(m.x, m.y, dx, dy, event) : 0;
  };
  ask.onRelease = [](int x, int y) {
    if (g_askPanel) g_askPanel->OnClick(x, y);
  };
  ask.onWheel = [](int delta) {
    if (g_askPanel) g_askPanel->OnWheel(delta);
  };

  PanelInput& report = g_panelInput[REPORT];
  report.onKey = [](int key) {
    if (g_reportPanel) g_reportPanel->OnKey(key);
  };
  report.onMouse = [](int x, int y) {
    if (g_reportPanel) g_reportPanel->OnHover(Down(x), x, y);
  };
  report.onDrag = [](const mouse_msg& m, int dx, int dy, int event) {
    return g_reportPanel ? g_reportPanel->OnDrag(m.x, m.y, dx, dy, event) : 0;
  };
  report.onRelease = [](int x, int y) {
    if (g_reportPanel) g_reportPanel->OnClick(x, y);
  };
  report.onWheel = [](int delta) {
    if (g_reportPanel) g_reportPanel->OnWheel(delta);
  };
  report.onEscClose = [] {
    if (g_reportPanel) g_reportPanel->open = 0;
  };
}

}  // namespace

void CreateAssistantPanels() {
  if (g_assistantWindow) return;
  ConnectPanelInput();
  g_assistantWindow = new CAssistantWindow();
  g_assistantWindow->Start();
  // A workspace closed with the assistant shown opens with it shown: its
  // record is marked from the shown flag, as every panel's is, and the left
  // bar's set-up puts it on the stack.
  g_panelTable[ASSISTANT].open = g_assistantOpen;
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

bool DrawAssistantPanel(int32_t id) {
  if (id == ASSISTANT && g_assistantWindow) g_assistantWindow->Draw();
  else if (id == REPORT && g_reportPanel) g_reportPanel->Draw();
  else if (id == ASK && g_askPanel) g_askPanel->Draw();
  else return false;
  return true;
}
