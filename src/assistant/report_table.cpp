// The six-column table of a case conversation: one header row, one row per
// collected node, and the column widths measured in the table's font.
#include <cstdio>
#include <cstring>
#include <string>

#include "assistant/assistant_window.h"
#include "assistant/report_table.h"
#include "platform/gbk.h"
#include "platform/image.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/related_nodes.h"

namespace {

const char* const kHeader[kTableColumns] = {"节点", "重要性", "难度", "完成状态", "认知状态", "参与者"};

// Picks the caption whose index is value; a value out of range gives "".
const char* Pick(int value, std::initializer_list<const char*> captions) {
  if (value < 0 || value >= static_cast<int>(captions.size())) return "";
  return captions.begin()[value];
}

}  // namespace

// Persons without a record are skipped. "，" goes only between titles that were written.
std::string ListLinkedPersons(const NodeRef& node) {
  NodeRef persons[kLinkSlots];
  const int n = ReadLinkedPersons(node, persons);
  std::string out;
  for (int i = 0; i < n; ++i) {
    const CaseRecord* rec = GetCaseRecord(persons[i]);
    if (!rec) continue;
    if (!out.empty()) out += "，";
    out += FieldText(rec->title, sizeof rec->title);
  }
  return out;
}

// Example: 5.0 gives 5, 4.9 gives 3 and 2.9 gives 0.
uint8_t RowClassOf(float actual) {
  if (actual >= 5.0f) return 5;
  if (actual >= 3.0f) return 3;
  return 0;
}

void CAssistantWindow::BuildReportTable(int index) {
  AssistantSession& session = sessions_[index];
  ReportTable& table = session.table;
  table = ReportTable{};

  // A 1×1 image holds the table font only for measuring text, and is deleted once every row is
  // measured.
  PIMAGE measure = newimage(1, 1);
  setfont(-13, 0, kTableFace, measure);
  for (int j = 0; j < kTableColumns; ++j) {
    GbkCopyToField(table.cell[0][j], kCellField, kHeader[j]);
    table.columnWidth[j] = textwidth(kHeader[j], measure);
  }
  // The row count includes the header row 0, so data row i is stored at i + 1.
  table.rowCount = session.nodeCount + 1;
  table.rowHeight = textheight("节点", measure) + 20;

  for (int i = 0; i < session.nodeCount; ++i) {
    const RelatedNode& n = session.nodes[i];
    const bool person = n.NodeType() == NODE_PERSON;
    char importance[32];
    // Printed with one decimal; for example, 4.0 gives "4.0".
    std::snprintf(importance, sizeof importance, "%.1f", static_cast<double>(n.actual));
    const std::string texts[kTableColumns] = {
        std::string(FieldText(n.name, sizeof n.name)),
        importance,
        person ? "——" : Pick(n.Difficulty(), {"容易", "困难", "无法完成"}),
        person ? "——" : Pick(n.status, {"未知", "完成", "未完成", "暂停"}),
        person ? "——" : Pick(n.Cognition(), {"未知", "了解", "存在疑问"}),
        ListLinkedPersons(n.node),
    };
    char (&row)[kTableColumns][kCellField] = table.cell[i + 1];
    for (int j = 0; j < kTableColumns; ++j) {
      GbkCopyToField(row[j], kCellField, texts[j]);
      // The width is measured on the cell as stored, so a cut cell is measured as it will be
      // drawn.
      const int w = textwidth(FieldText(row[j], kCellField), measure);
      if (w > table.columnWidth[j]) table.columnWidth[j] = w;
    }
    table.rowClass[i + 1] = RowClassOf(n.actual);
  }
  delimage(measure);

  for (int j = 0; j < kTableColumns; ++j) {
    // The 30 px pad leaves room for the painter's 15 px offset on each side of the text.
    table.columnWidth[j] += 30;
    table.tableWidth += table.columnWidth[j];
  }
  table.tableHeight = table.rowCount * table.rowHeight;
}
