// What the Ask and the Report panel share: a 600-pixel-wide panel right of
// the assistant window whose one CTextEditor shows the bound
// conversation's question or answer. The editor is made again at every bind
// and layout; the text it held goes back into the conversation first.
#pragma once

#include <cstdint>
#include <memory>

#include "assistant/text_editor.h"
#include "board/panels/panel_stack.h"
#include "platform/button_behavior.h"
#include "platform/image.h"

struct InputState;

class AssistantTextPanel {
 public:
  // `role` and `writeTarget` pick the question (kRoleQuestion,
  // kWriteQuestion) or the answer (kRoleAnswer, kWriteAnswer).
  AssistantTextPanel(int32_t panelId, int32_t role, int writeTarget);
  ~AssistantTextPanel();
  AssistantTextPanel(const AssistantTextPanel&) = delete;
  AssistantTextPanel& operator=(const AssistantTextPanel&) = delete;

  // Unless keepText, the old editor's text goes back into its conversation;
  // a new editor is made over the conversation `index`.
  void BindSession(int index, bool keepText);

  const PanelOpenState open;
  int32_t left = 0, top = 0, width = 600, height = 0;
  int32_t conversation = -1;
  std::unique_ptr<CTextEditor> editor;  // null until first bound

 protected:
  // Right of the assistant window at `atTop`, `newHeight` high: an existing
  // editor writes back and is made again at the new rectangle, and the
  // panel's rectangle is published.
  void Place(int32_t atTop, int32_t newHeight);
  // The pointer handed to the editor: its caret follows the held button
  // only after a press in this panel, not a drag that began elsewhere.
  void PointerToEditor(const PointerFrame& pointer);
  // The shell's drag flags cleared, as at a release or a drag's end.
  static void EndEditorDrag();
  // The panel background for the current skin at the panel's size.
  void RebuildBackground();

  PIMAGE background_ = nullptr;

 private:
  void MakeEditor();

  const int32_t panelId_;
  const int32_t role_;
  const int writeTarget_;
};
