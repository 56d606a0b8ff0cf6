// The two assessment windows: the case assessment (a case and every case
// reachable from it) and the problem or whiteboard assessment. One class
// serves both; what differs is data (AssessmentTraits). This header offers
// their state, opening, refreshing, closing, the highlights they push to
// the timeline panel and the relation explorer, the rule every editor
// follows after a change, and the frame: drawing and input.
//
// Sections of the implementation:
//   assessment_window.cpp  construction, Open, Refresh, Close, highlights, editor rule
//   assessment_frame.cpp   Layout, ClampPosition, title bar, skin images, drawing
//   assessment_input.cpp   OnMouse, OnDrag, EndResize, OnWheel
//   report_paint.cpp       PaintReport and the chart sections
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/assessment_charts.h"
#include "analysis/assessment_report.h"
#include "board/cards/case_view.h"
#include "board/panels/panel_stack.h"
#include "board/state/drag_event.h"
#include "platform/button_behavior.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "platform/rect.h"
#include "storage/object_key.h"
#include "storage/related_nodes.h"

struct InputState;

enum AssessmentTab : int32_t {
  kTabProgress = 0,
  kTabActual = 1,
  kTabCategory = 2,
  kTabSentry = 3,
  kTabDifficulty = 4,
  kTabCognition = 5,
  kTabResources = 6,
  kTabRelations = 7,
};
inline constexpr int kAssessmentTabs = 8;
extern const char* const kAssessmentTabLabels[kAssessmentTabs];

// What differs between the two windows.
struct AssessmentTraits {
  int32_t panelId;
  ScaleRule categoryRule;
  ScaleRule dateRule;
  bool caseWindow;  // root case, status-bar entry, section (8), six icons
  const char* sentence;  // section (2)
};
extern const AssessmentTraits kCaseAssessmentTraits;
extern const AssessmentTraits kProblemAssessmentTraits;

enum class AssessmentDrag : uint8_t { kNone, kMove, kScroll };

class CAssessmentWindow {
 public:
  explicit CAssessmentWindow(const AssessmentTraits& traits);
  CAssessmentWindow(const CAssessmentWindow&) = delete;
  CAssessmentWindow& operator=(const CAssessmentWindow&) = delete;

  // ---- assessment_window.cpp ----
  // Case window: the case at root. Problem window: kind 1 problem index,
  // kind 2 board index of frame 0; any other kind only lays out and paints.
  void Open(const NodeRef& root);
  void Open(int32_t kind, int32_t index);
  // Recomputes from the kept object, found again by its key (a deletion
  // shifts later slots and problems): a gone case or problem closes the
  // window, a gone board gives the empty report. Tab, scroll, title and
  // position stay.
  void Refresh();
  // 0 when node is among the collected nodes, -1 otherwise.
  int HasNode(const NodeRef& node) const;
  // The user closes the window: the focus goes back through `input`.
  void Close(InputState& input);
  // Closed with no input at hand (what it assesses is gone, a peer deleted
  // it): the main view restores its own focus.
  void CloseOutsideInput();
  void PushKeyNodes() const;
  // The date chart again, for a changed sentry selection or sentry edit.
  void RebuildTimeline();

  // ---- assessment_frame.cpp ----
  void Layout();
  void ClampPosition(int32_t px, int32_t py);
  // Shown whole in the main window: at its wanted size where there is room
  // below the bars, smaller where there is not, and moved in where it would
  // stand out. Then laid out; a new size gets its images at the next draw.
  void FitInMainWindow();
  void BuildTitleBar();
  void LoadImages();
  void Draw();

  // ---- assessment_input.cpp ----
  // The pointer over the window (PointerFrame::Elsewhere() when away): the
  // hover, and a click pressed and released on one button or tab.
  void OnMouse(InputState& input, const PointerFrame& pointer);
  // Tab i's area on the title row.
  Rect TabArea(int i) const;
  // 1 when taken; event 3 is the release.
  int OnDrag(InputState& input, int32_t px, int32_t py, int32_t dx, int32_t dy, DragEvent event);
  void EndResize(InputState& input, int32_t px, int32_t py);
  void OnWheel(int32_t delta);
  // A key while the window is in front: Esc closes it.
  void OnKey(InputState& input, KeyCode key);

  // ---- report_paint.cpp ----
  void PaintReport();
  // The hovered bubble's tooltip and ring and the hovered name's underline,
  // in the page's viewport on the window.
  void DrawHover();

  const AssessmentTraits& traits;
  const PanelOpenState open{traits.panelId};
  uint8_t minimised = 0;
  uint8_t chartHover[4] = {};
  int32_t hoverKind = -1;
  uint8_t remark = 0;
  int32_t kind = -1;
  NodeRef root{};
  int32_t index = -1;
  ObjectKey assessedKey{};  // the root case's, the problem's or the board's own key
  std::string title;
  int32_t titleWidth = 130;
  int32_t x = 0, y = 0, width = 1050, height = 580, minWidth = 130;
  // The size the window takes where the main window has room for it: its
  // first, or the one its grip gave it last.
  int32_t wantedWidth = 1050, wantedHeight = 580;
  // The main window's size at the last fit.
  int32_t fittedToWidth = 0, fittedToHeight = 0;
  int32_t contentWidth = 990, contentHeight = 548;
  int32_t scrollX = 0, scrollY = 0;
  int32_t currentTab = 0;
  int32_t tabWidth[kAssessmentTabs] = {}, tabHeight[kAssessmentTabs] = {};
  int32_t tabX[kAssessmentTabs] = {};
  uint8_t tabHover[kAssessmentTabs] = {};
  int32_t sectionY[kAssessmentTabs] = {};
  int32_t hoveredEntry = -1;
  // Title buttons: minimise, restore, close.
  uint8_t buttonHover[3] = {};
  Rect minimiseButton{}, closeButton{};
  AssessmentDrag dragMode = AssessmentDrag::kNone;
  int32_t moveStartX = 0, moveStartY = 0;
  uint8_t resizing = 0;
  int32_t oldRight = 0, oldBottom = 0, resizeX = 0, resizeY = 0;
  // 1 while the shell's scroll-drag flag would be set by this window.
  uint8_t scrollDragging = 0;

  ImagePtr frameImage, pageImage, titleBar, statusBar, blackListPull;
  ImagePtr buttons[3][2];  // minimise, restore, close; normal, hovered
  ImagePtr tabImages[kAssessmentTabs][2];
  ImagePtr icons[6];       // STATUS_HUMAN, STATUS_HUMAN2, STATUS_TASK, STATUS_TASK2, STATUS_POINT, STATUS_ARROW

  AssessmentReport report;
  RelatedWalk walk;

 private:
  void Analyse(bool collected);
  void Collect();
  void Reset();
  // Reset, Collect, Analyse: the report again from what is stored now.
  void Recompute();
  // A new target of kind k under title text: first tab, scrolled home.
  void Retitle(const std::string& text, int32_t k);
  bool FindAssessed();
};

// What the problem window assesses besides a case: the problem (kind 1) or
// frame 0's board (kind 2) at index, its name and own key (either may be
// null). False when there is none.
bool AssessedEntry(int32_t kind, int32_t index, std::string* name, ObjectKey* key);

// Timeline weights and explorer rings: cleared, then the key nodes of w
// and of the other window when it is open (PushOtherHighlights: only the
// other's). Nothing while the timeline panel does not exist.
void PushHighlights(const CAssessmentWindow& w);
void PushOtherHighlights(const CAssessmentWindow& w);

// The workspace shows the WHITE skin (skin 3); every other skin draws STARS.
bool AssessmentWhiteSkin();

using CCaseAssessment = CAssessmentWindow;
using CProblemAssessment = CAssessmentWindow;

// Made by the main view, freed at its teardown; null before and after.
extern CAssessmentWindow* g_caseAssessment;
extern CAssessmentWindow* g_problemAssessment;
void CreateAssessmentWindows();
void FreeAssessmentWindows();

// Each window's Open: the analysis from the start, tab and scroll at 0. The
// commands reach them through the opening sequence below.
void OpenCaseAssessment(const NodeRef& root);
void OpenProblemAssessment(int32_t kind, int32_t index);
void RefreshCaseAssessment();
void RefreshProblemAssessment();
// The main window's size or skin changed: positions, skin images, pages.
void RelayoutAssessmentWindows(bool skinChanged);
void DrawCaseAssessment();
void DrawProblemAssessment();

// What every editor calls after changing a case (status, attributes, title,
// values, links, deletion): the open windows that contain it recompute,
// case window first.
void RefreshAssessmentsForChangedNode(const NodeRef& changed);
// The right bar's selected sentry changed or was edited: both date charts
// again, open or not; each open window repaints.
void RefreshAssessmentTimelines();
// The right bar changed problem `problem`: the problem window recomputes
// when it shows it.
void RefreshProblemAssessmentOf(int32_t problem);
// The case under the pointer in the open window of panel `region`
// (CASE_ASSESSMENT or PROBLEM_ASSESSMENT): its hovered node row when that
// is a case; false otherwise. A link dragged from a card ends on it.
bool AssessmentHoveredCase(int32_t region, NodeRef* out);
// The command set's opening sequence: a window already open is re-targeted
// (OpenCaseAssessment, OpenProblemAssessment); otherwise its panel is opened
// and brought to the front, focus saved and given, open := 1, then Open.
void OpenCaseAssessmentFromCommand(InputState& input, const NodeRef& root);
void OpenProblemAssessmentFromCommand(InputState& input, int32_t kind, int32_t index);
// The relation explorer asks both windows to mark their key nodes again.
void RemarkAssessments();

// What the windows draw of the main view above them: the top bar's tab
// underlines and the skin's resize grip. Set at start-up; unset or with
// the main view gone, nothing is drawn.
struct AssessmentHooks {
  PCIMAGE (*tabUnderline)(bool selected) = nullptr;
  PCIMAGE (*resizeGrip)() = nullptr;
};
extern AssessmentHooks g_assessmentHooks;

// Each call of AssessmentHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(AssessmentHooks) == 2 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const AssessmentHooks& t, Visit&& visit) {
  visit("tabUnderline", t.tabUnderline != nullptr);
  visit("resizeGrip", t.resizeGrip != nullptr);
}
