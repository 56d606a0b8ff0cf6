/*
 * Runs the single rename box, which edits a case title or one of its values, a problem label or
 * description, an element or sentry description, or a board-manager row in place. OpenRenameBox
 * resets the box, and OpenForRegion chooses the target, position, length limit and starting text.
 * Key, hover and drag handlers feed the text field. Enter goes through Apply, which rechecks the
 * target, writes and saves the record and queues change events. g_renameBoxOpen gates the key,
 * hover, drag and draw handlers, and g_renameBox is created by CreateRenameBox and deleted by
 * FreeRenameBox.
 */
#include "shell/boxes/rename_box.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/assessment_window.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "board/cases/stored_case_changes.h"
#include "board/cases/value_order.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_events.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/blit.h"
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "platform/line_editor_draw.h"
#include "platform/text.h"
#include "shell/bars/ticker.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/command_targets.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"

// Open flag kept as an atomic byte. g_renameBox is the one instance that every function here
// shares.
std::atomic<uint8_t> g_renameBoxOpen{0};
RenameBox* g_renameBox = nullptr;

namespace {

constexpr color_t kSelectedText = 0xFF161418;

// Card regions are numbered from kRegionCardBase, so kRegionCardBase + 3 gives slot 3. A slot
// outside 0..kCaseSlots−1 yields nullptr instead of indexing g_caseViews.
CCaseView* CardOfRegion(int region) {
  const int slot = region - kRegionCardBase;
  return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
}

// Every rename box has one size; only where it opens differs.
void Standard(RenameBox& b, int x, int y) {
  // Opening at (200, 100) gives a box from (200, 100) to (467, 231), with the text at (226, 150).
  b.x0 = x;
  b.y0 = y;
  b.x1 = x + 267;
  b.y1 = y + 131;
  b.textPos = {x + 26, y + 50};
}

// Beside the right bar, level with the row it renames.
void RightBarBox(RenameBox& b, int rowTop) { Standard(b, g_window.width - 478, rowTop); }

// Replaces the field with a fresh one of the given limit and then sets the text. openedText is
// read back from the field rather than taken from the argument, so Apply compares against what the
// field actually held.
void SetLimitAndText(RenameBox& b, int limit, std::string_view text) {
  b.field = TextField(limit);
  b.field.SetText(text);
  b.openedText = b.field.Text();
}

// List 0 holds problems, 1 elements and 2 sentries, as used below.
int RowTop(int list, int index) {
  return RightBarRowTop(list, index);
}

// Returns false when the region has no rename box.
bool OpenForRegion(RenameBox& b, int region, int kind, int x, int y, int index) {
  // Card regions: the value kinds open at the caller's x and y. Every other kind renames the card
  // title, opening at the card corner plus (6, 32) with a 30-byte limit.
  if (IsCardRegion(region)) {
    CCaseView* view = CardOfRegion(region);
    if (!view || !view->record) return false;
    const CaseRecord* r = view->record;
    b.target = MenuTarget::OfCase(view->ref);
    // RESOURCE_NAME through STACKED_VALUE are treated as one contiguous range of value kinds.
    if (kind >= RESOURCE_NAME && kind <= STACKED_VALUE) {
      // The value line comes from a menu built earlier: it must still name
      // one of the case's values.
      if (index < 0 || index >= r->valueCount || index >= kNamedValues) return false;
      b.resource = index;
      // The raw value name is kept so ApplyValue can refuse the write if this index now names a
      // different value.
      std::memcpy(b.valueName, r->valueNames[index], sizeof b.valueName);
      Standard(b, x, y);
      const std::string name(FieldText(r->valueNames[index], sizeof r->valueNames[index]));
      // 16 bytes hold any int in decimal; -2147483648 is 11 characters plus the terminator.
      char text[16];
      if (kind == RESOURCE_NAME) {
        SetLimitAndText(b, 15, name);
      } else if (kind == RESOURCE_VALUE) {
        std::snprintf(text, sizeof text, "%d", r->values[index]);
        SetLimitAndText(b, 15, text);
        // The label becomes the drawn title for the value kinds.
        std::snprintf(b.label, sizeof b.label, "对 <%s> 改值", name.c_str());
      } else {
        std::snprintf(text, sizeof text, "%d", r->overlayValues[index].amount);
        SetLimitAndText(b, 15, text);
        std::snprintf(b.label, sizeof b.label, "对 <%s> 改叠加值", name.c_str());
      }
      return true;
    }
    Standard(b, view->x + 6, view->y + 32);
    SetLimitAndText(b, 30, FieldText(r->title, sizeof r->title));
    return true;
  }
  // Label regions are numbered from kRegionLabelBase, and the offset is the problem index. Card
  // regions are tested before this branch.
  if (region >= kRegionLabelBase) {
    const int p = region - kRegionLabelBase;
    const ProblemRecord* rec = GetProblemRecord(p);
    if (!rec) return false;
    b.problem = p;
    b.target = MenuTarget::OfProblem(p);
    Standard(b, x, y);
    SetLimitAndText(b, 32, FieldText(rec->name, sizeof rec->name));
    return true;
  }
  // Right-bar kinds depend on the current selection. A problem description uses sel.problem, an
  // element description uses sel.shownProblem with sel.element, and a sentry description uses
  // sel.sentry.
  if (region == RIGHT_BAR) {
    RightBarSelection sel;
    if (!GetRightBarSelection(&sel)) return false;
    if (kind == PROBLEM_DESCRIPTION || kind == ELEMENT_DESCRIPTION) {
      const int p = kind == PROBLEM_DESCRIPTION ? sel.problem : sel.shownProblem;
      const ProblemRecord* rec = GetProblemRecord(p);
      if (!rec) return false;
      b.problem = p;
      b.target = MenuTarget::OfProblem(p);
      if (kind == PROBLEM_DESCRIPTION) {
        RightBarBox(b, RowTop(0, p));
        SetLimitAndText(b, 32, FieldText(rec->name, sizeof rec->name));
      } else {
        const int e = sel.element;
        // The element index is checked against kProblemElements before it indexes elements.
        if (e < 0 || e >= kProblemElements) return false;
        b.element = e;
        RightBarBox(b, RowTop(1, e));
        SetLimitAndText(b, 32, FieldText(rec->elements[e].name, sizeof rec->elements[e].name));
      }
      return true;
    }
    if (kind == SENTRY_DESCRIPTION) {
      const SentryRecord* s = GetSentryRecord(sel.sentry);
      if (!s) return false;
      b.sentry = sel.sentry;
      b.target = MenuTarget::OfSentry(sel.sentry);
      RightBarBox(b, RowTop(2, sel.sentry));
      SetLimitAndText(b, 32, FieldText(s->name, sizeof s->name));
      return true;
    }
    return false;
  }
  // Tab 0 lists boards and tab 1 lists the cases of the board in frame 0. The box opens at the hit
  // row's top when the pointer is on a row, and at the caller's y otherwise.
  if (region == BOARD_MANAGER) {
    const int tab = ShownBoardManagerTab();
    ListHit hit;
    const bool onRow = tab == 0 ? BoardManagerBoardAt(&hit) : BoardManagerCaseAt(&hit);
    Standard(b, x, onRow ? hit.rowTop : y);
    SetLimitAndText(b, tab == 0 ? 20 : 30, "");
    if (g_currentFrame != 0 || !onRow) return true;  // opens empty, changes nothing
    b.frame = 0;
    if (tab == 0) {
      const BoardRecord* board = GetBoardRecord(0, hit.row);
      // A missing board record still opens the box, but target keeps the value reset in
      // OpenRenameBox.
      if (!board) return true;
      b.board = hit.row;
      // slot −1 tells Apply that this is a board rename rather than a case rename.
      b.slot = -1;
      b.target = MenuTarget::OfBoard(hit.row);
      SetLimitAndText(b, 20, FieldText(board->name, sizeof board->name));
    } else if (tab == 1) {
      // Cases are addressed by slot within the board shown in frame 0.
      b.board = g_boardOfFrame[0];
      b.slot = hit.row;
      const NodeRef ref{0, 0, b.board, hit.row};
      const CaseRecord* r = GetCaseRecord(ref);
      if (!r) return true;
      b.target = MenuTarget::OfCase(ref);
      SetLimitAndText(b, 30, FieldText(r->title, sizeof r->title));
    }
    return true;
  }
  return false;
}

// Copies the text into the field's encoding, capped at 160 bytes, and compares at most min(size,
// 160) bytes. For a 32-byte field, only the first 32 bytes decide, so a text that differs only
// past the field size counts as unchanged.
bool UnchangedName(const char* field, size_t size, std::string_view text) {
  char cut[160] = {};
  GbkCopyToField(cut, std::min(size, sizeof cut), text);
  return std::strncmp(cut, field, std::min(size, sizeof cut)) == 0;
}

// Works under the case-store lock. The event is created from the record before RenameCase changes
// it, then filled with its text and new name and queued. The assessment refresh runs only after
// the lock is released.
void ApplyCaseTitle(const NodeRef& ref, std::string_view title, bool refresh) {
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    CaseRecord* r = GetCaseRecord(ref);
    if (!r || UnchangedName(r->title, sizeof r->title, title)) return;
    auto event = NewFieldChangeEvent(RENAME_CASE, ref, *r);
    RenameCase(title, ref);
    if (event) {
      GbkCopyToField(event->text, sizeof event->text, "改名 case");
      SetChangeEventName(event.get(), title);
      QueueChangeEvent(std::move(event));
    }
  }
  if (refresh) RefreshAssessmentsForChangedNode(ref);
}

// The number is parsed before the lock is taken. Under the lock, the index is rechecked against
// the record's current count and kNamedValues. The stored value name must still match the one
// saved at opening byte for byte; otherwise nothing is written.
void ApplyValue(RenameBox& b, const NodeRef& ref, std::string_view text) {
  const int v = FieldNumber(b.field);
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* r = GetCaseRecord(ref);
  if (!r || b.resource < 0 || b.resource >= r->valueCount || b.resource >= kNamedValues) return;
  const int i = b.resource;
  if (std::memcmp(r->valueNames[i], b.valueName, sizeof b.valueName) != 0) return;
  if (b.kind == RESOURCE_NAME) {
    if (UnchangedName(r->valueNames[i], sizeof r->valueNames[i], text)) return;
    std::memset(r->valueNames[i], 0, sizeof r->valueNames[i]);
    GbkCopyToField(r->valueNames[i], sizeof r->valueNames[i], text);
  } else if (b.kind == RESOURCE_VALUE) {
    r->values[i] = v;
  } else {
    r->overlayValues[i].amount = v;
  }
  // Every value kind is stamped and saved while the lock is held. Stacked values skip the
  // assessment refresh, and the edit event is queued only when one could be built.
  StampValueEdit(*r, i);
  SaveChangedRecordWithLockHeld(ref);
  if (b.kind != STACKED_VALUE) RefreshAssessmentsForChangedNode(ref);
  if (auto event = NewValueEvent(EDIT_VALUE, ref, *r, i)) QueueChangeEvent(std::move(event));
}

void Apply(RenameBox& b) {
  const std::string text(b.field.Text());
  // Empty text, or text equal to the opening text, writes nothing. Retyping the same title
  // therefore queues no event.
  if (text.empty() || text == b.openedText) return;
  // A peer's change since the box opened may have put another object where
  // this one was: then nothing is written.
  if (!b.target.StillThere() || b.target.kind == MenuTarget::Kind::kNone) return;
  // The dispatch follows the region and kind in the same way OpenForRegion filled the fields.
  if (IsCardRegion(b.region)) {
    if (b.kind >= RESOURCE_NAME && b.kind <= STACKED_VALUE) ApplyValue(b, b.target.ref, text);
    else ApplyCaseTitle(b.target.ref, text, true);
    return;
  }
  // Problem labels and problem descriptions both rename the problem. A refusal from SetProblemName
  // stops before the save and the event.
  if (b.region >= kRegionLabelBase || (b.region == RIGHT_BAR && b.kind == PROBLEM_DESCRIPTION)) {
    ProblemRecord* p = GetProblemRecord(b.problem);
    if (!p || UnchangedName(p->name, sizeof p->name, text)) return;
    if (SetProblemName(b.problem, text.c_str()) != kProblemOk) return;
    ProblemLabelRenamed(b.problem);
    SaveProblemHead(b.problem);
    QueueNameEvent(NewProblemEvent(RENAME_PROBLEM, b.problem), text);
    return;
  }
  if (b.region == RIGHT_BAR && b.kind == ELEMENT_DESCRIPTION) {
    ProblemRecord* p = GetProblemRecord(b.problem);
    if (!p || UnchangedName(p->elements[b.element].name, sizeof p->elements[b.element].name, text))
      return;
    if (SetProblemElementName(b.problem, b.element, text.c_str()) != kProblemOk) return;
    SaveProblemElement(b.problem, b.element);
    QueueNameEvent(NewProblemEvent(ELEMENT_TEXT, b.problem, b.element), text);
    return;
  }
  if (b.region == RIGHT_BAR && b.kind == SENTRY_DESCRIPTION) {
    SentryRecord* s = GetSentryRecord(b.sentry);
    if (!s || UnchangedName(s->name, sizeof s->name, text)) return;
    if (SetSentryName(b.sentry, text.c_str()) != kSentryOk) return;
    SaveSentry(b.sentry);
    // The sentry event also receives a pointer to the record's date.
    QueueNameEvent(NewProblemEvent(RENAME_SENTRY, b.sentry), text, &s->date);
    return;
  }
  // Board-manager edits apply only while that panel is still open and frame 0 is current.
  if (b.region == BOARD_MANAGER && PanelIsOpen(BOARD_MANAGER) && g_currentFrame == 0) {
    if (b.slot < 0) {
      const BoardRecord* board = GetBoardRecord(0, b.board);
      if (!board || UnchangedName(board->name, sizeof board->name, text)) return;
      const NodeRef ref{0, 0, b.board, 0};
      if (RenameBoard(text.c_str(), ref) != kBoardOk) return;
      RedrawBoardList();
      if (auto event = NewBoardEvent(RENAME_BOARD, 0, b.board)) {
        GbkCopyToField(event->text, sizeof event->text, "改名白板");
        SetChangeEventName(event.get(), text);
        QueueChangeEvent(std::move(event));
      }
    } else {
      // A case renamed from the board manager does not refresh assessments.
      ApplyCaseTitle(b.target.ref, text, false);
    }
  }
}

}  // namespace

// Creates the instance only once. Every call remeasures the letter size, marks the box closed and
// reloads its images. letterWidth is at least 1, so caret placement never receives a zero width.
void CreateRenameBox() {
  if (!g_renameBox) g_renameBox = new RenameBox();
  setfont(14, 0, "宋体");
  g_renameBox->letterWidth = std::max(1, textwidth("a"));
  g_renameBox->letterHeight = textheight("a");
  g_renameBoxOpen = 0;
  LoadRenameBoxImages();
}

// Works without an instance, since deleting nullptr does nothing, and leaves the box pointer and
// open flag cleared.
void FreeRenameBox() {
  if (g_renameBox) {
    FreeImage(&g_renameBox->boxImage);
    for (int i = 0; i < 2; ++i) {
      FreeImage(&g_renameBox->okImages[i]);
      FreeImage(&g_renameBox->closeImages[i]);
    }
  }
  delete g_renameBox;
  g_renameBox = nullptr;
  g_renameBoxOpen = 0;
}

// Under the workday skin the buttons use the black skin's images, as in the new box.
void LoadRenameBoxImages() {
  if (!g_renameBox) return;
  RenameBox& b = *g_renameBox;
  const int skin = CurrentSkinColumn();
  const int buttonSkin = skin == SKIN_WORKDAY ? SKIN_BLACK : skin;
  LoadSkinImage(&b.boxImage, SkinImageName(skin, "RENBOX_GEN"));
  LoadSkinImage(&b.okImages[0], SkinImageName(buttonSkin, "RENBOX_YES_0"));
  LoadSkinImage(&b.okImages[1], SkinImageName(buttonSkin, "RENBOX_YES_1"));
  LoadSkinImage(&b.closeImages[0], SkinImageName(buttonSkin, "RENBOX_NO_0"));
  LoadSkinImage(&b.closeImages[1], SkinImageName(buttonSkin, "RENBOX_NO_1"));
}

// Resets every per-open field before OpenForRegion, so no value from a previous target remains. If
// OpenForRegion fails, the box stays closed. The buttons are placed from the final rectangle: a
// box at (200, 100)–(467, 231) puts the close button at (420, 102) and OK at (283, 186).
void OpenRenameBox(int32_t region, int32_t kind, int32_t x, int32_t y, int32_t index) {
  if (!g_renameBox) return;
  RenameBox& b = *g_renameBox;
  b.region = region;
  b.kind = kind;
  b.resource = -1;
  b.frame = b.board = b.slot = -1;
  b.problem = b.element = b.sentry = -1;
  b.label[0] = '\0';
  b.target = {};
  b.openedText.clear();
  std::memset(b.valueName, 0, sizeof b.valueName);
  b.okHover = b.closeHover = 0;
  b.dragFlag = 0;
  // Default 30-byte field; OpenForRegion replaces it with the target's limit.
  b.field = TextField(30);
  if (!OpenForRegion(b, region, kind, x, y, index)) {
    g_renameBoxOpen = 0;
    return;
  }
  g_renameBoxOpen = 1;
  b.closeX = b.x1 - 47;
  b.closeY = b.y0 + 2;
  b.okX = b.x0 + 83;
  b.okY = b.y1 - 45;
}

void CloseRenameBox() { g_renameBoxOpen = 0; }

bool RenameBoxOpen() { return g_renameBoxOpen.load() != 0; }

// Enter applies and then closes, whether or not Apply wrote anything. Esc closes without applying,
// and every other key edits the field.
void RenameBoxOnKey(KeyCode key) {
  if (!g_renameBox || g_renameBoxOpen == 0) return;
  RenameBox& b = *g_renameBox;
  if (key == kKeyEnter) {
    b.field.SetSelection(FieldSelection::NONE);
    Apply(b);
    CloseRenameBox();
    return;
  }
  if (key == kKeyEsc) {
    b.field.SetSelection(FieldSelection::NONE);
    CloseRenameBox();
    return;
  }
  b.field.Edit(key);
}

// Runs for each pointer position. Both hover flags are cleared first and then set from the button
// state. A completed OK click acts as Enter, and the close button only closes.
void RenameBoxOnHover(InputState& input, int32_t x, int32_t y) {
  if (!g_renameBox || g_renameBoxOpen == 0) return;
  RenameBox& b = *g_renameBox;
  const PointerFrame p = PointerAt(input, x, y);
  ButtonState look = ButtonState::kNormal;
  b.okHover = b.closeHover = 0;
  if (ButtonBehavior(AreaFrom(b.okX, b.okY, 100, 32), p, look)) {
    // The release is cleared so later handlers of this input don't also act on it.
    input.leftReleased = 0;
    RenameBoxOnKey(kKeyEnter);
    return;
  }
  b.okHover = look != ButtonState::kNormal ? 1 : 0;
  if (ButtonBehavior(AreaFrom(b.closeX, b.closeY, 45, 20), p, look)) {
    input.leftReleased = 0;
    CloseRenameBox();
    return;
  }
  b.closeHover = look != ButtonState::kNormal ? 1 : 0;
  // The text line left of the OK button places the caret.
  if (ClickedOn({b.x0, -1, b.okX - b.x0, 1 << 20}, p)) PlaceCaretAtX(b.field, x, b.textPos.x, b.letterWidth);
}

// Only drag steps count. A step strictly inside the 105×15 strip at the box's top-left starts a
// marked selection, and only when no selection is active and dragFlag is 0. With x0 = 200, that
// means x from 201 to 304.
void RenameBoxOnDrag(int32_t x, int32_t y, DragEvent event) {
  if (!g_renameBox || g_renameBoxOpen == 0 || event != kDragStep) return;
  RenameBox& b = *g_renameBox;
  if (b.dragFlag == 0 && b.field.selection() == FieldSelection::NONE && x > b.x0 &&
      x < b.x0 + 105 && y > b.y0 && y < b.y0 + 15)
    b.field.SetSelection(FieldSelection::MARKED);
}

// Runs even while the box is closed: it clears the drag flag and advances the field's selection
// state.
void RenameBoxOnRelease() {
  if (!g_renameBox) return;
  g_renameBox->dragFlag = 0;
  AdvanceSelection(g_renameBox->field);
}

// Draws the background, then the buttons by hover state, then a title chosen by kind. The value
// kinds show the label built at opening; any kind not listed, such as a case title, gets the
// default title.
void DrawRenameBox() {
  if (!g_renameBox || g_renameBoxOpen == 0) return;
  RenameBox& b = *g_renameBox;
  const int skin = CurrentSkinColumn();
  putimage_alphatransparent(nullptr, b.boxImage, b.x0, b.y0, 0xFF000000, 255);
  putimage_alphatransparent(nullptr, b.okImages[b.okHover ? 1 : 0], b.okX, b.okY, 0xFF000000, 255);
  putimage_alphatransparent(nullptr, b.closeImages[b.closeHover ? 1 : 0], b.closeX, b.closeY,
                            0xFF000000, 255);
  const char* title = "改名";
  switch (b.kind) {
    case RESOURCE_NAME: title = "修改资源名"; break;
    case RESOURCE_VALUE:
    case STACKED_VALUE: title = b.label; break;
    case PROBLEM_DESCRIPTION: title = "修改问题描述"; break;
    case ELEMENT_DESCRIPTION: title = "修改要素描述"; break;
    case SENTRY_DESCRIPTION: title = "修改岗哨描述"; break;
    default: break;
  }
  setbkmode(TRANSPARENT);
  setfont(13, 0, "微软雅黑");
  setcolor(NewBoxTitleColour(skin));
  outtextxy(b.x0 + 6, b.y0 + 3, title);
  setfont(14, 0, "宋体");
  // Uses the new box's skin colours for the text and selection background, a fixed colour for
  // selected text, and 15 in the last slot.
  const FieldLook look{NewBoxFieldColour(skin), kSelectedText, NewBoxSelectionBack(skin), 15};
  DrawLineEditor(b.field, nullptr, b.textPos, look, g_caretBlink.Shown());
}
