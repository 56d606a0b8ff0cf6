/*
 * Draws the cards of the shown board once it has fully loaded, and creates the card views of a
 * board still loading, a few per frame. Order index 0 of g_caseViewOrder is the front card:
 * DrawBoard draws every card's pulse, then the front card's lines and, with Ctrl, the hovered
 * card's link lines. It then hands a back-to-front stack, map cards first, to DrawCardStack and
 * draws the hovered card once more on top. CreatePendingCardViews advances g_loadingBoardRef.slot
 * and the load progress from 50 upward, and finishes the board in the step after its last slot.
 */
#include "shell/view/board_draw.h"

#include <vector>

#include "board/cards/card_cover.h"
#include "board/cards/card_link_lines.h"
#include "board/cards/card_reference_lines.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/draw.h"
#include "shell/entry/frame_loop.h"
#include "storage/frame_board.h"
#include "storage/sentry_store.h"

namespace {

// Spreads a large board's creation over frames: 40 cards take eight frames of creation, and the
// step that completes the board comes in the ninth.
constexpr int kCardStepsPerFrame = 5;

// An order entry outside 0..kCaseSlots-1 or an empty slot gives null, and every caller skips null.
CCaseView* CardAt(int orderIndex) {
  const int32_t slot = g_caseViewOrder[orderIndex];
  return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
}

// A card counts as shown only when it has a record whose status passes StatusShown.
bool Shown(const CCaseView* view) { return view && view->record && StatusShown(view->record->status); }

// Never more than the order array holds, so CardAt cannot index past it.
int CardCount() { return g_caseViewCount < kCaseViewOrderSize ? g_caseViewCount : kCaseViewOrderSize; }

// Ctrl held (without Alt) over a card while the front card was created
// normally: that card's connectors and its second drawing on top.
CCaseView* HoveredCardForCtrl(const InputState& input, int ctrl, const CCaseView& front) {
  // The front card's formatByte must be 1, and the hover region must be a card region while Alt is
  // not held with Ctrl.
  if (ctrl != 1 || input.ctrlAltHeld || !IsCardRegion(input.hoverRegion) || front.record->formatByte != 1)
    return nullptr;
  const int slot = input.hoverRegion - kRegionCardBase;
  // The region maps back to its slot by subtracting kRegionCardBase, and a slot at or past
  // kCaseSlots gives no card.
  return slot < kCaseSlots ? g_caseViews[slot] : nullptr;
}

}  // namespace

void DrawBoard(const InputState& input, int ctrl) {
  // Nothing is drawn while the board loads or when it has no cards.
  if (g_boardLoadProgress < 100.0f || g_caseViewCount <= 0) return;
  const int count = CardCount();
  // Pulses are drawn for every view in the order, hidden ones included, and each view gets its
  // order index.
  for (int i = 0; i < count; ++i)
    if (CCaseView* view = CardAt(i)) view->DrawWatchPulse(i);

  CCaseView* front = CardAt(0);
  CCaseView* hovered = nullptr;
  // The front card's lines, and the Ctrl-hover check, only when the front card is shown.
  if (Shown(front)) {
    DrawFrontCardLines(*front);
    hovered = HoveredCardForCtrl(input, ctrl, *front);
    if (hovered && hovered->record) DrawAllLinkLines(*hovered);
  }

  // Back to front, map cards first: a map always lies beneath the other
  // cards, and every card is drawn once.
  std::vector<CCaseView*> stack;
  stack.reserve(static_cast<size_t>(count));
  // Walking from the back puts order index 0 last, on top: for order [A map, B, C map] the stack
  // is C, A, B with maps 2.
  for (int i = count - 1; i >= 0; --i)
    if (CCaseView* view = CardAt(i); Shown(view) && view->Form() == FORM_MAP) stack.push_back(view);
  const size_t maps = stack.size();
  for (int i = count - 1; i >= 0; --i)
    if (CCaseView* view = CardAt(i); Shown(view) && view->Form() != FORM_MAP) stack.push_back(view);
  // maps marks where the map cards end in the stack.
  DrawCardStack(input, stack, maps);
  // The hovered card is drawn again over every other card, with mode 1.
  if (hovered && hovered->record) hovered->Draw(input, 1);
}

void CreatePendingCardViews(InputState& input) {
  const float progress = g_boardLoadProgress;
  // Only in the loading band from 50 up to, but not including, 100.
  if (progress < 50.0f || progress >= 100.0f) return;
  // Stops early once progress reaches 100, so the completing step runs once.
  for (int step = 0; step < kCardStepsPerFrame && g_boardLoadProgress < 100.0f; ++step) {
    const NodeRef board = g_loadingBoardRef;
    // A slot without a board record is still passed over and counted toward the progress.
    if (board.slot < g_caseViewCount) {
      if (GetBoardRecord(board.frame, board.board))
        CreateCaseViewAt(board.frame, board.board, board.slot);
      ++g_loadingBoardRef.slot;
      AddBoardLoadProgress(g_cardLoadStep);
      continue;
    }
    // Reached when slot >= g_caseViewCount; setting 100 ends this loop and every later call.
    SetBoardLoadProgress(100.0f);
    // The previous focus is cleared before RestoreFocus runs.
    input.prevFocusRegion = REGION_NONE;
    RestoreFocus(input);
    ShowCaseActionBar(kRegionCardBase + g_caseViewOrder[0]);
    for (int i = 0; i < g_caseViewCount && i < kCaseSlots; ++i) {
      if (CCaseView* view = g_caseViews[i]) {
        // Links and pages are loaded only once every view of the board exists.
        view->LoadLinks();
        view->RenderPage(1);
      }
    }
    // The timeline selects the front card's case, or only refreshes when there is no front card.
    if (CCaseView* front = CardAt(0)) TimelineSelectCase(front->ref);
    else TimelineRefresh();
    if (g_sentryTable.root.count > 0) {
      // The right bar's selected sentry marks the cards of the new board.
      if (g_rightBar && g_rightBar->activeSentry >= 0) ApplySentryHighlights(g_rightBar->activeSentry);
      // With sentries present, the pulse owner is reset to none.
      g_pulseOwner = -1;
    }
  }
}
