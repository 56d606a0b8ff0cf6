// The right bar (PanelId RIGHT_BAR): the problems with the elements of the
// selected one, and the sentries with the watch list of the active one.
// One object, made by the main view and reached through g_rightBar.
#pragma once

#include <cstdint>
#include <memory>

#include "board/panels/board_manager.h"
#include "board/panels/board_manager_status_bar.h"
#include "board/panels/panel_stack.h"
#include "board/state/drag_event.h"
#include "platform/button_behavior.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "storage/capacities.h"
#include "storage/node_ref.h"

struct InputState;

struct SentryRecord;

enum RightBarTab : int32_t { TAB_PROBLEMS = 0, TAB_SENTRIES = 1 };

class CRightBar {
 public:
  CRightBar();
  CRightBar(const CRightBar&) = delete;
  CRightBar& operator=(const CRightBar&) = delete;

  void Layout();
  void LayoutList();
  void UpdateRect();
  // Width 208 and height 344 into the header's panel geometry, saved.
  void SaveGeometry();
  // Counts and bars of the problem list, the elements and the sentries.
  void CountAllProblemStatuses();
  void BuildElementStatusBars();
  void DrawSentryBar(int sentry);
  void DrawAllSentryBars();
  void ClearHover();
  // Problem and sentry counts from their tables (after creations and
  // deletions), with the selections kept within them.
  void SyncCounts();

  // ---- drawing and input (right_bar_draw.cpp, right_bar_input.cpp) ----
  // The bar's images for the current skin and size; Draw calls it too, so
  // a skin change shows at the next frame.
  void LoadImages();
  void BuildTabImages();
  // The caption image "problem：element" of the selected problem's
  // selected (hovered) element, made again after a resize or skin change;
  // none without such an element.
  void BuildElementCaption();
  void Draw(PIMAGE target);
  // The pointer over the bar ((-1, -1) when elsewhere); a tab, a row or a
  // button acts on a click, its press and its release both on it.
  void OnMouse(const PointerFrame& pointer);
  // Event 1 a drag step by `pixels`, 3 the release. True when taken.
  bool OnDrag(InputState& input, int32_t mx, int32_t my, int32_t pixels, DragEvent event);
  void OnRelease(InputState& input);
  void OnWheel(int32_t delta, int32_t pixels);
  // Esc: hides the bar.
  void OnKey(InputState& input, KeyCode key);
  // Picks a problem row: selection, counts, the header (saved on a change).
  void SelectProblem(int problem);
  // Makes a sentry the active one: its window, the highlights, the
  // assessment timelines.
  void ActivateSentry(int sentry);
  // Flips the floating label of the selected problem.
  void ToggleFloat();
  // The case under the hovered watch row, or false.
  bool HoveredWatchCase(NodeRef* ref) const;
  ListScroll& ShownScroll() { return tab == TAB_PROBLEMS ? problemScroll : sentryScroll; }

  int32_t captionX[2] = {}, captionW[2] = {}, captionH[2] = {};
  int32_t tabState[2] = {};
  int32_t floatHover = 0, assessHover = 0, assistantHover = 0;
  uint8_t thumbHover = 0, thumbDragging = 0;
  const PanelOpenState shown{RIGHT_BAR};
  int32_t tab = TAB_PROBLEMS;
  int32_t selectedProblem = -1;
  int32_t activeSentry = -1;
  int32_t hoverProblem = -1, hoverElement = -1, hoverSentry = -1, hoverWatch = -1;
  int32_t problemCount = 0, sentryCount = 0;
  // Which side the front card's element lines reach the bar from, as the
  // card's line drawing last said: 1 from the left, 0 otherwise.
  int32_t elementLineSide = 0;

  // Bars: one per problem and sentry slot (175 x 7), one per element (42
  // of its pixels drawn), the sentries' marker x.
  std::unique_ptr<IMAGE> problemBars[kProblemSlots];
  std::unique_ptr<IMAGE> elementBars[kProblemElements];
  std::unique_ptr<IMAGE> sentryBars[kSentrySlots];
  int32_t sentryMarkerX[kSentrySlots] = {};
  StatusCounts elementCounts[kProblemElements];

  // Geometry (screen pixels).
  int32_t x = 0, y = 0, width = 208, height = 0;
  // One 64-pixel row in the sentry list (the shorter of the two lists),
  // and the highest the panel rises: the tool bar's bottom.
  static constexpr int32_t kMinHeight = 407 + 64;
  static constexpr int32_t kLowestTop = 130;
  int32_t listTop() const { return y + 69; }
  int32_t problemListHeight() const { return height - 371; }
  int32_t sentryListHeight() const { return height - 407; }
  int32_t elementPanelTop() const { return height + y - 302; }
  ListScroll problemScroll;
  ListScroll sentryScroll;

 private:
  // The steps of Draw, in its order.
  bool OutsideLimit(PCIMAGE target) const;
  void DrawBackgroundAndTabs(PIMAGE target);
  void DrawProblemList(PIMAGE target);
  void DrawElementList(PIMAGE target);
  void DrawElementMarkers(PIMAGE target);
  void DrawSentryList(PIMAGE target);
  void DrawSentryWindowDates(PIMAGE target);
  void DrawWatchList(PIMAGE target, const SentryRecord& active);
};

// Set by the main view's construction, cleared at its end.
extern CRightBar* g_rightBar;

// The element caption image (null when none was built) and the three row
// highlights (206 x 30, null before the bar's images were loaded).
const IMAGE* RightBarElementCaption();
const IMAGE* RightBarHighlight(int i);

// The bar's selected problem, -1 none (or no bar).
inline int32_t RightBarSelectedProblem() { return g_rightBar ? g_rightBar->selectedProblem : -1; }

// Set by a sentry choice and by watch edits; the frame draw applies the
// active sentry's marks to the relation explorer and clears it.
extern uint8_t g_explorerSentryMarksStale;
// Nothing for the frame draw to apply: the marks are as the explorer shows
// them.
void ForgetStaleSentryMarks();

// Marks the cards of the shown board that lie in the active sentry's
// window or that it watches. Nothing while a board loads or without a
// computed window.
void ApplySentryHighlights(int sentry);

// After the problem or sentry table changed (a peer's change): the bar's
// counts taken again from the roots, then its layout. Nothing without a bar.
void LayoutRightBarProblems();
void LayoutRightBarSentries();
// After problem i was deleted: when i <= selectedProblem, its hovered rows
// := -1 and selectedProblem and the workspace header's saved selection :=
// 0 when problems remain, else -1, and the header saved. Returns the
// selected problem afterwards (-1 none).
int32_t RightBarAfterProblemDeleted(int32_t problem);
// After sentry i was deleted: when i <= activeSentry, its hovered rows :=
// -1 and activeSentry := 0 when sentries remain, else -1.
void RightBarAfterSentryDeleted(int32_t sentry);

// Calls into pieces built above the board. Unset: nothing.
struct RightBarHooks {
  void (*renderProblemLabel)(int problem) = nullptr;        // the floating problem labels
  void (*refreshProblemAssessment)(int problem) = nullptr;  // when it shows that problem
  void (*rebuildAssessmentTimelines)() = nullptr;           // both assessment windows, and their reports
  void (*showProblemLabel)(int problem) = nullptr;          // the floating label shown / hidden
  void (*hideProblemLabel)(int problem) = nullptr;
  void (*assessProblem)(int problem) = nullptr;             // command 77 "评估(D)..." from the right bar
  void (*assistantButton)(int32_t x, int32_t y) = nullptr;  // the popup's default command, run when 112
  void (*hidden)() = nullptr;                               // the tool bar's toggle off, the panel closed
};
extern RightBarHooks g_rightBarHooks;

// Each call of RightBarHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(RightBarHooks) == 8 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const RightBarHooks& t, Visit&& visit) {
  visit("renderProblemLabel", t.renderProblemLabel != nullptr);
  visit("refreshProblemAssessment", t.refreshProblemAssessment != nullptr);
  visit("rebuildAssessmentTimelines", t.rebuildAssessmentTimelines != nullptr);
  visit("showProblemLabel", t.showProblemLabel != nullptr);
  visit("hideProblemLabel", t.hideProblemLabel != nullptr);
  visit("assessProblem", t.assessProblem != nullptr);
  visit("assistantButton", t.assistantButton != nullptr);
  visit("hidden", t.hidden != nullptr);
}
