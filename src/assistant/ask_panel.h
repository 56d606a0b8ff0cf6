// The Ask panel ("询问", PanelId 11): the question editor of the selected
// conversation and its send button, right of the assistant window below
// the Report panel.
#pragma once

#include <cstdint>

#include "assistant/assistant_text_panel.h"
#include "board/state/drag_event.h"
#include "platform/button_behavior.h"
#include "platform/image.h"
#include "platform/key_code.h"

class CAskPanel : public AssistantTextPanel {
 public:
  enum class SendState : uint8_t { kNormal = 0, kHovered = 1, kDisabled = 2 };

  CAskPanel();
  ~CAskPanel();

  void Layout();
  void OnKey(InputState& input, KeyCode key);
  // The pointer over the panel (PointerFrame::Elsewhere() when away): the
  // send button asks for one request per click on it; the editor's caret
  // follows the button held after a press in the panel.
  void OnMouse(const PointerFrame& pointer);
  void OnClick(int x, int y);
  int OnDrag(const InputState& input, int x, int y, int dx, int dy, DragEvent event);
  void OnWheel(const InputState& input, int delta);
  void RebuildImages();
  void Draw();

  int32_t tabWidth = 40, tabHeight = 20;
  bool tabHovered = false;
  SendState sendState = SendState::kNormal;

  bool OnSendButton(int x, int y) const { return SendButtonArea().Contains(x, y); }
  Rect SendButtonArea() const { return AreaFrom(left + 510, top + height - 46, 63, 32); }

 private:
  PIMAGE tabs_[3] = {};
  PIMAGE send_[3] = {};
};

extern CAskPanel* g_askPanel;
