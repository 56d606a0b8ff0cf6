// The Report panel ("报告", PanelId 12): the selected conversation's answer
// in a read-only editor, and on its second tab ("表格") the case analysis
// table, above the Ask panel.
#pragma once

#include <cstdint>

#include "assistant/assistant_text_panel.h"
#include "board/state/drag_event.h"
#include "platform/button_behavior.h"
#include "platform/image.h"
#include "platform/key_code.h"

class CReportPanel : public AssistantTextPanel {
 public:
  enum class View : int32_t { kAnswer = 0, kTable = 1 };

  CReportPanel();
  ~CReportPanel();

  void Layout();
  // The answer editor also notes how much of the streamed answer it holds.
  void BindSession(int conversation, bool keepText);
  // The pointer over the panel (PointerFrame::Elsewhere() when away): a
  // click on a tab shows its view; in the answer view the editor's caret
  // follows the button held after a press in the panel.
  void OnHover(const PointerFrame& pointer);
  void OnClick(int x, int y);
  int OnDrag(const InputState& input, int x, int y, int dx, int dy, DragEvent event);
  void OnWheel(const InputState& input, int delta);
  // Page Up/Down, Home and End move the shown answer by a page or to
  // either end; other keys do nothing.
  void OnKey(KeyCode key);
  void RebuildImages();
  void Draw();
  void DrawTable();

  View view = View::kAnswer;
  int32_t hoveredTab = -1;
  int32_t tabWidth[2] = {}, tabHeight = 20;
  int32_t tableOriginX = 20, tableOriginY = 20;
  bool tableDragging = false;
  size_t carried = 0;  // bytes of the streamed answer the editor holds

  int32_t TabX(int tab) const { return left + 12 + (tab == 0 ? 0 : tabWidth[0] + 4); }
  Rect TabArea(int tab) const { return AreaFrom(TabX(tab), top + 18, tabWidth[tab], 25); }

 private:
  PIMAGE tabs_[2][3] = {};
  PIMAGE table_ = nullptr;
};

extern CReportPanel* g_reportPanel;
