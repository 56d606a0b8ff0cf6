/*
 * Draws the shown board's cards each frame and creates a loading board's card views a few per
 * frame. DrawBoard walks g_caseViewOrder, where index 0 is the front card. It runs every card's
 * pulse, has the front card draw its lines through the g_boardDrawCalls hooks and paints map cards
 * beneath the rest. With Ctrl over a card, it adds that card's connectors and draws it again on
 * top. CreatePendingCardViews advances g_loadingBoardRef.slot and the progress until every slot is
 * done, then completes the board.
 */
#include "shell/board_draw.h"

#include "board/board_hooks.h"
#include "board/board_load_progress.h"
#include "board/board_views.h"
#include "board/case_view_tables.h"
#include "board/panel_stack.h"
#include "board/shown_board.h"
#include "board/shown_cards.h"
#include "board/view_state.h"
#include "platform/draw.h"
#include "shell/call_point.h"
#include "shell/frame_loop.h"
#include "storage/frame_board.h"
#include "storage/sentry_store.h"

BoardDrawCalls g_boardDrawCalls;

namespace {

constexpr color_t kConnector = ArgbColor(255, 168, 0, 0);
// A link anchored with this kind gets a connector only when its target card is a map.
constexpr uint8_t kMarkerAnchor = 3;
constexpr int kCardStepsPerFrame = 5;

// A slot value outside 0..kCaseSlots-1 in the order gives null.
CCaseView* CardAt(int orderIndex) {
  const int32_t slot = g_caseViewOrder[orderIndex];
  return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
}

bool Shown(const CCaseView* view) { return view && view->record && StatusShown(view->record->status); }

// Capped at kCaseViewOrderSize so CardAt never reads past the order table.
int CardCount() { return g_caseViewCount < kCaseViewOrderSize ? g_caseViewCount : kCaseViewOrderSize; }

// Ctrl over a card: its links to cards of this board as dashed connectors.
void DrawConnectors(CCaseView& hovered) {
  if (!g_boardDrawCalls.connectorGeometry) return;
  setlinestyle(CENTER_LINE, 2);
  setcolor(kConnector);
  for (int i = 0; i < hovered.links.count && i < kLinkSlots; ++i) {
    const NodeRef& target = hovered.links.targets[i];
    if (target.kind != 0 || !IsShownBoard(target.frame, target.board)) continue;
    if (target.slot < 0 || target.slot >= kCaseSlots) continue;
    CCaseView* to = g_caseViews[target.slot];
    if (!Shown(to)) continue;
    if (hovered.record->links.keys[i].anchorKind == kMarkerAnchor && to->Form() != FORM_MAP) continue;
    int32_t g[5];
    if (!g_boardDrawCalls.connectorGeometry(hovered, *to, g)) continue;
    // Each connector has three segments: down by the elbow depth, across to the end's x, then to
    // the end. Example: start (10, 20), elbow 15 and end (80, 60) draw (10,20)-(10,35),
    // (10,35)-(80,35) and (80,35)-(80,60).
    const int x0 = g[0], y0 = g[1], elbow = g[2], x1 = g[3], y1 = g[4];
    line(x0, y0, x0, y0 + elbow);
    line(x0, y0 + elbow, x1, y0 + elbow);
    line(x1, y0 + elbow, x1, y1);
  }
  setlinestyle(SOLID_LINE, 1);
}

// Ctrl held (without Alt) over a card while the front card was created
// normally: that card's connectors and its second drawing on top.
CCaseView* HoveredCardForCtrl(int ctrl, const CCaseView& front) {
  if (ctrl != 1 || g_ctrlAltHeld || !IsCardRegion(g_hoverRegion) || front.record->formatByte != 1)
    return nullptr;
  // The slot is the hover region's offset from kRegionCardBase; one at or past kCaseSlots gives
  // null.
  const int slot = g_hoverRegion - kRegionCardBase;
  return slot < kCaseSlots ? g_caseViews[slot] : nullptr;
}

}  // namespace

void DrawBoard(int ctrl) {
  // Nothing is drawn until progress reaches 100 with at least one card.
  if (g_boardLoadProgress < 100.0f || g_caseViewCount <= 0) return;
  const int count = CardCount();
  for (int i = 0; i < count; ++i)
    if (CCaseView* view = CardAt(i)) view->DrawWatchPulse(i);

  CCaseView* front = CardAt(0);
  CCaseView* hovered = nullptr;
  if (Shown(front)) {
    CallIfSet(g_boardDrawCalls.drawFrontCardLines, *front);
    hovered = HoveredCardForCtrl(ctrl, *front);
    if (hovered && hovered->record) DrawConnectors(*hovered);
  }

  // Back to front, map cards first: a map always lies beneath the other
  // cards, and every card is drawn once.
  for (int i = count - 1; i >= 0; --i) {
    CCaseView* view = CardAt(i);
    if (!Shown(view) || view->Form() != FORM_MAP) continue;
    view->Draw(0);
    CallIfSet(g_boardDrawCalls.drawMapLinkLines, *view);
  }
  for (int i = count - 1; i >= 0; --i) {
    CCaseView* view = CardAt(i);
    if (Shown(view) && view->Form() != FORM_MAP) view->Draw(0);
  }
  // Drawn with mode 1 and last, so the Ctrl-hovered card ends up above every other card.
  if (hovered && hovered->record) hovered->Draw(1);
}

void CreatePendingCardViews() {
  const float progress = g_boardLoadProgress;
  if (progress < 50.0f || progress >= 100.0f) return;
  for (int step = 0; step < kCardStepsPerFrame && g_boardLoadProgress < 100.0f; ++step) {
    const NodeRef board = g_loadingBoardRef;
    // A slot without a board record is skipped, yet it still advances the slot and the progress,
    // so loading moves on.
    if (board.slot < g_caseViewCount) {
      if (GetBoardRecord(board.frame, board.board))
        CreateCaseViewAt(board.frame, board.board, board.slot);
      ++g_loadingBoardRef.slot;
      AddBoardLoadProgress(g_cardLoadStep);
      continue;
    }
    // Past the last slot: progress 100 completes the board and also ends the loop.
    SetBoardLoadProgress(100.0f);
    g_prevFocusRegion = REGION_NONE;
    RestoreFocus();
    ShowCaseActionBar(kRegionCardBase + g_caseViewOrder[0]);
    for (int i = 0; i < g_caseViewCount && i < kCaseSlots; ++i) {
      if (CCaseView* view = g_caseViews[i]) {
        view->LoadLinks();
        view->RenderPage(1);
      }
    }
    // With no front card, the timeline is only refreshed.
    if (CCaseView* front = CardAt(0)) TimelineSelectCase(front->ref);
    else TimelineRefresh();
    if (g_sentryTable.root.count > 0) {
      CallIfSet(g_boardDrawCalls.applySentryHighlights);
      g_pulseOwner = -1;
    }
  }
}
