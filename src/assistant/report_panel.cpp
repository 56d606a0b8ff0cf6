/*
 * Shows the selected conversation's answer or its report table, and switches between them with two
 * tabs. Layout places the panel from the window's top over 66% of its height. RebuildImages makes
 * the background, three images for each tab and the table canvas, and the destructor deletes those
 * it owns. Input goes to the editor in the answer view and scrolls the table in the table view.
 * Draw lays down the background, then the editor or the table, then the tabs.
 */
#include "assistant/report_panel.h"

#include <algorithm>

#include "assistant/assistant_look.h"
#include "assistant/assistant_window.h"
#include "assistant/report_table.h"
#include "board/panels/panel_stack.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/key_code.h"
#include "platform/text.h"

CReportPanel* g_reportPanel = nullptr;

namespace {

const char* const kTabCaptions[2] = {"报告", "表格"};

}  // namespace

// Each tab is as wide as its caption plus 20 px. Both tabs share one height, the caption height
// plus 7.
CReportPanel::CReportPanel() : AssistantTextPanel(REPORT, kRoleAnswer, kWriteAnswer) {
  for (int t = 0; t < 2; ++t) {
    int h = 0;
    MeasureCaption(kTabCaptions[t], &tabWidth[t], &h);
    tabWidth[t] += 20;
    tabHeight = h + 7;
  }
  // Layout rebuilds the images only once a background exists, so the constructor also calls
  // RebuildImages.
  Layout();
  RebuildImages();
}

CReportPanel::~CReportPanel() {
  delimage(table_);
  for (auto& states : tabs_)
    for (PIMAGE& img : states) delimage(img);
}

void CReportPanel::Layout() {
  const CAssistantWindow* w = g_assistantWindow;
  // Example: with no window the height is 600 × 0.66 = 396.
  Place(w ? w->top : 0, static_cast<int32_t>((w ? w->height : 600) * 0.66));
  if (editor) carried = editor->Text().size();  // Place made it again
  // Every layout brings the table back to its starting offset.
  tableOriginX = tableOriginY = 20;
  if (background_) RebuildImages();
}

void CReportPanel::BindSession(int index, bool keepText) {
  AssistantTextPanel::BindSession(index, keepText);
  // carried starts at the bound editor's text size, so the streamed bytes are counted from there.
  carried = editor->Text().size();
}

void CReportPanel::OnHover(const PointerFrame& pointer) {
  hoveredTab = -1;
  // A pointer over a tab returns early and never reaches the editor.
  for (int t = 0; t < 2; ++t) {
    if (!TabArea(t).Contains(pointer.x, pointer.y)) continue;
    hoveredTab = t;
    if (ClickedOn(TabArea(t), pointer)) view = static_cast<View>(t);
    return;
  }
  if (view == View::kAnswer) PointerToEditor(pointer);
}

void CReportPanel::OnClick(int x, int y) {
  EndEditorDrag();
  if (view == View::kAnswer && editor) editor->OnRelease(0, x, y);
}

int CReportPanel::OnDrag(const InputState& input, int x, int y, int dx, int dy, DragEvent event) {
  // A drag end clears both the table's and the editor's drag state, whatever the view.
  if (event == kDragEnd) {
    tableDragging = false;
    EndEditorDrag();
    return 1;
  }
  if (view == View::kTable) {
    tableDragging = true;
    // Only vertical movement counts, since dx is ignored. The origin has no bounds.
    tableOriginY += dy;
  } else if (editor) {
    editor->OnDrag(input, x, y, dx, dy, event);
  }
  return 1;
}

void CReportPanel::OnWheel(const InputState& input, int delta) {
  // Each wheel step moves the table 100 px; a positive delta moves it down.
  if (view == View::kTable) tableOriginY += delta > 0 ? 100 : -100;
  else if (editor) editor->OnWheel(input, delta);
}

void CReportPanel::OnKey(KeyCode key) {
  if (view != View::kAnswer || !editor) return;
  // Example: first 10 and page 20 give ScrollTo(-10) for Page Up. End passes the line count and
  // relies on ScrollTo's clamp.
  const int first = editor->FirstVisibleLine(), page = editor->LinesPerPage();
  if (key == kKeyPageUp) editor->ScrollTo(first - page);
  else if (key == kKeyPageDown) editor->ScrollTo(first + page);
  else if (key == kKeyHome) editor->ScrollTo(0);
  else if (key == kKeyEnd) editor->ScrollTo(static_cast<int>(editor->Lines().size()));
}

void CReportPanel::RebuildImages() {
  RebuildBackground();
  const AssistantLook& look = CurrentAssistantLook();
  for (int t = 0; t < 2; ++t)
    for (int s = 0; s < 3; ++s) {
      delimage(tabs_[t][s]);
      tabs_[t][s] = BuildTabImage(kTabCaptions[t], tabWidth[t], tabHeight, look.tab[s]);
    }
  delimage(table_);
  // The table canvas is 590 px wide and the panel height less 38, at least 1.
  table_ = newimage(590, std::max(1, height - 38));
  if (editor) editor->RebuildImages();
}

void CReportPanel::DrawTable() {
  const AssistantLook& look = CurrentAssistantLook();
  setbkcolor(look.panel, table_);
  cleardevice(table_);
  const CAssistantWindow* w = g_assistantWindow;
  const int index = w ? w->selected : -1;
  // The table is drawn only for a selected conversation in the ANSWERED state. Otherwise the
  // canvas shows just the panel colour.
  if (index >= 0 && index < g_assistantSlotCount && g_assistantSlots[index].state == AssistantState::ANSWERED) {
    const ReportTable& t = w->Session(index).table;
    setfont(-13, 0, kTableFace, table_);
    setbkmode(TRANSPARENT, table_);
    int columnX[kTableColumns + 1] = {};
    // columnX holds prefix sums of the widths. Example: widths 60 and 80 give edges at 0, 60 and
    // 140.
    for (int j = 0; j < kTableColumns; ++j) columnX[j + 1] = columnX[j] + t.columnWidth[j];
    const int x0 = tableOriginX;
    for (int row = 0; row < t.rowCount; ++row) {
      const int y = tableOriginY + row * t.rowHeight;
      // Rows 2, 4 and so on are banded; the header row 0 and the odd rows are not.
      if (row > 0 && row % 2 == 0) {
        setfillcolor(look.tableBand, table_);
        bar(x0, y, x0 + t.tableWidth, y + t.rowHeight, table_);
      }
      for (int j = 0; j < kTableColumns; ++j) {
        const uint8_t cls = t.rowClass[row];
        // Only column 1 is coloured by the row's class, 3 or 5.
        setcolor(j == 1 && cls == 3 ? look.highlight3 : j == 1 && cls == 5 ? look.highlight5 : look.tableText, table_);
        outtextxy(x0 + columnX[j] + 15, y + 10, t.cell[row][j], table_);
      }
    }
    setcolor(look.tableGrid, table_);
    for (int row = 0; row <= t.rowCount; ++row) {
      const int y = tableOriginY + row * t.rowHeight;
      line(x0, y, x0 + t.tableWidth, y, table_);
    }
    // Vertical rules fall on every column edge, the outer ones included, over the whole table
    // height.
    for (int j = 0; j <= kTableColumns; ++j)
      line(x0 + columnX[j], tableOriginY, x0 + columnX[j], tableOriginY + t.tableHeight, table_);
  }
  putimage(left + 5, top + 35, table_);
}

void CReportPanel::Draw() {
  putimage(left, top, background_);
  if (view == View::kAnswer) {
    if (editor) editor->Present();
  } else {
    DrawTable();
  }
  for (int t = 0; t < 2; ++t) {
    // The state index is 2 for the shown view, 1 for the hovered tab and 0 otherwise; it picks
    // tabs_[t][state].
    const int state = static_cast<int>(view) == t ? 2 : hoveredTab == t ? 1 : 0;
    putimage(TabX(t), top + 18, tabs_[t][state]);
    DrawTabMarkers(TabX(t), top + 18, tabWidth[t], hoveredTab == t, static_cast<int>(view) == t);
  }
}
