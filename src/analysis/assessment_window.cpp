/*
 * Builds, opens, recomputes and closes the case window and the problem or board window, one class
 * set apart by its traits. Opening retitles the window, records the target and its own key, and
 * recomputes the report (Reset, Collect, then Analyse in a fixed order). It then lays out, pushes
 * key-node highlights to the timeline panel and the explorer, and paints. Refresh finds the target
 * again by that key, because a deletion shifts slots and list indices; it then recomputes or
 * closes. The two global pointers are made and freed together, and the free functions route
 * editor, right-bar and command calls to them.
 */
#include "analysis/assessment_window.h"

#include <cstdio>

#include "analysis/explorer.h"
#include "analysis/related_set.h"
#include "analysis/report_layout.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/gbk.h"
#include "platform/hook_tables.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/workspace_header.h"

const char* const kAssessmentTabLabels[kAssessmentTabs] = {
    "进度", "实际重要性", "分类气泡图", "岗哨气泡图", "难度气泡图", "认知气泡图", "资源统计", "关系",
};

const AssessmentTraits kCaseAssessmentTraits = {
    CASE_ASSESSMENT, ScaleRule::kA, ScaleRule::kB, true,
    "在这段记忆中，%d 个关键节点的实际重要性在“重要”以上。",
};
const AssessmentTraits kProblemAssessmentTraits = {
    PROBLEM_ASSESSMENT, ScaleRule::kB, ScaleRule::kA, false,
    "在这个问题中，%d 个关键节点的实际重要性在“重要”以上。",
};

CAssessmentWindow* g_caseAssessment = nullptr;
CAssessmentWindow* g_problemAssessment = nullptr;
AssessmentHooks g_assessmentHooks;
// Registers the hook table by name while statics are initialised; the returned flag itself is
// never read.
[[maybe_unused]] static const bool g_assessmentHooksListed = ListHookTable("g_assessmentHooks", g_assessmentHooks);

namespace {

constexpr const char* kIconNames[6] = {"STATUS_HUMAN", "STATUS_HUMAN2", "STATUS_TASK",
                                       "STATUS_TASK2", "STATUS_POINT", "STATUS_ARROW"};

// The same stored object: kind, serial and creation time agree (the order
// word belongs to a board's key list, not to the object).
bool SameObject(const ObjectKey& a, const ObjectKey& b) {
  return a.kind == b.kind && a.serial == b.serial && ObjectTimeKey(a) == ObjectTimeKey(b);
}

ImagePtr LoadIcon(const char* name) {
  ImagePtr image(newimage());
  getimage(image.get(), "IMGS", name);
  return image;
}

CAssessmentWindow* Other(const CAssessmentWindow* w) {
  // Any pointer other than the case window, null included, maps to the case window.
  return w == g_caseAssessment ? g_problemAssessment : g_caseAssessment;
}

bool TimelineExists() { return g_timelinePanel != nullptr; }

void ClearMarks() {
  if (g_timelinePanel) g_timelinePanel->ClearHighlights();
  if (ExplorerIsOpen()) ClearExplorerPulseRings();
}

int SelectedSentry() { return g_rightBar ? g_rightBar->activeSentry : -1; }

}  // namespace

bool AssessmentWhiteSkin() { return g_workspaceHeader.skin == 3; }

CAssessmentWindow::CAssessmentWindow(const AssessmentTraits& t) : traits(t) {
  statusBar.reset(newimage(200, 20));
  for (int i = 0; i < 6; ++i) {
    // The problem window has no second person and task icons.
    if (!traits.caseWindow && (i == 1 || i == 3)) continue;
    // In the problem window icons[1] and icons[3] stay empty.
    icons[i] = LoadIcon(kIconNames[i]);
  }
  for (int i = 0; i < kAssessmentTabs; ++i) {
    // A tab is its label's measured size plus padding: 20 wider and 7 taller.
    tabWidth[i] = MeasureWidth(kAssessmentTabLabels[i], 13, "微软雅黑") + 20;
    tabHeight[i] = MeasureHeight(kAssessmentTabLabels[i], 13, "微软雅黑") + 7;
  }
  // Placed 500 left of and 310 above the main window's centre; on a 1920-wide main window, x =
  // 460.
  x = g_window.width / 2 - 500;
  y = g_window.height / 2 - 310;
  g_panelTable[traits.panelId].id = traits.panelId;
  Layout();
}

int CAssessmentWindow::HasNode(const NodeRef& node) const { return ::HasNode(report, node); }

// Hover indices and hit entries are cleared together with the nodes, so no index is left pointing
// into the old report.
void CAssessmentWindow::Reset() {
  report.hitEntries.clear();
  hoveredEntry = -1;
  report.hoveredNode = -1;
  hoverKind = -1;
  ClearNodes(report);
}

// Board nodes are collected only for index >= 0, so a gone board (index -1) leaves the report
// empty.
void CAssessmentWindow::Collect() {
  if (traits.caseWindow) CollectNodes(report, walk, root);
  else if (kind == 1) CollectProblemNodes(report, index);
  else if (index >= 0) CollectBoardNodes(report, index);
}

// Order matters: every node's actual stays 0 until ComputeActualImportance runs, and the charts,
// bubble sizes and key nodes read it. LayoutReport comes last and fills sectionY, which tab clicks
// scroll to.
void CAssessmentWindow::Analyse(bool collected) {
  if (collected) {
    ComputeActualImportance(report);
    CountStatuses(report);
    CollectPersons(report);
    CollectObjects(report);
    BuildCategoryChart(report, traits.categoryRule, contentWidth);
    // The right bar's selected sentry, or -1 when there is no right bar.
    BuildTimeline(report, traits.dateRule, contentWidth, SelectedSentry());
    BuildDifficultyChart(report, contentWidth);
    BuildCognitionChart(report, contentWidth);
    BuildResourceTable(report);
    BuildStatusBar(report, statusBar.get(), AssessmentWhiteSkin());
    LayoutReport(report, ReportShape{traits.caseWindow, traits.caseWindow, root}, sectionY);
  }
}

void CAssessmentWindow::Retitle(const std::string& text, int32_t k) {
  title = text;
  // The title's text width plus 130; EndResize also uses it as the minimum width.
  titleWidth = MeasureWidth(title.c_str(), 13, "微软雅黑") + 130;
  BuildTitleBar();
  kind = k;
  currentTab = 0;
  scrollX = scrollY = 0;
}

void CAssessmentWindow::Recompute() {
  Reset();
  Collect();
  Analyse(true);
}

void CAssessmentWindow::Open(const NodeRef& at) {
  const CaseRecord* rec = GetCaseRecord(at);
  char text[220];
  // A missing record gives an empty name; snprintf cuts the title to 219 bytes.
  std::snprintf(text, sizeof text, "评估 - %s", rec ? rec->title : "");
  Retitle(text, 0);
  root = at;
  // Without a record the previous key is kept.
  if (rec) assessedKey = rec->ownKey;
  Recompute();
  Layout();
  PushHighlights(*this);
  PaintReport();
}

void CAssessmentWindow::Open(int32_t k, int32_t i) {
  // Any other kind skips the retitle and recompute, so the previous report is laid out and painted
  // again.
  if (k == 1 || k == 2) {
    std::string name;
    AssessedEntry(k, i, &name, &assessedKey);
    Retitle((k == 1 ? "问题评估 - " : "白板评估 - ") + name, k);
    index = i;
    Recompute();
  }
  Layout();
  PushHighlights(*this);
  PaintReport();
}

// Kind 1 reads the problem list; every other kind reads frame 0's boards. The name is copied only
// within the field's size.
bool AssessedEntry(int32_t kind, int32_t index, std::string* name, ObjectKey* key) {
  const char* field = nullptr;
  size_t size = 0;
  const ObjectKey* own = nullptr;
  if (kind == 1) {
    if (const ProblemRecord* p = GetProblemRecord(index)) field = p->name, size = sizeof p->name, own = &p->ownKey;
  } else if (const BoardRecord* b = GetBoardRecord(0, index)) {
    field = b->name, size = sizeof b->name, own = &b->ownKey;
  }
  if (!own) return false;
  if (name) name->assign(FieldText(field, size));
  if (key) *key = *own;
  return true;
}

namespace {

// The slot among `slots` whose object has key, trying *index first (a
// deletion moves later objects down); keyOf(slot, &key) is false for an
// empty slot.
template <class KeyOf>
bool FindKeyedSlot(const ObjectKey& key, int slots, int32_t* index, KeyOf keyOf) {
  // s = -1 tries *index first, then every slot from 0. Example: the object sat at 5 and slot 2 was
  // deleted, so 5 no longer matches and the scan finds it at 4.
  for (int s = -1; s < slots; ++s) {
    const int at = s < 0 ? *index : s;
    ObjectKey own{};
    if (keyOf(at, &own) && SameObject(own, key)) {
      *index = at;
      return true;
    }
  }
  return false;
}

}  // namespace

bool CAssessmentWindow::FindAssessed() {
  if (traits.caseWindow) {
    const NodeRef at = root;
    int32_t slot = at.slot;
    const auto caseKey = [&at](int s, ObjectKey* key) {
      const CaseRecord* rec = GetCaseRecord(NodeRef{0, at.frame, at.board, s});
      if (rec) *key = rec->ownKey;
      return rec != nullptr;
    };
    if (!FindKeyedSlot(assessedKey, kCaseSlots, &slot, caseKey)) return false;
    // The root keeps its frame and board and takes the slot where the key was found.
    root = NodeRef{0, at.frame, at.board, slot};
    return true;
  }
  // Every kind other than 1 searches the board list.
  const int32_t listKind = kind == 1 ? 1 : 2;
  const auto entryKey = [listKind](int i, ObjectKey* key) { return AssessedEntry(listKind, i, nullptr, key); };
  if (FindKeyedSlot(assessedKey, listKind == 1 ? kProblemSlots : kBoardSlots, &index, entryKey)) return true;
  if (listKind == 1) return false;
  // The window stays open, and Collect skips the board, so the report is empty.
  index = -1;  // a gone board: the empty report
  return true;
}

void CAssessmentWindow::Refresh() {
  // A case or problem that can no longer be found closes the window without input.
  if (!FindAssessed()) {
    CloseOutsideInput();
    return;
  }
  Recompute();
  PushHighlights(*this);
  PaintReport();
}

void CAssessmentWindow::PushKeyNodes() const {
  // Each key node weights its timeline entry (looked up by frame, board and slot) and its explorer
  // ring with its actual importance.
  for (int k = 0; k < report.keyCount; ++k) {
    const RelatedNode& n = report.nodes[report.keyNodes[k]];
    const int32_t entry = g_timelinePanel
                              ? g_timelinePanel->FindEntry(n.node.frame, n.node.board, n.node.slot)
                              : -1;
    if (entry != -1 && g_timelinePanel) g_timelinePanel->SetEntryHighlight(entry, n.actual);
    if (ExplorerIsOpen()) SetExplorerPulseRing(n.actual, n.node);
  }
}

void PushHighlights(const CAssessmentWindow& w) {
  // Without a timeline panel nothing is cleared or pushed, even when the explorer is open.
  if (!TimelineExists()) return;
  ClearMarks();
  w.PushKeyNodes();
  // The other window's key nodes are pushed after this one's, so both sets of marks show together.
  if (const CAssessmentWindow* o = Other(&w); o && o->open) o->PushKeyNodes();
}

void PushOtherHighlights(const CAssessmentWindow& w) {
  if (!TimelineExists()) return;
  ClearMarks();
  if (const CAssessmentWindow* o = Other(&w); o && o->open) o->PushKeyNodes();
}

void CAssessmentWindow::Close(InputState& input) {
  // Only the other window's marks are pushed again, so this window's marks go away.
  ClosePanel(traits.panelId);
  RestoreFocus(input);
  PushOtherHighlights(*this);
}

void CAssessmentWindow::CloseOutsideInput() {
  ClosePanel(traits.panelId);
  RestoreFocusOutsideInput();
  PushOtherHighlights(*this);
}

void CAssessmentWindow::RebuildTimeline() {
  BuildTimeline(report, traits.dateRule, contentWidth, SelectedSentry());
}

void CreateAssessmentWindows() {
  // Any earlier pair is deleted first, so a second call replaces it.
  FreeAssessmentWindows();
  g_caseAssessment = new CAssessmentWindow(kCaseAssessmentTraits);
  g_problemAssessment = new CAssessmentWindow(kProblemAssessmentTraits);
}

void FreeAssessmentWindows() {
  delete g_caseAssessment;
  delete g_problemAssessment;
  // Null afterwards, so the Open and Refresh functions below do nothing.
  g_caseAssessment = g_problemAssessment = nullptr;
}

void OpenCaseAssessment(const NodeRef& root) {
  if (g_caseAssessment) g_caseAssessment->Open(root);
}
void OpenProblemAssessment(int32_t kind, int32_t index) {
  if (g_problemAssessment) g_problemAssessment->Open(kind, index);
}
void RefreshCaseAssessment() {
  if (g_caseAssessment) g_caseAssessment->Refresh();
}
void RefreshProblemAssessment() {
  if (g_problemAssessment) g_problemAssessment->Refresh();
}

void RefreshAssessmentsForChangedNode(const NodeRef& changed) {
  // HasNode returns 0 when the node was collected, so only windows that contain it recompute, the
  // case window first.
  if (g_caseAssessment && g_caseAssessment->open && g_caseAssessment->HasNode(changed) == 0) RefreshCaseAssessment();
  if (g_problemAssessment && g_problemAssessment->open && g_problemAssessment->HasNode(changed) == 0)
    RefreshProblemAssessment();
}

void RefreshAssessmentTimelines() {
  // Both date charts are rebuilt even in a closed window; only the open ones repaint.
  for (CAssessmentWindow* w : {g_caseAssessment, g_problemAssessment}) {
    if (!w) continue;
    w->RebuildTimeline();
    if (w->open) w->PaintReport();
  }
}

void RefreshProblemAssessmentOf(int32_t problem) {
  const CAssessmentWindow* w = g_problemAssessment;
  // Only when the problem window shows a problem (kind kNodeProblem) with this index.
  if (w && w->open && w->kind == kNodeProblem && w->index == problem) RefreshProblemAssessment();
}

bool AssessmentHoveredCase(int32_t region, NodeRef* out) {
  // Every region other than CASE_ASSESSMENT picks the problem window.
  const CAssessmentWindow* w = region == CASE_ASSESSMENT ? g_caseAssessment : g_problemAssessment;
  if (!w || !w->open) return false;
  const int32_t entry = w->hoveredEntry;
  // A hoveredEntry of -1, or one past a cleared list, gives false.
  if (entry < 0 || entry >= static_cast<int32_t>(w->report.hitEntries.size())) return false;
  const NodeRef& node = w->report.hitEntries[entry].node;
  if (node.kind != kNodeCase) return false;
  *out = node;
  return true;
}

namespace {

// A closed window is shown in front first, whole in the main window; an
// open one is only re-targeted by the Open that follows, where the user
// left it.
bool ShowForCommand(InputState& input, CAssessmentWindow* w) {
  if (!w) return false;
  if (!w->open) {
    OpenPanelInFront(input, w->traits.panelId);
    w->FitInMainWindow();
  }
  return true;
}

}  // namespace

void OpenCaseAssessmentFromCommand(InputState& input, const NodeRef& root) {
  if (ShowForCommand(input, g_caseAssessment)) OpenCaseAssessment(root);
}

void OpenProblemAssessmentFromCommand(InputState& input, int32_t kind, int32_t index) {
  if (ShowForCommand(input, g_problemAssessment)) OpenProblemAssessment(kind, index);
}

void RemarkAssessments() {
  // The flag is set on both windows, open or not.
  for (CAssessmentWindow* w : {g_caseAssessment, g_problemAssessment})
    if (w) w->remark = 1;
}
