/*
 * Drives the test mode: TestModeStep counts calls down in g_testActionCountdown and, when the
 * count has run out, performs one randomly chosen workspace action, then draws a fresh countdown.
 * A kRetry outcome, given while a board load is incomplete, leaves the countdown negative, so the
 * next call chooses an action again. All randomness comes from NextRandom, through Draw for picks
 * among candidates.
 */
#include "shell/entry/test_mode.h"

#include <algorithm>
#include <vector>

#include "analysis/explorer.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar_links.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_switch.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "shell/commands/command_targets.h"
#include "shell/entry/frame_loop.h"
#include "shell/view/backdrop.h"
#include "shell/view/problem_labels.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/random.h"

// Starting at 30, calls see 30 down to 1 and return, so the 31st call is the first to act.
int32_t g_testActionCountdown = kTestActionCountdownStart;

namespace {

// What an action did: kDone draws a new countdown; kRetry ends the
// step at once so that the next call acts again.
enum class Outcome : uint8_t { kDone, kRetry };


// Callers pass n of at least 1 only: an empty candidate list or a zero card count returns before
// drawing.
int Draw(int n) { return NextRandom() % n; }

void RecollectFrontCard() {
  if (g_caseViewCount > 0 && FrontCardSlot() >= 0) RecollectCardReferences(FrontCardSlot());
}

void CloseExplorerForTest(InputState& input) {
  input.leftDown = 0;
  CloseExplorerIfOpen(input);
}

// Another problem, explored. The candidates are every problem but the
// selected one, so a lone selected problem leaves nothing to draw.
Outcome ExploreAnotherProblem(InputState& input) {
  const int count = static_cast<int>(g_problemTable.root.count);
  const int selected = RightBarSelectedProblem();
  std::vector<int> candidates;
  // Capped at kProblemSlots, however many problems the table's root counts.
  for (int p = 0; p < count && p < kProblemSlots; ++p)
    if (p != selected) candidates.push_back(p);
  if (candidates.empty()) return Outcome::kDone;
  const int p = candidates[Draw(static_cast<int>(candidates.size()))];
  g_testStepCountdown = 50;
  SelectRightBarProblem(p);
  CountProblemStatuses(p);
  RecollectFrontCard();
  RefreshBoardBackdrop();
  bool slideIn = false;
  // Whether a slide-in was running is read before the old explorer closes, so the newly opened one
  // can be given a slide-in too.
  if (ExplorerIsOpen()) {
    slideIn = ExplorerSlideInRunning();
    CloseExplorerForTest(input);
  }
  OpenExplorerForProblem(p);
  if (slideIn) SetExplorerSlideIn(691, 181);
  return Outcome::kDone;
}

Outcome ToggleSelectedLabel() {
  const int p = RightBarSelectedProblem();
  ProblemRecord* record = GetProblemRecord(p);
  if (p < 0 || !record) return Outcome::kDone;
  if (record->floating == 1) {
    record->floating = 0;
    HideProblemLabel(p);
    SaveProblemHead(p);
  } else {
    record->floating = 1;
    ShowProblemLabel(p);
    SaveProblemHead(p);
    CountProblemStatuses(p);
    if (p < kProblemLabelCapacity) RenderProblemLabel(g_problemLabels[p]);
  }
  // The label is already toggled and saved here; a retry skips only the front card's recollection.
  if (!BoardLoadComplete()) return Outcome::kRetry;
  RecollectFrontCard();
  return Outcome::kDone;
}

Outcome RaiseRandomCard(InputState& input) {
  if (!BoardLoadComplete()) return Outcome::kRetry;
  if (g_caseViewCount <= 0) return Outcome::kDone;
  const int slot = Draw(g_caseViewCount);
  const CCaseView* card = slot < kCaseSlots ? g_caseViews[slot] : nullptr;
  if (!card) return Outcome::kDone;
  // The press region names the card's slot before the raise, which happens at a point one pixel
  // inside the card's top-left corner.
  input.pressRegion = kRegionCardBase + slot;
  RaiseAndFocusAt(input, card->x + 1, card->y + 1);
  return Outcome::kDone;
}

// Another undeleted board of frame 0 that holds cases; none left to draw
// from is no action.
Outcome LoadAnotherBoard(InputState& input) {
  if (!BoardLoadComplete()) return Outcome::kRetry;
  const FrameHeader& header = g_frameTable[0].header;
  const int slots = static_cast<int>(std::min<uint32_t>(header.boardCount, kBoardSlots));
  if (slots <= 0) return Outcome::kDone;
  std::vector<int> candidates;
  for (int b = 0; b < slots; ++b) {
    // The board shown in the current frame is never a candidate, nor is a deleted board or one
    // with no cases.
    if (b == g_boardOfFrame[g_currentFrame]) continue;
    if (header.boardKeys[b].kind == kKindDeletedBoard) continue;
    const BoardRecord* board = GetBoardRecord(0, b);
    if (board && board->caseCount >= 1) candidates.push_back(b);
  }
  if (candidates.empty()) return Outcome::kDone;
  const int b = candidates[Draw(static_cast<int>(candidates.size()))];
  if (ExplorerIsOpen()) {
    RefreshExplorerBackdrop();
    CloseExplorerForTest(input);
  }
  SetBoardLoadProgress(0);
  StartBoardLoadThread(b);
  return Outcome::kDone;
}

}  // namespace

int TestModeStep(InputState& input) {
  // The countdown is read before it is decremented, so an action happens only when it was already
  // 0 or below: a value of 1 returns and leaves 0, and the next call acts.
  const int32_t c = g_testActionCountdown;
  g_testActionCountdown = c - 1;
  if (c > 0) return 0;
  int r = NextRandom() % 10;
  // An open explorer forces r to 6, so only LoadAnotherBoard runs; otherwise r 0 explores, 1
  // toggles the label, 2 to 5 raise a card, and 6 to 9 load a board.
  if (ExplorerIsOpen()) r = 6;
  Outcome outcome;
  if (r == 0) outcome = ExploreAnotherProblem(input);
  else if (r == 1) outcome = ToggleSelectedLabel();
  else if (r <= 5) outcome = RaiseRandomCard(input);
  else outcome = LoadAnotherBoard(input);
  if (outcome == Outcome::kRetry) return 0;
  const int32_t s1 = NextRandom(), s2 = NextRandom();
  // Two draws modulo 15 give a countdown from 0 to 28.
  g_testActionCountdown = s1 % 15 + s2 % 15;
  return 0;
}
