// CAutoMenu::FillCardRows: the menu of a card of the shown board, by the
// card's form and, for a note, by the page it shows and the line under the
// pointer. Every card menu acts on the card (the link and sort defaults
// too) and sets the anchor a later link drag starts from.
#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/zoom_steps.h"
#include "board/state/shown_board.h"
#include "board/cases/case_clipboard.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/auto_menu_fill.h"
#include "shell/commands/command_targets.h"
#include "storage/case_record.h"

namespace {

int32_t PinCommand(const CaseRecord& rec) { return rec.pinned ? CMD_UNPIN : CMD_PIN; }

}  // namespace

// Outside frame 0 a card's menu opens with no rows.
int32_t CAutoMenu::FillCardRows(int32_t slot, int32_t x, int32_t y, int32_t kind) {
  const CCaseView* view = slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
  if (g_currentFrame != 0 || !view || !view->record) return -1;
  SetMenuLinkAnchor(view->body.linkAnchorX, view->body.linkAnchorY);
  SetNode(view->ref);
  const CaseRecord& rec = *view->record;
  switch (view->Form()) {
    case FORM_TITLE:
      FillTitleCardRows(rec);
      return DefaultOf(kCardDefaults, kind);
    case FORM_PHOTO:
      FillPhotoCardRows(rec);
      return DefaultOf(kCardDefaults, kind);
    case FORM_MAP:
      FillMapCardRows(rec);
      return DefaultOf(kCardDefaults, kind);
    default:
      return FillNoteCardRows(*view, x, y, kind);
  }
}

void CAutoMenu::FillTitleCardRows(const CaseRecord& rec) {
  AddStatusRows();
  AddCaseActionRows(true, true);
  AddRow(PinCommand(rec), -1, true);
  if (BoardAtZoomOne()) AddRow(CMD_TO_NOTE);
  AddRow(CMD_RENAME, 'r', true);
  AddRow(CMD_CUT_NOTE);
  AddRow(CMD_DELETE_CASE, 'x');
}

void CAutoMenu::FillPhotoCardRows(const CaseRecord& rec) {
  AddStatusRows();
  AddCaseActionRows(true, true);
  AddPictureRows(rec, CMD_TO_MAP);
  AddRow(CMD_RENAME, 'r', true);
}

// A map is no node of the relation rows: only its status.
void CAutoMenu::FillMapCardRows(const CaseRecord& rec) {
  AddStatusRows();
  AddPictureRows(rec, CMD_TO_PHOTO);
  if (rec.lockedBottom == 0xFF) {
    AddRow(CMD_UNLOCK_BOTTOM);
  } else {
    AddRow(CMD_TO_BOTTOM);
    AddRow(CMD_LOCK_BOTTOM);
  }
  AddRow(CMD_RENAME, 'r', true);
}

// The rows a photo and a map share; toOtherPicture turns one into the other.
void CAutoMenu::AddPictureRows(const CaseRecord& rec, int32_t toOtherPicture) {
  AddRow(PinCommand(rec), -1, true);
  if (BoardAtZoomOne()) {
    AddRow(CMD_HIDE_CONTENT);
    AddRow(CMD_TO_NOTE);
    AddRow(toOtherPicture);
  }
  AddRow(CMD_COPY, 'y', true);
  AddRow(CMD_PREVIEW);
  AddRow(CMD_ZOOM_IN, -1, true);
  AddRow(CMD_ZOOM_OUT);
}

// A note: the line under the pointer on its page picks the menu; off every
// line, the note's general menu.
int32_t CAutoMenu::FillNoteCardRows(const CCaseView& view, int32_t x, int32_t y, int32_t kind) {
  const CaseRecord& rec = *view.record;
  if (rec.page == kPageProperties && view.selectedRow[0] >= 0) {
    FillPropertyLineRows(view.selectedRow[0]);
    return -1;
  }
  if (rec.page == kPageLinks && view.selectedRow[1] >= 0) return FillLinkLineRows(view, kind);
  if (rec.page == kPageValues) {
    if (view.selectedRow[2] >= 0) {
      FillValueLineRows(view.selectedRow[2]);
      return DefaultOf(kCardDefaults, kind);
    }
    // The last 10 pixels of the page are its scroll bar.
    const bool inPage = view.pageAreaLeft <= x && x < view.pageAreaLeft + view.pageWidth - 10 &&
                        view.pageAreaTop <= y && y < view.pageAreaTop + view.pageHeight;
    if (inPage) {
      AddRow(CMD_ADD_VALUE, 'n');
      AddRow(CMD_SYNC_LINKED, -1, true);
      AddRow(CMD_SYNC_BOARD);
      return -1;
    }
  }
  if (rec.page == kPageBody && FillBodyLineRows(view, x, y)) return -1;
  FillNoteGeneralRows(rec);
  return DefaultOf(kNoteDefaults, kind);
}

// Lines 0..2 of the properties page set one property each; the lines
// below them set the cognition.
void CAutoMenu::FillPropertyLineRows(int32_t line) {
  AddPropertyRows(line == 0   ? CaseProperty::kType
                  : line == 1 ? CaseProperty::kImportance
                  : line == 2 ? CaseProperty::kDifficulty
                              : CaseProperty::kCognition);
}

// A link line's menu acts on the linked case; the card is its source, and
// a link drag starts from the line.
int32_t CAutoMenu::FillLinkLineRows(const CCaseView& view, int32_t kind) {
  const int line = view.selectedRow[1];
  if (line >= view.links.count) return -1;
  AddStatusRows();
  AddRow(CMD_LOOSE, -1, true);
  AddRow(CMD_CLOSE_LINK);
  AddCaseActionRows(true, true);
  AddRow(CMD_JUMP, 'j', true);
  sourceNode = view.ref;
  source = MenuTarget::OfCase(view.ref);
  SetNode(view.links.targets[line]);
  linkLine = line;
  SetMenuLinkAnchor(view.pageAreaLeft + view.pageWidth / 2, view.pageAreaTop + 30 * line + 21);
  return DefaultOf(kCardDefaults, kind);
}

void CAutoMenu::FillValueLineRows(int32_t line) {
  valueLine = line;
  AddRow(CMD_EDIT_VALUE, 'm');
  AddRow(CMD_EDIT_STACKED, 'k');
  AddRow(CMD_CLEAR_VALUE, 'c');
  AddRow(CMD_SYNC_LINKED, -1, true);
  AddRow(CMD_SYNC_BOARD);
  AddRow(CMD_ADD_VALUE, 'n', true);
  AddRow(CMD_RENAME_VALUE, 'r', true);
  AddRow(CMD_DELETE_VALUE, 'x');
}

// An image line, another link line or selected text of the body page;
// false when the pointer is on none of them.
bool CAutoMenu::FillBodyLineRows(const CCaseView& view, int32_t x, int32_t y) {
  if (HitImageLine(view, x, y) >= 0) {
    AddRow(CMD_PREVIEW);
    AddRow(CMD_COPY, 'y', true);
    AddRow(CMD_COPY_LINK);
    if (BoardAtZoomOne()) {
      AddRow(CMD_TO_PHOTO, -1, true);
      AddRow(CMD_TO_MAP);
    }
    return true;
  }
  if (HitLinkLine(view, x, y) >= 0) {
    AddRow(CMD_PREVIEW);
    AddRow(CMD_COPY_LINK, -1, true);
    return true;
  }
  if (BodySelectionShown(view)) {
    AddRow(CMD_COPY, 'y');
    AddRow(CMD_CUT, 't');
    return true;
  }
  return false;
}

// On the body page the paste row follows what the clipboard holds.
void CAutoMenu::FillNoteGeneralRows(const CaseRecord& rec) {
  AddStatusRows();
  AddCaseActionRows(true, true);
  AddRow(CMD_ADD_VALUE, 'n', true);
  AddRow(CMD_SYNC_LINKED, -1, true);
  AddRow(CMD_SYNC_BOARD);
  if (rec.page == kPageBody) {
    switch (PeekClipboardKind()) {
      case kClipboardKindText: AddRow(CMD_PASTE, 'p', true); break;
      case kClipboardKindImage: AddRow(CMD_PASTE_IMAGE, -1, true); break;
      case kClipboardKindFiles: AddRow(CMD_PASTE_FILES, -1, true); break;
      default: break;
    }
  }
  AddRow(PinCommand(rec), -1, true);
  AddRow(CMD_HIDE_CONTENT);
  AddRow(CMD_RENAME, 'r', true);
  AddRow(CMD_CUT_NOTE);
  AddRow(CMD_DELETE_CASE, 'x');
}
