/*
 * Implements the base shared by the Ask and Report panels. Place sets the rectangle right of the
 * assistant window and remakes the editor in it, and BindSession moves the editor to another
 * conversation. The editor always sits 5 pixels in and 60 down, 591 wide and 70 shorter than the
 * panel.
 */
#include "assistant/assistant_text_panel.h"

#include "assistant/assistant_look.h"
#include "assistant/assistant_window.h"
#include "board/panels/panel_stack.h"

AssistantTextPanel::AssistantTextPanel(int32_t panelId, int32_t role, int writeTarget)
    : open{panelId}, panelId_(panelId), role_(role), writeTarget_(writeTarget) {}

AssistantTextPanel::~AssistantTextPanel() { delimage(background_); }

void AssistantTextPanel::MakeEditor() {
  editor = std::make_unique<CTextEditor>(panelId_, role_, conversation, left + 5, top + 60, 591, height - 70);
}

void AssistantTextPanel::BindSession(int index, bool keepText) {
  if (editor && !keepText) editor->WriteBack(writeTarget_);
  editor.reset();
  conversation = index;
  MakeEditor();
}

void AssistantTextPanel::Place(int32_t atTop, int32_t newHeight) {
  const CAssistantWindow* w = g_assistantWindow;
  // With no window yet, the default window left of 213 is assumed, so the panel lands at 426.
  left = (w ? w->left : 213) + 213;
  top = atTop;
  width = 600;
  height = newHeight;
  if (editor) {
    editor->WriteBack(writeTarget_);
    MakeEditor();
  }
  PlacePanel(panelId_, left, top, width, height);
}

void AssistantTextPanel::PointerToEditor(const PointerFrame& pointer) {
  const bool held = pointer.held && pointer.PressedIn(AreaFrom(left, top, width, height));
  if (editor) editor->OnMouse(held, pointer.x, pointer.y);
}

void AssistantTextPanel::EndEditorDrag() {
  g_thumbDragging = false;
  g_selectDragging = false;
}

void AssistantTextPanel::RebuildBackground() {
  delimage(background_);
  background_ = BuildPanelBackground(width, height);
}
