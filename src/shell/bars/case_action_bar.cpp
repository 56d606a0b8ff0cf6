/*
 * Keeps the one case action bar record. Creating or freeing it marks the strip hidden.
 * FillCaseActionBar picks a card from a case-view region and places the strip above it. The query
 * functions answer only while g_actionBarVisible is 0. FillCaseActionBar copies record and ref
 * before it checks the form, so a card whose form is past FORM_MAP leaves the strip hidden but
 * still describing that card.
 */
#include "shell/bars/case_action_bar.h"

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/view_state.h"

CaseActionBar* g_caseActionBar = nullptr;

namespace {

// The strip from 33 to 3 pixels above the card, 30 pixels a slot.
void PlaceAbove(const CCaseView& card) {
  CaseActionBar& bar = *g_caseActionBar;
  bar.left = card.x;
  // Example: a card at y = 200 gives top 167 and bottom 197, and 9 slots give right = left + 270.
  bar.top = card.y - 33;
  bar.right = bar.left + kActionSlotWidth * bar.slotCount;
  bar.bottom = card.y - 3;
}

}  // namespace

void CreateCaseActionBar() {
  // Deleting first means a second creation replaces the old bar rather than keeping two.
  delete g_caseActionBar;
  g_caseActionBar = new CaseActionBar();
  g_actionBarVisible = -1;
}

void FreeCaseActionBar() {
  delete g_caseActionBar;
  g_caseActionBar = nullptr;
  g_actionBarVisible = -1;
}

void FillCaseActionBar(int32_t region) {
  if (!g_caseActionBar) return;
  CaseActionBar& bar = *g_caseActionBar;
  bar.slotCount = 0;
  // The second test stops a region whose view slot would index past the end of g_caseViews.
  if (!IsCardRegion(region) || region - kRegionCardBase >= kCaseSlots) {
    g_actionBarVisible = -1;
    return;
  }
  const CCaseView* card = g_caseViews[region - kRegionCardBase];
  if (!card || !card->record) {
    g_actionBarVisible = -1;
    return;
  }
  bar.record = card->record;
  bar.ref = card->ref;
  if (card->record->form > FORM_MAP) {
    g_actionBarVisible = -1;
    return;
  }
  bar.slotCount = card->record->form == FORM_MAP ? 9 : 7;
  bar.region = region;
  PlaceAbove(*card);
  g_actionBarVisible = 0;
}

void PlaceCaseActionBar() {
  if (!g_caseActionBar) return;
  if (const CCaseView* front = TopCaseView()) PlaceAbove(*front);
}

bool CaseActionBarContains(int x, int y) {
  if (!g_caseActionBar || g_actionBarVisible != 0) return false;
  const CaseActionBar& bar = *g_caseActionBar;
  return bar.left < x && x < bar.right && bar.top < y && y < bar.bottom;
}

CaseRecord* SelectedNodeRecord() {
  if (!g_caseActionBar || g_actionBarVisible != 0) return nullptr;
  return g_caseActionBar->record;
}
