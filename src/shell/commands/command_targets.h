// What the command set, its popup menu and boxes, the bars, the labels and
// the test mode reach of the panels and services built on their own (board
// manager, right bar, search, timeline, explorer, bars and labels,
// collaboration, assistant, association walk). Every target may be missing
// (before the main view made it, after it freed it): then a call does
// nothing and a query answers "nothing there" / "not shown" / "not
// running". Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/cases/value_sync.h"
#include "board/panels/right_bar.h"
#include "board/panels/timeline_panel.h"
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

// ---- board manager ----
int32_t ShownBoardManagerTab();             // -1 hidden, 0 boards, 1 cases, 2 preview
bool BoardManagerBoardAt(ListHit* hit);     // tab 0: hit->row = board slot
bool BoardManagerCaseAt(ListHit* hit);      // tabs 1, 2
int32_t BoardManagerPreviewedBoard();       // -1 without a manager
void PreviewBoard(int32_t board);           // previewed := board, tab 2, list laid out
void BoardManagerLayoutListTab();
// The boards' status bars follow their slots, and the shown tab its row count.
void RedrawBoardList();
void BoardManagerDrawStatusBar(int32_t board);
void BoardManagerLayout();
// The board manager panel's position and width; false while it has none.
bool BoardManagerPlace(int32_t* x, int32_t* y, int32_t* width);

// ---- right bar ----
bool GetRightBarSelection(RightBarSelection* out);  // false while hidden
int32_t RightBarRowTop(int32_t list, int32_t index);  // list 0 problem, 1 element, 2 sentry, 3 watch
// A link line leaves a row of the bar (lists 1 to 3) at its left edge.
bool RightBarListAnchor(int32_t list, int32_t index, int32_t* x, int32_t* y);
void RightBarLayout();
void RightBarLayoutList();
// The problem or sentry table changed under the right bar (deleted,
// created): counts and selection follow. selectionAffected: the deleted
// index was not after the shown one.
void RightBarProblemsChanged(bool selectionAffected);
void RightBarSentriesChanged(bool selectionAffected);
void DrawSentryClock(int32_t sentry);
// Selected problem := problem, then the element status bars are rebuilt
// (the bar keeps no selected element of its own to clear).
void SelectRightBarProblem(int32_t problem);
// g_problemStatusCounts[p] into counts, g_problemCaseTotals[p] returned.
int32_t ProblemStatusCounts(int problem, int32_t counts[4]);

// ---- problem labels ----
// Floating: shown and rendered, opened first when it has no label yet.
void ShowFloatingProblemLabel(int32_t problem);
// A new problem's label, shown when its record floats.
void OpenNewProblemLabel(int32_t problem);
// Re-measured, clamped and rendered after a rename.
void ProblemLabelRenamed(int32_t problem);

// ---- search, timeline ----
bool SearchHitAt(ListHit* hit);
bool TimelineEntryAt(ListHit* hit);


// ---- relation explorer (command_targets_explorer.cpp) ----
bool ExplorerSelectedCase(NodeRef* node);
bool ExplorerSlideRunning();          // open and its slide speed above 1
bool ExplorerSlideInRunning();        // its slide-in position above 1
void SetExplorerSlideIn(int32_t position, int32_t step);
void RebuildExplorerSituation();      // only while open

// ---- link drag ----
void StartLinkDrag(const LinkDragStart& start);
// The card's own anchor, given when its menu was built; a drag from the
// card starts there.
void SetMenuLinkAnchor(int32_t x, int32_t y);

// ---- association walk and value sync (cards); what the copy changed
// (nothing when it copied nothing) ----
ValueSyncChanges WalkAndSyncLinked(const NodeRef& node);
ValueSyncChanges CollectAndSyncBoard(const NodeRef& node);

// ---- bars ----
bool ActionBarCase(NodeRef* node, int32_t* region);
bool ToolBarButtonCorner(int32_t button, int32_t* x, int32_t* y);  // left, bottom
bool TopBarMenuButtonCorner(int32_t* x, int32_t* y);               // left, top
bool OverCollabButton(int32_t x, int32_t y);
void SetCollabIndicator(int32_t on);
void SetTopBarMaximised(int32_t on);
void SetTopBarSkinField(int32_t skin);
PCIMAGE UpdateBadge();
// CNavigator's click handler with (0, 0, 0): the navigator is redrawn.
void RefreshNavigator();

// ---- assistant ----
int32_t ConversationAt(int32_t x, int32_t y);  // -1 none
void NewAssistantSession(int32_t kind, const char* title, const NodeRef& node);
// The assistant has a current conversation (its report and ask panels
// open with it).
bool AssistantHasConversation();

// The board manager's and the right bar's own buttons run the command their
// menu row would: the board preview and the assistant's button of the
// hovered board, the assessment and the assistant's button of a problem.
void PreviewBoardFromManager(int32_t board);
void HandBoardToAssistant(int32_t x, int32_t y);
void AssessProblemFromRightBar(int problem);
void HandProblemToAssistant(int32_t x, int32_t y);
