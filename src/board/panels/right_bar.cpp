// The right bar's construction, layout, bars and the sentry highlights of
// the shown board.
#include "board/panels/right_bar.h"

#include <algorithm>

#include "board/cards/card_reference_lines.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar_links.h"
#include "board/state/board_load_progress.h"
#include "board/state/view_state.h"
#include "platform/hook_tables.h"
#include "platform/text.h"
#include "storage/product_config.h"
#include "storage/random.h"
#include "storage/workspace_header.h"

// The one right bar, or null; each free function below returns early while it is null.
CRightBar* g_rightBar = nullptr;
uint8_t g_explorerSentryMarksStale = 0;

void ForgetStaleSentryMarks() { g_explorerSentryMarksStale = 0; }
RightBarHooks g_rightBarHooks;
// Registers g_rightBarHooks by name during static initialisation, like the region sources.
[[maybe_unused]] static const bool g_rightBarHooksListed = ListHookTable("g_rightBarHooks", g_rightBarHooks);

namespace {

// Each count is capped at its table's slot capacity, so a larger stored count never indexes past
// the bar arrays.
int32_t ProblemTotal() { return static_cast<int32_t>(std::min<uint32_t>(g_problemTable.root.count, kProblemSlots)); }
int32_t SentryTotal() { return static_cast<int32_t>(std::min<uint32_t>(g_sentryTable.root.count, kSentrySlots)); }

// Two keys share a date when their ObjectTimeKey values give the same quotient by 1,000,000. This
// value is compared with the sentry window and with the watch keys.
int64_t DateOf(const ObjectKey& key) { return ObjectTimeKey(key) / 1000000; }

}  // namespace

CRightBar::CRightBar() {
  // A bar image is made for every slot, whatever the current counts are.
  for (auto& bar : problemBars) bar = std::make_unique<IMAGE>(kStatusBarWidth, kStatusBarHeight);
  for (auto& bar : elementBars) bar = std::make_unique<IMAGE>(kElementBarWidth, kStatusBarHeight);
  for (auto& bar : sentryBars) bar = std::make_unique<IMAGE>(kStatusBarWidth, kStatusBarHeight);
  problemCount = ProblemTotal();
  sentryCount = SentryTotal();
  const int32_t saved = g_workspaceHeader.selectedProblem;
  // The saved selection is kept only if it names an existing problem. Otherwise the selection
  // falls to 0, written back and saved, or to -1 with no problems, leaving the header untouched.
  if (saved >= 0 && saved < problemCount) {
    selectedProblem = saved;
  } else {
    selectedProblem = problemCount > 0 ? 0 : -1;
    if (problemCount > 0) {
      EditWorkspaceHeader([](WorkspaceHeader& h) { h.selectedProblem = 0; });
      SaveWorkspaceHeader();
    }
  }
  // The active sentry is not restored: it starts at the first one, or -1.
  activeSentry = sentryCount > 0 ? 0 : -1;
  x = g_window.width - width;
  // A 1 x 1 probe image only measures the captions in the tab font; each caption gets 20 pixels of
  // width and 7 of height added.
  IMAGE probe(1, 1);
  setfont(13, 0, "微软雅黑", &probe);
  const char* const captions[2] = {"问题", "岗哨"};
  for (int i = 0; i < 2; ++i) {
    captionW[i] = textwidth(captions[i], &probe) + 20;
    captionH[i] = textheight(captions[i], &probe) + 7;
  }
  // The header always receives 208 x 344, whatever width and height hold.
  SaveGeometry();
  // Layout must follow the caption measuring, because it places captionX from captionW.
  Layout();
  // Only the id is written here; Layout's UpdateRect places the rectangle.
  g_panelTable[RIGHT_BAR].id = RIGHT_BAR;
  CountAllProblemStatuses();
  BuildElementStatusBars();
  DrawAllSentryBars();
}

void CRightBar::SyncCounts() {
  problemCount = ProblemTotal();
  sentryCount = SentryTotal();
  // A selection past the new end falls back to the first entry, or -1. Hover is cleared because
  // the row indices may have moved.
  if (selectedProblem >= problemCount) selectedProblem = problemCount > 0 ? 0 : -1;
  if (activeSentry >= sentryCount) activeSentry = sentryCount > 0 ? 0 : -1;
  ClearHover();
}

void CRightBar::ClearHover() { hoverProblem = hoverElement = hoverSentry = hoverWatch = -1; }

void CRightBar::SaveGeometry() {
  EditWorkspaceHeader([](WorkspaceHeader& h) {
    h.rightBarWidth = 208;
    h.rightBarHeight = 344;
  });
  SaveWorkspaceHeader();
}

void CRightBar::UpdateRect() {
  PlacePanel(RIGHT_BAR, x, y, width, height);
}

void CRightBar::Layout() {
  x = g_window.width - width;
  SidePanelGeometry(g_window.height, IsOptionOn(OptionSwitch::GRID_AND_RULER), &height, &y);
  // The 300-pixel element panel leaves small windows no room for a list
  // row (at 600 pixels the problem list would be 20 high): the panel is
  // made tall enough for one row on either tab, rising towards the tool
  // bar's bottom (over the ruler if need be) to stay inside the window.
  if (height < kMinHeight) {
    height = kMinHeight;
    // y is pulled up so that the bottom ends no lower than g_window.height + 1, but never above
    // kLowestTop. When both bounds cannot hold, kLowestTop wins.
    y = std::max(kLowestTop, std::min(y, g_window.height + 1 - height));
  }
  captionX[0] = x + 12;
  captionX[1] = captionX[0] + captionW[0] + 2;
  for (int i = 0; i < 2; ++i) tabState[i] = i == tab;
  problemScroll.x = x + width - 11;
  problemScroll.y = listTop();
  // The list gets its height minus 30 for the scroll bar and one visible row per 64 pixels.
  problemScroll.SetUp(problemListHeight() - 30, problemListHeight() / 64, problemCount);
  LayoutList();
  if (tab == TAB_PROBLEMS)
    for (int32_t i = 0; i < selectedProblem - problemScroll.visibleRows / 2; ++i)
      problemScroll.Scroll(-120, 0, problemCount);
  UpdateRect();
}

void CRightBar::LayoutList() {
  sentryScroll.x = x + width - 11;
  sentryScroll.y = listTop();
  sentryScroll.SetUp(sentryListHeight() - 30, sentryListHeight() / 64, sentryCount);
  if (tab == TAB_SENTRIES)
    for (int32_t i = 0; i < activeSentry - sentryListHeight() / 128; ++i) sentryScroll.Scroll(-120, 0, sentryCount);
}

void CRightBar::CountAllProblemStatuses() {
  for (int p = 0; p < problemCount; ++p) CountProblemStatuses(p);
}

void CRightBar::BuildElementStatusBars() {
  // With no valid selected problem, the element counts and bars keep their old contents.
  if (!GetProblemRecord(selectedProblem)) return;
  for (int e = 0; e < kProblemElements; ++e) {
    elementCounts[e] = CountElementStatuses(selectedProblem, e);
    PaintStatusBar(*elementBars[e], elementCounts[e], kElementBarWidth, CurrentSkin(),
                   StatusBarGrey(CurrentSkin()));
  }
}

void CRightBar::DrawSentryBar(int sentry) {
  const SentryRecord* s = GetSentryRecord(sentry);
  if (!s) return;
  // The x that PaintSentryBar returns is kept per sentry as its marker position.
  sentryMarkerX[sentry] = PaintSentryBar(*sentryBars[sentry], *s, CurrentSkin());
}

void CRightBar::DrawAllSentryBars() {
  for (int s = 0; s < sentryCount; ++s) DrawSentryBar(s);
}

void ApplySentryHighlights(int sentry) {
  const SentryRecord* s = GetSentryRecord(sentry);
  // Nothing is marked until the sentry window is valid and the board has loaded fully.
  if (!g_sentryWindow.valid || g_boardLoadProgress.load() < 100) return;
  const int32_t views = std::clamp(g_caseViewCount, 0, static_cast<int32_t>(kCaseSlots));
  for (int32_t i = 0; i < views; ++i) {
    CCaseView* view = g_caseViews[i];
    if (!view || !view->record) continue;
    // Every view is reset first, so marks from an earlier sentry do not remain; with a null
    // sentry, only the in-window marks are set.
    view->watched = -1;
    view->inWindow = -1;
    const int64_t date = DateOf(view->record->ownKey);
    // Both ends of the window count as inside.
    if (g_sentryWindow.startDate <= date && date <= g_sentryWindow.endDate) view->inWindow = 1;
    if (!s) continue;
    for (int w = 0; w < WithinRange(s->watchCount, 0, kSentryWatch); ++w) {
      const NodeRef& r = s->watchRefs[w];
      // A watch matches only when its date and its frame, board and slot all equal the view's.
      if (DateOf(s->watchKeys[w]) == date && r.frame == view->ref.frame && r.board == view->ref.board &&
          r.slot == view->ref.slot) {
        view->watched = 1;
        // Each matched view gets a pulse radius in the range 0..49.
        view->pulseRadius = static_cast<float>(NextRandom() % 50);
      }
    }
  }
}

void LayoutRightBarProblems() {
  if (!g_rightBar) return;
  // The count is refreshed before Layout, so the scroll setup sees the new total.
  g_rightBar->problemCount = ProblemTotal();
  g_rightBar->Layout();
}

void LayoutRightBarSentries() {
  if (!g_rightBar) return;
  g_rightBar->sentryCount = SentryTotal();
  g_rightBar->LayoutList();
}

int32_t RightBarAfterProblemDeleted(int32_t problem) {
  if (!g_rightBar) return -1;
  CRightBar& bar = *g_rightBar;
  // Deleting the selected problem or any earlier one resets the selection to the first problem.
  // For example, with the selection at 4, deleting 2 gives 0, while deleting 6 keeps 4.
  if (problem <= bar.selectedProblem) {
    bar.hoverProblem = bar.hoverElement = -1;
    bar.selectedProblem = ProblemTotal() > 0 ? 0 : -1;
    EditWorkspaceHeader([&bar](WorkspaceHeader& h) { h.selectedProblem = bar.selectedProblem; });
    SaveWorkspaceHeader();
  }
  return bar.selectedProblem;
}

void RightBarAfterSentryDeleted(int32_t sentry) {
  if (!g_rightBar) return;
  CRightBar& bar = *g_rightBar;
  // Sentries follow the same rule as problems, but the workspace header is not touched.
  if (sentry > bar.activeSentry) return;
  bar.hoverSentry = bar.hoverWatch = -1;
  bar.activeSentry = SentryTotal() > 0 ? 0 : -1;
}
