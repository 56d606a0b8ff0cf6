/*
 * Keeps a card's colour scheme in step between its record and its view. SetCaseColourScheme first
 * stores the scheme in the record under g_caseStoreLock and marks it dirty. TakeColourScheme then
 * copies the scheme row's three skin colours into the card, and Palette derives the page colours
 * from them.
 */
#include "board/cards/colour_scheme.h"

#include "board/cards/case_view_tables.h"
#include "board/state/skin_table.h"
#include "platform/threads.h"
#include "storage/case_grid.h"

void TakeColourScheme(CCaseView& card, uint16_t scheme) {
  card.colourScheme = scheme;
  const int row = SchemeRow(scheme);
  for (int i = 0; i < 3; ++i) card.schemeColours[i] = g_skinTable.schemeColours[i][row];
}

CardPalette CCaseView::Palette() const {
  return SchemePalette(CurrentPalette(), SchemeRow(colourScheme), schemeColours);
}

CaseViewResult SetCaseColourScheme(int32_t slot, uint16_t scheme) {
  if (slot < 0 || slot >= kCaseSlots) return kCaseViewRefused;
  CCaseView* card = g_caseViews[slot];
  if (!card || !card->record) return kCaseViewRefused;
  {
    // The autosave thread may be writing this record out.
    CriticalSectionGuard guard(g_caseStoreLock);
    card->record->colourScheme = scheme;
    MarkCaseViewDirty(card);
  }
  TakeColourScheme(*card, scheme);
  card->RebuildFrame();
  card->RenderPage(0);
  return kCaseViewOk;
}
