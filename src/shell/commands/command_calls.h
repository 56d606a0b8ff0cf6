// Calls the command set, its popup menu and its boxes make into panels and
// services built on their own (board manager, right bar, search, timeline,
// explorer, bars and labels, collaboration, assistant, association walk).
// Each is set by its owner at start-up; an unset call does nothing and an
// unset query answers "nothing under the mouse" / "not shown" / "not
// running". Main thread only.
#pragma once

#include <cstdint>

#include "platform/image.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

// The right bar's selection as the popup menu copies it.
struct RightBarSelection {
  int32_t tab = -1;            // 0 problems, 1 sentries, -1 hidden
  int32_t problem = -1;        // selected problem row
  int32_t second = -1;         // the problem list's second index
  int32_t element = -1;        // selected element row
  int32_t sentry = -1;         // selected sentry row
  int32_t watchedCase = -1;    // selected watch-list row
  NodeRef watched{};           // the watched case of that row
  int32_t shownProblem = -1;
  int32_t shownSentry = -1;
  int32_t nextSelection = -1;  // the right bar's next selection index (element drags)
};

// What a link drag starts from (the menu context's link items).
struct LinkDragStart {
  int32_t sourceKind = 0;        // 1 card, 2 board list, 4 search, 5 timeline, 6 element,
                                 // 8 sentry, 9 watch list, 10 assessment row
  bool fromList = false;         // kinds 6 and 8: active flag and source key stay
  ObjectKey sourceKey{};
  NodeRef sourceRef{};
  int32_t sourceRow = -1;
  int32_t listKey[4] = {-1, 0, 0, 0};
  int32_t anchorX = 0, anchorY = 0;
};

// A row of a list panel under the mouse: the case it shows and where a
// link drag from it starts.
struct ListHit {
  NodeRef node{};
  int32_t row = -1;
  int32_t anchorX = 0, anchorY = 0;
  int32_t rowTop = 0;  // the row's top on the window (rename box placement)
};

struct CommandCalls {
  // ---- board manager ----
  int32_t (*boardManagerTab)() = nullptr;                // -1 hidden, 0 boards, 1 cases, 2 preview
  bool (*boardManagerBoardAt)(ListHit* hit) = nullptr;   // tab 0: hit->row = board slot
  bool (*boardManagerCaseAt)(ListHit* hit) = nullptr;    // tabs 1, 2
  int32_t (*boardManagerPreviewedBoard)() = nullptr;
  void (*boardManagerPreview)(int32_t board) = nullptr;  // previewed := board, tab 2, list laid out
  void (*boardManagerLayoutListTab)() = nullptr;
  void (*boardManagerDrawBoardList)() = nullptr;
  void (*boardManagerDrawStatusBar)(int32_t board) = nullptr;
  void (*boardManagerLayout)() = nullptr;
  // ---- right bar ----
  bool (*rightBarSelection)(RightBarSelection* out) = nullptr;  // false while hidden
  int32_t (*rightBarRowTop)(int32_t list, int32_t index) = nullptr;  // list 0 problem, 1 element, 2 sentry
  bool (*rightBarListAnchor)(int32_t list, int32_t index, int32_t* x, int32_t* y) = nullptr;
  void (*rightBarLayout)() = nullptr;
  void (*rightBarLayoutList)() = nullptr;
  // The problem or sentry table changed under the right bar (deleted,
  // created): counts and selection follow. selectionAffected: the deleted
  // index was not after the shown one.
  void (*rightBarProblemsChanged)(bool selectionAffected) = nullptr;
  void (*rightBarSentriesChanged)(bool selectionAffected) = nullptr;
  // formerRef: where the case stood; the lists' entries behind it move down.
  void (*removeCaseFromAllSentries)(const ObjectKey& key, const NodeRef& formerRef) = nullptr;
  void (*drawSentryClock)(int32_t sentry) = nullptr;
  void (*applySentryHighlights)(int32_t sentry) = nullptr;
  void (*stopWatchPulse)() = nullptr;
  // ---- problems (storage and labels) ----
  void (*removeCaseFromAllElements)(const ObjectKey& key, const NodeRef& formerRef) = nullptr;
  void (*countProblemStatuses)(int32_t problem) = nullptr;
  void (*refreshProblemsForCase)(const ObjectKey& key) = nullptr;  // and the selected one
  void (*removeProblemLabel)(int32_t problem) = nullptr;
  void (*showProblemLabel)(int32_t problem) = nullptr;   // floating: shown and rendered
  void (*hideProblemLabel)(int32_t problem) = nullptr;   // its visible byte := 0
  void (*openProblemLabel)(int32_t problem) = nullptr;   // a new problem's label
  void (*problemRenamed)(int32_t problem) = nullptr;     // label re-measured, clamped, rendered
  // ---- search, timeline ----
  bool (*searchHitAt)(ListHit* hit) = nullptr;
  bool (*timelineEntryAt)(ListHit* hit) = nullptr;
  void (*timelineBuildLinkCurves)() = nullptr;
  // ---- relation explorer ----
  bool (*explorerSelectedCase)(NodeRef* node) = nullptr;
  bool (*explorerSlideRunning)() = nullptr;
  void (*closeExplorer)() = nullptr;                 // state -1, tool bar background, Clear
  void (*openExplorerForCase)(const NodeRef& node) = nullptr;
  void (*openExplorerForProblem)(const NodeRef& key) = nullptr;
  void (*openExplorerForElement)(const NodeRef& key) = nullptr;
  void (*explorerSetSlideIn)(int32_t position, int32_t step) = nullptr;
  void (*explorerBuildSituation)() = nullptr;
  void (*explorerExportImage)(const char* path) = nullptr;
  void (*refreshBoardBackdrop)() = nullptr;
  // ---- link drag ----
  void (*startLinkDrag)(const LinkDragStart& start) = nullptr;
  void (*setLinkAnchor)(int32_t x, int32_t y) = nullptr;
  // ---- association walk and value sync (cards) ----
  int32_t (*walkAndSyncLinked)(const NodeRef& node) = nullptr;  // cases reached
  int32_t (*collectAndSyncBoard)(const NodeRef& node) = nullptr;
  // ---- bars, about, update notice ----
  void (*arrangeCards)(int32_t which) = nullptr;   // 0 compact, 1 spaced, 2 by status
  void (*toggleAbout)() = nullptr;
  void (*toggleUpdateNotice)() = nullptr;
  bool (*actionBarCase)(NodeRef* node, int32_t* region) = nullptr;
  bool (*toolBarButtonCorner)(int32_t button, int32_t* x, int32_t* y) = nullptr;  // left, bottom
  bool (*topBarMenuButtonCorner)(int32_t* x, int32_t* y) = nullptr;               // left, top
  bool (*overCollabButton)(int32_t x, int32_t y) = nullptr;
  void (*topBarOnMouse)(int32_t leftDown, int32_t x, int32_t y) = nullptr;
  void (*toolBarClearHover)() = nullptr;
  void (*setCollabIndicator)(int32_t on) = nullptr;
  void (*setTopBarMaximised)(int32_t on) = nullptr;
  void (*setTopBarSkinField)(int32_t skin) = nullptr;
  PCIMAGE (*updateBadge)() = nullptr;
  // ---- collaboration ----
  bool (*collabServerRunning)() = nullptr;
  int32_t (*startCollabServer)() = nullptr;   // 0 started; then hosting, access code, peer table
  // ---- assistant ----
  int32_t (*conversationAt)(int32_t x, int32_t y) = nullptr;  // -1 none
  void (*newSession)(int32_t kind, const char* title, const NodeRef& node) = nullptr;
  void (*deleteSession)(int32_t conversation) = nullptr;
  void (*copyReportAnswer)() = nullptr;
  void (*layoutAssistantPanels)() = nullptr;
};
extern CommandCalls g_commandCalls;

template <class R, class... P, class... A>
R AskCommandCall(R (*f)(P...), R otherwise, A&&... args) {
  return f ? f(static_cast<A&&>(args)...) : otherwise;
}
