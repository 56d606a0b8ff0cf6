// A card's form while the board is zoomed out: every card shows as a title
// and comes back to its own form at zoom 1. Only the view changes, so peers
// and the files (and a crash while zoomed) keep the true forms.
#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/marker_boxes.h"

void CCaseView::ShowTitleForZoom() {
  if (savedForm >= 0) return;
  savedForm = record->form & 3;
  buttonToggles[0] = 1;
  ApplyTitleForm();
  Resize(0, 0);
  RebuildFrame();
  LayoutCaseBody(*this, 1);
  RenderPage(0);
}

void CCaseView::RestoreSavedForm() {
  if (savedForm < 0) return;
  // The record's form, which a peer may have changed meanwhile, is the one to show.
  const int32_t form = record->form & 3;
  savedForm = -1;
  buttonToggles[0] = form == FORM_TITLE ? 1 : 0;
  switch (form) {
    case FORM_NOTE:
      ApplyNoteForm();
      Resize(0, 0);
      LayoutCaseBody(*this, 1);
      RenderPage(0);
      break;
    case FORM_PHOTO:
    case FORM_MAP:
      if (ShowImage(record->pictureSlot, form) != kCaseViewOk) BuildPicture(nullptr, form);
      if (form == FORM_MAP) RebuildCardMarkerBoxes(*this);
      break;
    default:
      break;
  }
  RebuildFrame();
}
