// The right bar (PanelId RIGHT_BAR): the problems with the elements of the
// selected one, and the sentries with the watch list of the active one.
// One object, made by the main view and reached through g_rightBar.
#pragma once

#include <cstdint>
#include <memory>

#include "board/board_manager.h"
#include "board/board_manager_status_bar.h"
#include "platform/image.h"
#include "storage/capacities.h"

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

  uint8_t shown = 0;
  int32_t tab = TAB_PROBLEMS;
  int32_t selectedProblem = -1;
  int32_t activeSentry = -1;
  int32_t hoverProblem = -1, hoverElement = -1, hoverSentry = -1, hoverWatch = -1;
  int32_t problemCount = 0, sentryCount = 0;

  // Bars: one per problem and sentry slot (175 x 7), one per element (42
  // of its pixels drawn), the sentries' marker x.
  std::unique_ptr<IMAGE> problemBars[kProblemSlots];
  std::unique_ptr<IMAGE> elementBars[kProblemElements];
  std::unique_ptr<IMAGE> sentryBars[kSentrySlots];
  int32_t sentryMarkerX[kSentrySlots] = {};
  StatusCounts elementCounts[kProblemElements];

  // Geometry (screen pixels).
  int32_t x = 0, y = 0, width = 208, height = 0;
  int32_t listTop() const { return y + 69; }
  int32_t problemListHeight() const { return height - 371; }
  int32_t sentryListHeight() const { return height - 407; }
  int32_t elementPanelTop() const { return height + y - 302; }
  ListScroll problemScroll;
  ListScroll sentryScroll;
};

// Set by the main view's construction, cleared at its end.
extern CRightBar* g_rightBar;

// Set by a sentry choice and by watch edits; the frame draw applies the
// active sentry's marks to the relation explorer and clears it.
extern uint8_t g_explorerSentryMarksStale;

// Marks the cards of the shown board that lie in the active sentry's
// window or that it watches. Nothing while a board loads or without a
// computed window.
void ApplySentryHighlights(int sentry);

// Calls into pieces built above the board. Unset: nothing.
struct RightBarHooks {
  void (*renderProblemLabel)(int problem) = nullptr;        // the floating problem labels
  void (*refreshProblemAssessment)(int problem) = nullptr;  // when it shows that problem
  void (*rebuildAssessmentTimelines)() = nullptr;           // both assessment windows
};
extern RightBarHooks g_rightBarHooks;
