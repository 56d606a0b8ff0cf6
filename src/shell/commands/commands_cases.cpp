// Commands on the cases of the board: new and deleted notes, the card's
// body, forms, picture and draw order, status, attributes, link closeness
// and the case's values.
#include <algorithm>
#include <cstring>

#include "analysis/assessment_window.h"
#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/draw_order.h"
#include "board/cards/marker_boxes.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_move.h"
#include "board/cases/content_order.h"
#include "board/cases/stored_case_changes.h"
#include "board/cases/value_order.h"
#include "board/cases/value_sync.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar_links.h"
#include "board/state/board_events.h"
#include "board/state/board_hooks.h"
#include "board/state/explorer_state.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/peer_value_sync.h"
#include "platform/gbk.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands_internal.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/pos_cloud.h"
#include "storage/product_config.h"

namespace {

// The one kind used for every note made here: it goes to the key maker and to NewCase for quick
// notes, and it is the argument of the new-note box.
constexpr int kNoteKind = 102;

// The point of the last right click on the board; the picture, link, copy and preview commands
// look there for what lies under the menu.
int PointX() { return g_boardView.rightClickX; }
int PointY() { return g_boardView.rightClickY; }

// The board manager's tab for the shown board; tab 1 is the list tab, which is laid out again
// after notes are made or cases deleted.
int32_t ManagerTab() { return ShownBoardManagerTab(); }

// After a note is made, the shown board's status bar is redrawn, and the list tab is laid out
// again only when it is the tab showing.
void AfterNewNote() {
  BoardManagerDrawStatusBar(ShownBoard());
  if (ManagerTab() == 1) BoardManagerLayoutListTab();
}

// Makes a fresh key of the note kind and a case with an empty title under it. The result is what
// NewCase returns, which the paste-after-new command reads as a region: a card region gives the
// new card at its offset from kRegionCardBase.
int32_t NewQuickNote() {
  ObjectKey key{};
  MakeObjectKey(kNoteKind, &key);
  return NewCase("", &key, kNoteKind);
}

// Pastes only on a card whose record shows the body page; with no record or on another page
// nothing happens. A card that is not the top one has page 0 rendered again after the edit.
void PasteIntoCard(CCaseView& view) {
  if (!view.record || view.record->page != kPageBody) return;
  EditCommand(view, kKeyCtrlV);
  if (!view.IsTopCard()) view.RenderPage(0);
}

// ---- deleting a case ----

void DeleteCaseCommand(InputState& input, CAutoMenu& menu) {
  // The slot comes from the list row when the menu was opened on the board manager's list tab, and
  // other manager tabs do nothing. On a card it comes from the region's offset. Any other region
  // leaves -1 and returns at the null check below, before the final relayout.
  int32_t slot = -1;
  if (menu.region == BOARD_MANAGER) {
    if (menu.managerTab != 1) return;
    slot = menu.listSlot;
  } else if (IsCardRegion(menu.region)) {
    slot = menu.region - kRegionCardBase;
  }
  // The slot is checked against kCaseSlots before indexing, so an out-of-range list row gives no
  // card.
  CCaseView* view = slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
  if (!view || !view->record) return;
  // A map card is not deleted: it is only sent to the bottom of the draw order.
  if (view->Form() == FORM_MAP) {
    SendCaseViewToBottom(slot);
  } else {
    // The reference and key are copied out first, and everything after the deletion works from
    // these copies rather than from the view.
    const NodeRef n = view->ref;
    const ObjectKey k = view->record->ownKey;
    // The case's stored positions are removed before the case itself, whatever the deletion then
    // returns.
    DeletePosCloud(n);
    // The deletion itself takes the case out of every element and sentry.
    if (DeleteShownCase(slot, n.frame, n.board) != kLifecycleRefused) {
      BoardManagerDrawStatusBar(n.board);
      CAssessmentWindow* w = g_caseAssessment;
      // The case assessment panel is closed only when it is open on this very case (same frame,
      // board and slot), and focus is then given back to the input.
      if (w && w->open && w->root.frame == n.frame && w->root.board == n.board && w->root.slot == n.slot) {
        ClosePanel(CASE_ASSESSMENT);
        RestoreFocus(input);
      }
      RefreshAssessmentsForChangedNode(n);
      if (ManagerTab() == 0) RedrawBoardList();
      // The event records the deletion with the copied reference and key and carries the slot in
      // its value; it is queued only when NewCaseEvent returns one.
      if (auto event = NewCaseEvent(DELETE_CASE, n, k)) {
        GbkCopyToField(event->text, sizeof event->text, "删除 case");
        event->value = slot;
        QueueChangeEvent(std::move(event));
      }
    }
  }
  // Reached both after a map card is sent down and after a deletion (refused or not), so the list
  // tab shows the new state.
  if (ManagerTab() == 1) BoardManagerLayoutListTab();
}

// ---- forms and pictures ----

void ToPhoto(CAutoMenu& menu, CCaseView& view) {
  // The picture index is the image line under the right-click point on a note, or the map's own
  // picture slot. On any other form, or when no line is hit, it stays -1 and only the action bar
  // is shown again.
  int32_t i = -1;
  if (view.Form() == FORM_NOTE) i = HitImageLine(view, PointX(), PointY());
  else if (view.Form() == FORM_MAP) i = view.record->pictureSlot;
  if (i >= 0) {
    view.ShowImage(i, FORM_PHOTO);
    QueueCardFormEvent(CardFormEvent::kToPhoto, view, i);
    SaveChangedRecordLocked(view.ref);
  }
  ShowCaseActionBar(menu.region);
}

// A note becomes a map of the picture line hit, and a photo a map of its own picture. The marker
// boxes are rebuilt in both branches, even when no line was hit on a note.
void ToMap(CAutoMenu& menu, CCaseView& view) {
  if (view.Form() == FORM_NOTE) {
    const int32_t i = HitImageLine(view, PointX(), PointY());
    if (i >= 0) view.ConvertToMap(i);
    RebuildCardMarkerBoxes(view);
  } else if (view.Form() == FORM_PHOTO) {
    view.ConvertToMap(view.record->pictureSlot);
    RebuildCardMarkerBoxes(view);
  }
  ShowCaseActionBar(menu.region);
}

// A press and a release on the card at its corner, so it takes its place
// in the drawing order as a click would put it.
void ClickCard(InputState& input, CCaseView& view) {
  // One pixel in from the card's corner, so the point lies on the card; a step and then an end,
  // with no movement in either.
  const int px = view.x + 1, py = view.y + 1;
  view.OnDrag(input, px, py, 0, 0, kDragStep);
  view.OnDrag(input, px, py, 0, 0, kDragEnd);
}

// Returns true for every command in its list whether or not a card was found, so
// ExecuteCaseCommand stops there; false lets the other case commands try.
bool CardCommand(InputState& input, CAutoMenu& menu, int32_t command) {
  CCaseView* view = MenuCard(menu);
  switch (command) {
    case CMD_COPY:
      // A picture under the point is copied first; only when none is (a negative result) and the
      // body page shows is the text selection copied.
      if (!view) return true;
      if (CopyPictureAt(*view, PointX(), PointY()) < 0 && view->record->page == kPageBody)
        EditCommand(*view, kKeyCtrlC);
      return true;
    case CMD_CUT:
      // Cut acts only on a note showing its body with selectionState 2; in any other state the
      // card is left as it was.
      if (view && view->Form() == FORM_NOTE && view->record->page == kPageBody &&
          view->bodyLayout.selectionState == 2) {
        EditCommand(*view, kKeyCtrlC);
        EditCommand(*view, kKeyDelete);  // the copied selection goes
      }
      return true;
    case CMD_PASTE:
    case CMD_PASTE_IMAGE:
    case CMD_PASTE_FILES:
      if (view) PasteIntoCard(*view);
      return true;
    case CMD_SHOW_CONTENT:
    case CMD_TO_NOTE:
      // Switching between note, title, map and photo is allowed only when the board is at zoom
      // one.
      if (view && BoardAtZoomOne()) {
        view->SwitchToNote();
        ShowCaseActionBar(menu.region);
      }
      return true;
    case CMD_HIDE_CONTENT:
      if (view && BoardAtZoomOne()) {
        view->SwitchToTitle();
        ShowCaseActionBar(menu.region);
      }
      return true;
    case CMD_TO_MAP:
      if (view && BoardAtZoomOne()) ToMap(menu, *view);
      return true;
    case CMD_TO_PHOTO:
      if (view && BoardAtZoomOne()) ToPhoto(menu, *view);
      return true;
    case CMD_ZOOM_IN:
    case CMD_ZOOM_OUT:
      // Only photos and maps zoom, by a step of 120 either way.
      if (view && (view->Form() == FORM_PHOTO || view->Form() == FORM_MAP))
        view->Zoom(command == CMD_ZOOM_IN ? 120 : -120);
      return true;
    case CMD_TO_BOTTOM:
      if (view) SendCaseViewToBottom(view->Slot());
      return true;
    case CMD_LOCK_BOTTOM:
      if (view) LockCaseViewAtBottom(view->Slot());
      return true;
    case CMD_UNLOCK_BOTTOM:
      if (view) {
        // The top card is remembered before unlocking, so that after the synthetic click places
        // this card in the order, focus goes back to the card that was on top.
        const int32_t top = g_caseViewOrder[0];
        UnlockCaseViewFromBottom(view->Slot());
        ClickCard(input, *view);
        FocusCaseView(top);
      }
      return true;
    case CMD_PIN:
      if (view) view->Pin();
      return true;
    case CMD_UNPIN:
      if (view) view->Unpin();
      return true;
    case CMD_PREVIEW:
      if (!view) return true;
      if (view->Form() == FORM_PHOTO || view->Form() == FORM_MAP) {
        // On a photo or map, preview is a release at the point with ctrl held, and ctrl is cleared
        // again at once; other forms open the link under the point.
        input.ctrlHeld = 1;
        view->OnRelease(input, 1, PointX(), PointY());
        input.ctrlHeld = 0;
      } else {
        OpenLinkAt(*view, PointX(), PointY());
      }
      return true;
    case CMD_COPY_LINK:
      if (view) CopyLinkTarget(*view, PointX(), PointY());
      return true;
    default:
      return false;
  }
}

// ---- status and attributes ----

void SetStatus(CAutoMenu& menu, int32_t status) {
  // The status and its change day (as TodayNumber gives it) are written under the store lock
  // before the event is built, so the event sees the new fields. The event's value is set after
  // the save.
  const NodeRef node = menu.targetNode;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    CaseRecord* r = GetCaseRecord(node);
    if (!r) return;
    r->status = static_cast<uint8_t>(status);
    r->statusChangeDate = TodayNumber();
    auto event = NewFieldChangeEvent(CASE_STATUS, node, *r);
    SaveChangedRecordWithLockHeld(node);
    if (event) {
      event->value = status;
      QueueChangeEvent(std::move(event));
    }
  }
  // Runs after the guard's scope ends; StatusRowsRefresh takes g_caseStoreLock on its own.
  StatusRowsRefresh(node);
}

// Pressing the same request again turns auto status off. With a date set and the same target, the
// date goes to 0 and the target to -1; otherwise the target becomes the request and both dates
// today. For example, with target 3 active, request 3 clears it and request 2 switches it to 2.
void ToggleAutoStatus(CAutoMenu& menu) {
  const NodeRef node = menu.targetNode;
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* r = GetCaseRecord(node);
  if (!r) return;
  if (r->autoStatusDate != 0 && r->autoStatusTarget == menu.autoStatusRequest) {
    r->autoStatusDate = 0;
    r->autoStatusTarget = -1;
  } else {
    const int32_t today = TodayNumber();
    r->statusChangeDate = today;
    r->autoStatusDate = today;
    r->autoStatusTarget = menu.autoStatusRequest;
  }
  auto event = NewFieldChangeEvent(AUTO_STATUS, node, *r);
  SaveChangedRecordWithLockHeld(node);
  if (event) {
    // x and y carry the target and date as they stand after the toggle, so turning it off sends -1
    // and 0.
    event->x = r->autoStatusTarget;
    event->y = r->autoStatusDate;
    QueueChangeEvent(std::move(event));
  }
}

// The first range runs from CMD_TYPE_NONE to the last importance command. CMD_TYPE_TASK lies
// outside it and is named alone, and difficulty and cognition are checked as one range.
bool IsAttributeCommand(int32_t command) {
  return (command >= CMD_TYPE_NONE && command <= CMD_IMPORTANCE_LAST) || command == CMD_TYPE_TASK ||
         (command >= CMD_DIFFICULTY_FIRST && command <= CMD_COGNITION_LAST);
}

// Returns false for commands outside the attribute set, and for a first-range command that is
// neither importance nor a listed type. A missing record still counts as handled.
bool SetAttribute(CAutoMenu& menu, int32_t command) {
  if (!IsAttributeCommand(command)) return false;
  const NodeRef node = menu.targetNode;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    CaseRecord* r = GetCaseRecord(node);
    if (!r) return true;
    // Each level is the command's offset from the first of its group; the third importance command
    // stores 2.
    if (command >= CMD_IMPORTANCE_FIRST && command <= CMD_IMPORTANCE_LAST) {
      r->importance = static_cast<int16_t>(command - CMD_IMPORTANCE_FIRST);
    } else if (command >= CMD_DIFFICULTY_FIRST && command <= CMD_DIFFICULTY_LAST) {
      r->difficulty = static_cast<int16_t>(command - CMD_DIFFICULTY_FIRST);
    } else if (command >= CMD_COGNITION_FIRST && command <= CMD_COGNITION_LAST) {
      r->cognition = static_cast<int16_t>(command - CMD_COGNITION_FIRST);
    } else {
      // The type commands store fixed node types. Any other command reaching here returns false
      // with nothing saved or queued.
      switch (command) {
        case CMD_TYPE_NONE: r->nodeType = 0; break;
        case CMD_TYPE_PERSON: r->nodeType = 103; break;
        case CMD_TYPE_OBJECT: r->nodeType = 101; break;
        case CMD_TYPE_EVENT: r->nodeType = 106; break;
        case CMD_TYPE_TASK: r->nodeType = 110; break;
        default: return false;
      }
    }
    auto event = NewFieldChangeEvent(CASE_ATTRIBUTES, node, *r);
    SaveChangedRecordWithLockHeld(node);
    if (event) {
      // The event's name field gets the 16 bytes of the record that begin at nodeType, as set
      // above.
      std::memcpy(event->name, &r->nodeType, 16);
      QueueChangeEvent(std::move(event));
    }
  }
  RefreshAssessmentsForChangedNode(node);
  return true;
}

// The link is found from the menu's source node and link line. Closeness is the command's offset
// from CMD_LOOSE, so loose stores 0.
void SetCloseness(CAutoMenu& menu, int32_t closeness) {
  const NodeRef node = menu.sourceNode;
  const int32_t line = menu.linkLine;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    CaseRecord* r = GetCaseRecord(node);
    // The line was read when the menu was built: it must still be a link.
    if (!r || line < 0 || static_cast<uint32_t>(line) >= std::min<uint32_t>(r->linkCount, kLinkSlots))
      return;
    // Reached only for a line below both linkCount and kLinkSlots, so a stored count above the
    // slot array cannot push this write past it.
    r->links.attributes[line].closeness = static_cast<uint16_t>(closeness);
    // The stamp is taken after the closeness change and goes into the event along with the line.
    const uint64_t stamp = StampLinkFlags(r->links.attributes[line]);
    SaveChangedRecordWithLockHeld(node);
    if (auto event = NewCaseEvent(LINK_FLAGS, node, r->ownKey)) {
      FillLinkFlagsEvent(*event, *r, line, stamp);
      QueueChangeEvent(std::move(event));
    }
  }
  // Assessments and the timeline's link curves are rebuilt only after the lock is released.
  RefreshAssessmentsForChangedNode(node);
  BuildTimelineLinkCurves();
}

// ---- values ----

bool ValueLineOk(const CaseRecord* r, int32_t line) {
  // A line is valid when it is below both valueCount and kNamedValues; a null record fails.
  return r && line >= 0 && line < std::min<int>(r->valueCount, kNamedValues);
}

void UpdateValuePages() {
  // Every shown card is walked back to front through the draw order and has its values page scroll
  // updated; empty slots are skipped.
  for (int i = g_caseViewCount - 1; i >= 0; --i)
    if (CCaseView* v = g_caseViews[g_caseViewOrder[i]]) v->UpdatePageScroll(kPageValues);
}

void ClearValue(CAutoMenu& menu) {
  const NodeRef node = menu.targetNode;
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* r = GetCaseRecord(node);
  if (!ValueLineOk(r, menu.valueLine)) return;
  // Clearing sets the value to 0 but keeps the line, and the edit is stamped; DeleteValue removes
  // the line instead.
  r->values[menu.valueLine] = 0;
  StampValueEdit(*r, menu.valueLine);
  SaveChangedRecordWithLockHeld(node);
  if (auto event = NewValueEvent(EDIT_VALUE, node, *r, menu.valueLine)) QueueChangeEvent(std::move(event));
}

void DeleteValue(CAutoMenu& menu) {
  const NodeRef node = menu.targetNode;
  const int32_t line = menu.valueLine;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    CaseRecord* r = GetCaseRecord(node);
    if (!ValueLineOk(r, line)) return;
    // Built first: the event carries the id of the value removed.
    auto event = NewValueEvent(DELETE_VALUE, node, *r, line);
    RemoveNamedValue(*r, line);
    SaveChangedRecordWithLockHeld(node);
    if (event) QueueChangeEvent(std::move(event));
  }
  // After a delete only the menu's card updates its values page, while a sync updates every card.
  if (CCaseView* view = MenuCard(menu)) view->UpdatePageScroll(kPageValues);
}

void SyncValues(CAutoMenu& menu, bool linked) {
  const NodeRef node = menu.targetNode;
  // The peers get the value changes the copy made here, not the copy to
  // repeat: their own lists may have changed meanwhile.
  QueueValueSyncChanges(linked ? WalkAndSyncLinked(node) : CollectAndSyncBoard(node));
  UpdateValuePages();
}

}  // namespace

// The same steps CMD_NEW_NOTE takes with quick notes on, for callers outside the menu.
void CreateQuickNote() {
  NewQuickNote();
  AfterNewNote();
}

// Both a card region with an empty slot and a card without a record give null, so callers need to
// check only the pointer.
CCaseView* MenuCard(const CAutoMenu& menu) {
  if (!IsCardRegion(menu.region)) return nullptr;
  CCaseView* view = g_caseViews[menu.region - kRegionCardBase];
  return view && view->record ? view : nullptr;
}

void StatusRowsRefresh(const NodeRef& node) {
  // Only the key is copied under the lock; all the refreshes run after the lock is released.
  ObjectKey key{};
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const CaseRecord* r = GetCaseRecord(node);
    if (r) key = r->ownKey;
  }
  RefreshProblemsForCase(key);
  RefreshSelectedProblemForCase(key);
  BoardManagerDrawStatusBar(node.board);
  RedrawBoardList();
  RefreshAssessmentsForChangedNode(node);
  if (ExplorerIsOpen()) RebuildExplorerSituation();
}

bool ExecuteCaseCommand(InputState& input, CAutoMenu& menu, int32_t command) {
  // Card commands are tried first and the rest fall to this switch; commands it does not know go
  // to SetAttribute, whose result is returned.
  if (CardCommand(input, menu, command)) return true;
  switch (command) {
    case CMD_NEW_NOTE:
      // With quick notes on, a note is made at once. Otherwise the new-note box opens with the top
      // card's slot and the note kind, centred first unless the menu came from the board manager.
      if (IsOptionOn(OptionSwitch::QUICK_NOTE)) {
        NewQuickNote();
        AfterNewNote();
        return true;
      }
      if (menu.region != BOARD_MANAGER) CentreNewBoxPoint();
      OpenBox(BOX_NEW_NOTE, g_caseViewOrder[0], kNoteKind);
      return true;
    case CMD_NEW_NOTE_AND_PASTE: {
      // This command always makes a quick note, whatever the option says. The paste goes into the
      // new card only when NewQuickNote returns a card region with a view in it.
      const int32_t made = NewQuickNote();
      BoardManagerDrawStatusBar(ShownBoard());
      if (IsCardRegion(made))
        if (CCaseView* view = g_caseViews[made - kRegionCardBase]) PasteIntoCard(*view);
      return true;
    }
    case CMD_DELETE_CASE:
      DeleteCaseCommand(input, menu);
      return true;
    case CMD_CUT_NOTE:
      if (const CCaseView* view = MenuCard(menu)) RememberCutCase(view->ref);
      return true;
    case CMD_PASTE_NOTE: {
      // The source is read before the paste, so that after a successful move both the shown
      // board's and the source board's status bars can be redrawn.
      const NodeRef source = g_cutCase.source;
      if (PasteCutCase(input) == kMoveOk) {
        BoardManagerDrawStatusBar(ShownBoard());
        BoardManagerDrawStatusBar(source.board);
      }
      return true;
    }
    case CMD_STATUS_GOOD:
    case CMD_STATUS_SERIOUS:
    case CMD_STATUS_WARNING:
    case CMD_STATUS_NONE:
      SetStatus(menu, StatusOfRow(command));
      return true;
    case CMD_AUTO_STATUS:
      ToggleAutoStatus(menu);
      return true;
    case CMD_LOOSE:
    case CMD_CLOSE_LINK:
      SetCloseness(menu, command - CMD_LOOSE);
      return true;
    case CMD_ADD_VALUE:
      CentreNewBoxPoint();
      // The add-value box is centred first and opened for the menu's region with argument -1.
      OpenBox(BOX_ADD_RESOURCE, menu.region, -1);
      return true;
    case CMD_RENAME_VALUE:
    case CMD_EDIT_VALUE:
    case CMD_EDIT_STACKED: {
      // Three commands share the rename box, each with its own kind, placed at the menu's corner
      // and given the value line.
      const int kind = command == CMD_RENAME_VALUE ? RESOURCE_NAME
                       : command == CMD_EDIT_VALUE ? RESOURCE_VALUE
                                                   : STACKED_VALUE;
      OpenRename(menu.region, kind, menu.left, menu.top, menu.valueLine);
      return true;
    }
    case CMD_CLEAR_VALUE:
      ClearValue(menu);
      return true;
    case CMD_DELETE_VALUE:
      DeleteValue(menu);
      return true;
    case CMD_SYNC_LINKED:
    case CMD_SYNC_BOARD:
      SyncValues(menu, command == CMD_SYNC_LINKED);
      return true;
    default:
      return SetAttribute(menu, command);
  }
}
