// The Ask panel ("询问", PanelId 11): the question editor of the selected
// conversation and its send button, right of the assistant window below
// the Report panel.
#pragma once

#include <cstdint>
#include <memory>

#include "assistant/text_editor.h"
#include "platform/image.h"

class CAskPanel {
 public:
  enum class SendState : uint8_t { kNormal = 0, kHovered = 1, kDisabled = 2 };

  CAskPanel();
  ~CAskPanel();
  CAskPanel(const CAskPanel&) = delete;
  CAskPanel& operator=(const CAskPanel&) = delete;

  void Layout();
  void BindSession(int conversation, bool keepText);
  void OnKey(int key);
  void OnMouse(bool buttonDown, int x, int y);
  void OnClick(int x, int y);
  int OnDrag(int x, int y, int dx, int dy, int event);
  void OnWheel(int delta);
  void RebuildImages();
  void Draw();

  uint8_t open = 0;
  int32_t left = 0, top = 0, width = 600, height = 0;
  int32_t tabWidth = 40, tabHeight = 20;
  bool tabHovered = false;
  SendState sendState = SendState::kNormal;
  int32_t conversation = -1;
  std::unique_ptr<CTextEditor> editor;  // null until first bound

  bool OnSendButton(int x, int y) const;

 private:
  void MakeEditor();
  PIMAGE background_ = nullptr;
  PIMAGE tabs_[3] = {};
  PIMAGE send_[3] = {};
};

extern CAskPanel* g_askPanel;
