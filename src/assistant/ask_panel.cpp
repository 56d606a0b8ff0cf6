#include "assistant/ask_panel.h"

#include "assistant/assistant_look.h"
#include "assistant/assistant_window.h"
#include "assistant/chat_client.h"
#include "assistant/report_panel.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/blit.h"
#include "platform/key_code.h"

CAskPanel* g_askPanel = nullptr;

CAskPanel::CAskPanel() : AssistantTextPanel(ASK, kRoleQuestion, kWriteQuestion) {
  int w = 0;
  MeasureCaption("询问", &w, &tabHeight);
  tabWidth = 40;
  tabHeight += 7;
  Layout();
  RebuildImages();
}

CAskPanel::~CAskPanel() {
  for (PIMAGE& img : tabs_) delimage(img);
  for (PIMAGE& img : send_) delimage(img);
}

void CAskPanel::Layout() {
  const CAssistantWindow* w = g_assistantWindow;
  const CReportPanel* r = g_reportPanel;
  Place(r ? r->top + r->height + 5 : 0, (w ? w->height : 600) - (r ? r->height : 0) - 5);
  if (background_) RebuildImages();
}

void CAskPanel::OnKey(InputState& input, KeyCode key) {
  if (key == kKeyEsc) {
    if (g_assistantWindow) g_assistantWindow->selected = -1;
    ClosePanel(ASK);
    ClosePanel(REPORT);
    // The two panels came from the assistant's list: while it is shown the
    // keys go back to it, so that the next Esc closes it. The focus each
    // panel kept from its opening leads only to the other panel, and after
    // it to the front card, which would take that Esc instead.
    if (FindOpenPanel(ASSISTANT) >= 0) {
      input.prevFocusRegion = REGION_NONE;
      input.focusRegion = ASSISTANT;
    } else {
      RestoreFocus(input);
    }
  }
  if (editor) editor->OnKey(input, key);
}

void CAskPanel::OnMouse(const PointerFrame& pointer) {
  const int x = pointer.x, y = pointer.y;
  tabHovered = x >= left + 12 && x < left + 12 + tabWidth && y >= top + 18 && y < top + 18 + tabHeight;
  const bool busy = g_llmStatus.load() >= 0;
  ButtonState send = ButtonState::kNormal;
  // A request runs until its answer is taken: a click meanwhile sends nothing.
  if (ButtonBehavior(SendButtonArea(), pointer.ClickOnlyIf(!busy), send) && g_assistantWindow)
    g_assistantWindow->sendRequest = 1;
  sendState = busy ? SendState::kDisabled : send != ButtonState::kNormal ? SendState::kHovered : SendState::kNormal;
  if (OnSendButton(x, y)) return;
  PointerToEditor(pointer);
}

void CAskPanel::OnClick(int x, int y) {
  EndEditorDrag();
  if (editor) editor->OnRelease(0, x, y);
}

int CAskPanel::OnDrag(const InputState& input, int x, int y, int dx, int dy, DragEvent event) {
  if (event == kDragEnd) {
    EndEditorDrag();
    return 1;
  }
  if (editor) editor->OnDrag(input, x, y, dx, dy, event);
  return 1;
}

void CAskPanel::OnWheel(const InputState& input, int delta) {
  if (editor) editor->OnWheel(input, delta);
}

void CAskPanel::RebuildImages() {
  RebuildBackground();
  const AssistantLook& look = CurrentAssistantLook();
  for (int s = 0; s < 3; ++s) {
    delimage(tabs_[s]);
    tabs_[s] = BuildTabImage("询问", tabWidth, tabHeight, look.tab[s]);
  }
  static const char* const kSend[3] = {"ASK_SEND_0", "ASK_SEND_1", "ASK_SEND_2"};
  for (int s = 0; s < 3; ++s) {
    delimage(send_[s]);
    send_[s] = LoadAssistantImage(kSend[s]);
  }
  if (editor) editor->RebuildImages();
}

void CAskPanel::Draw() {
  putimage(left, top, background_);
  if (editor) editor->Present();
  putimage(left + 12, top + 18, tabs_[tabHovered ? 1 : 2]);
  DrawTabMarkers(left + 12, top + 18, tabWidth, tabHovered, true);
  putimage_withalpha(nullptr, send_[static_cast<int>(sendState)], left + 510, top + height - 46);
}
