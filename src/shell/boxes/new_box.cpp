/*
 * Runs the single modal input box. g_newBox is made once and reused, and g_newBoxType holds the
 * open kind, or -1 when closed. OpenNewBox resets the box's state, fields and layout for the
 * requested type. The key, hover, release and drag handlers act only while a box is open: they
 * edit the current field and start the confirm. The confirm dispatches on the type to create a
 * board, note, problem or resource value, set the identity or window size, or hand over to the
 * password and sentry routines. A confirm returning true closes the box; false leaves it open for
 * another try.
 */
#include "shell/boxes/new_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/assessment_window.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/value_order.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/state/app_state.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/hosting.h"
#include "platform/gbk.h"
#include "platform/key_code.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shell/commands/command_targets.h"
#include "shell/input/input_routing.h"
#include "shell/view/assistant_panels.h"
#include "shell/view/main_view.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/service_config.h"
#include "storage/user_identity.h"
#include "storage/workspace_header.h"

std::atomic<int32_t> g_newBoxType{-1};
NEWBOX* g_newBox = nullptr;

const char* const kPasswordMessages[4] = {"两次密码不同", "没有密码", "原密码不正确", "密码不正确"};

// The whole text buffer is zeroed before the name is set, so no bytes of an earlier name survive;
// the key is copied only when one is given.
void QueueNameEvent(std::unique_ptr<ChangeEvent> event, std::string_view name,
                    const ObjectKey* key) {
  if (!event) return;
  std::memset(event->text, 0, sizeof event->text);
  SetChangeEventName(event.get(), name);
  if (key) event->key = *key;
  QueueChangeEvent(std::move(event));
}

// Example: corner (100, 200) gives a box spanning 100..367 by 200..332, the text at (126, 250) and
// OK at (183, 287).
void LayoutSmallBox(NEWBOX& b, int32_t x0, int32_t y0) {
  b.x0 = x0;
  b.y0 = y0;
  b.x1 = x0 + 267;
  b.y1 = y0 + 132;
  b.textPos[0] = {x0 + 26, y0 + 50};
  b.okX = x0 + 83;
  b.okY = b.y1 - 45;
}

// Example: an 800 x 600 window gives a box spanning 273..528 by 210..390, fields starting at x 335
// and 419 on y 266, and OK at (350, 345).
void LayoutWindowSizeBox(NEWBOX& b, int32_t w, int32_t h) {
  b.x0 = w / 2 - 127;
  b.y0 = h / 2 - 90;
  b.x1 = w / 2 + 128;
  b.y1 = h / 2 + 90;
  b.textPos[0] = {b.x0 + 62, b.y0 + 56};
  b.textPos[1] = {b.x0 + 146, b.y0 + 56};
  b.okX = w / 2 - 50;
  b.okY = b.y1 - 45;
}

namespace {

// Most resource values a case holds; at this count a confirm adds nothing yet still closes the
// box.
constexpr int kMaxResources = 30;
// A typed window side is clamped into this range.
constexpr int kWindowSizeMin = 300;
constexpr int kWindowSizeMax = 3840;

void LayoutIdentityBox(NEWBOX& b, int w, int h) {
  b.x0 = w / 2 - 181;
  b.y0 = h / 2 - 87;
  b.x1 = w / 2 + 182;
  b.y1 = h / 2 + 88;
  b.textPos[0] = {b.x0 + 36, b.y0 + 127};
  b.okX = w / 2 + 49;
  b.okY = b.y0 + 118;
}

void PlaceCloseButton(NEWBOX& b) {
  b.closeX = b.x1 - 47;
  b.closeY = b.y0 + 2;
}

// The area strictly between two corners.
Rect Between(int left, int top, int right, int bottom) { return {left, top, right - left, bottom - top}; }

std::string TextOf(const TextField& field) { return std::string(field.Text()); }

// ---- confirms of this file ----

bool ConfirmNewBoard(NEWBOX& b) {
  // Any non-zero result from NewBoard keeps the box open. The board list is redrawn only when the
  // manager shows tab 0.
  if (NewBoard(TextOf(b.fields[0]).c_str(), b.index) != 0) return false;
  if (ShownBoardManagerTab() == 0) {
    BoardManagerLayout();
    RedrawBoardList();
  }
  return true;
}

bool ConfirmNewNote(NEWBOX& b) {
  // With no boards in the first frame, the box closes without creating a note.
  if (g_frameTable[0].header.boardCount == 0) return true;
  ObjectKey key{};
  // The key is made from the note kind given at opening. A negative NewCase result keeps the box
  // open.
  MakeObjectKey(static_cast<uint16_t>(b.noteKind), &key);
  if (NewCase(TextOf(b.fields[0]).c_str(), &key, static_cast<uint16_t>(b.noteKind)) < 0)
    return false;
  BoardManagerDrawStatusBar(ShownBoard());
  const int32_t tab = ShownBoardManagerTab();
  if (tab == 1) BoardManagerLayoutListTab();
  if (tab == 0) RedrawBoardList();
  RightBarSelection sel;
  // If the right bar has a sentry selected, its highlights are applied again.
  if (GetRightBarSelection(&sel) && sel.sentry >= 0) ApplySentryHighlights(sel.sentry);
  return true;
}

bool ConfirmNewProblem(NEWBOX& b) {
  const std::string name = TextOf(b.fields[0]);
  // A negative index keeps the box open. On success a label opens for the problem, the right bar
  // is rebuilt, the statuses are counted and the peers are sent the name.
  const int index = CreateProblem(name.c_str());
  if (index < 0) return false;
  OpenNewProblemLabel(index);
  RightBarProblemsChanged(false);
  RightBarLayout();
  CountProblemStatuses(index);
  QueueNameEvent(NewChangeEvent(NEW_PROBLEM), name);
  return true;
}

bool ConfirmAddResource(NEWBOX& b) {
  const int slot = b.index - kRegionCardBase;
  // index holds the card's region, so the slot is its offset from kRegionCardBase.
  CCaseView* view = slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
  // A peer's change may have replaced the card since the box opened.
  if (!view || !view->record || !b.target.StillThere()) return true;
  const NodeRef ref = view->ref;
  {
    // The record is edited under the case store lock; the save below is the variant that expects
    // that lock held.
    std::lock_guard<CriticalSection> lock(g_caseStoreLock);
    CaseRecord* r = view->record;
    const int n = r->valueCount;
    if (n >= kMaxResources) return true;
    std::memset(r->valueNames[n], 0, sizeof r->valueNames[n]);
    // The name slot is zeroed first so a shorter name leaves no old bytes, and the copy is bounded
    // by the slot's size.
    GbkCopyToField(r->valueNames[n], sizeof r->valueNames[n], TextOf(b.fields[0]));
    r->values[n] = 0;
    // A sync that shortened the list leaves the old entry behind the count;
    // a peer gives the new value a cleared one, and so does this copy.
    r->overlayValues[n] = OverlayValue{};
    r->valueCount = static_cast<uint16_t>(n + 1);
    // The new value starts at 0 and gets its id once the count includes it; peers hear of it only
    // when NewValueEvent returns an event.
    GiveNewValueId(*r, n);
    view->UpdatePageScroll(2);
    SaveChangedRecordWithLockHeld(ref);
    if (auto event = NewValueEvent(ADD_VALUE, ref, *r, n)) QueueChangeEvent(std::move(event));
  }
  // Runs after the lock is released.
  RefreshAssessmentsForChangedNode(ref);
  return true;
}

bool ConfirmIdentity(NEWBOX& b) {
  const std::string name = TextOf(b.fields[0]);
  if (name.empty()) return false;  // a peer list of nameless users helps nobody
  // A negative LoadUserIdentity keeps the box open; otherwise the name goes into the zeroed
  // userName and is saved.
  if (LoadUserIdentity(name) < 0) return false;
  std::memset(g_serviceConfig.userName, 0, sizeof g_serviceConfig.userName);
  std::memcpy(g_serviceConfig.userName, name.data(), name.size());
  SaveServiceConfig();
  // A failed hosting start still closes the box; only a started server sets the collab indicator.
  if (StartHosting() != kServerStarted) return true;
  SetCollabIndicator(1);
  return true;
}

bool ConfirmWindowSize(NEWBOX& b) {
  int32_t workW = 0, workH = 0;
  GetWorkAreaSize(&workW, &workH);
  int w = FieldNumber(b.fields[0]);
  int h = FieldNumber(b.fields[1]);
  // An empty field counts as 0, whatever FieldNumber returned.
  if (b.fields[0].length() == 0) w = 0;
  if (b.fields[1].length() == 0) h = 0;
  // Both empty: the window takes the work-area size and is maximised. Otherwise an empty side
  // takes the work-area size and a typed side is clamped. Example: 200 and empty on a 1920 x 1040
  // work area give 300 x 1040, not maximised.
  if (w == 0 && h == 0) {
    EditWorkspaceHeader([workW, workH](WorkspaceHeader& header) {
      header.windowWidth = static_cast<uint16_t>(workW);
      header.windowHeight = static_cast<uint16_t>(workH);
    });
    SaveWorkspaceHeader();
    g_window.keepPosition = 0;
    SetTopBarMaximised(1);
  } else {
    w = w == 0 ? workW : std::clamp(w, kWindowSizeMin, kWindowSizeMax);
    h = h == 0 ? workH : std::clamp(h, kWindowSizeMin, kWindowSizeMax);
    EditWorkspaceHeader([w, h](WorkspaceHeader& header) {
      header.windowWidth = static_cast<uint16_t>(w);
      header.windowHeight = static_cast<uint16_t>(h);
    });
    SaveWorkspaceHeader();
    g_window.keepPosition = -1;
    SetTopBarMaximised(0);
  }
  // The size is read back from the saved header, so the window uses the stored 16-bit values.
  g_window.width = g_workspaceHeader.windowWidth;
  g_window.height = g_workspaceHeader.windowHeight;
  g_appState = RESTART_WINDOW;
  BoardManagerLayout();
  RightBarLayout();
  LayoutAssistantPanels();
  if (g_mainView) g_mainView->StretchBackdrop();
  return true;
}

}  // namespace

// ---- the object ----

NEWBOX::NEWBOX() {
  // Starts with one 20-character field; the letter size is measured in the box font, with the
  // width kept at least 1.
  ResetFields({20});
  setfont(14, 0, "宋体");
  letterWidth = std::max(1, textwidth("a"));
  letterHeight = textheight("a");
}

NEWBOX::~NEWBOX() { FreeImages(); }

// One field is made per limit, then the list is padded to kNewBoxFields full-size fields so
// fields[current] stays in range for every type. fieldCount counts only the given limits. Example:
// {5, 5} gives two 5-character fields, four padding fields and fieldCount 2.
void NEWBOX::ResetFields(std::initializer_list<int> limits) {
  fields.clear();
  for (int limit : limits) fields.emplace_back(limit);
  while (fields.size() < kNewBoxFields) fields.emplace_back(LineEditor::kTextSize);
  fieldCount = static_cast<int32_t>(limits.size());
  current = 0;
}

void CreateNewBox() {
  // Made only once; later calls reuse the box but still mark it closed and reload its images.
  if (!g_newBox) g_newBox = new NEWBOX();
  g_newBoxType = -1;
  LoadNewBoxImages();
}

void FreeNewBox() {
  delete g_newBox;
  g_newBox = nullptr;
  g_newBoxType = -1;
}

void CloseNewBox() { g_newBoxType = -1; }

// Example: an 800 x 600 window puts the corner at (267, 234), half of 267 x 132 back from the
// middle.
void CentreNewBoxPoint() {
  g_boardView.rightClickX = g_window.width / 2 - 133;
  g_boardView.rightClickY = g_window.height / 2 - 66;
}

bool NewBoxMade() { return g_newBox != nullptr; }

bool NewBoxOpen() { return g_newBoxType.load() != -1; }

// Does nothing until CreateNewBox has made the box. Each open clears the message, hover, drag,
// target and button flags before the type's own set-up, so nothing carries over from the last box.
void OpenNewBox(int32_t type, int32_t index, int32_t argument) {
  if (!g_newBox) return;
  NEWBOX& b = *g_newBox;
  g_newBoxType = type;
  b.type = type;
  b.index = index;
  b.editable = 1;
  b.message = kMessageNone;
  b.okHover = b.closeHover = 0;
  b.dragFlag = 0;
  b.hasOk = true;
  b.hasClose = true;
  b.target = {};
  const int W = g_window.width, H = g_window.height;
  const int px = g_boardView.rightClickX, py = g_boardView.rightClickY;
  switch (type) {
    case BOX_NEW_BOARD:
      b.ResetFields({20});
      LayoutSmallBox(b, px, py);
      break;
    case BOX_NEW_NOTE:
      b.ResetFields({30});
      b.noteKind = argument;
      LayoutSmallBox(b, px, py);
      break;
    case BOX_ADD_RESOURCE: {
      b.ResetFields({15});
      LayoutSmallBox(b, px, py);
      const int slot = index - kRegionCardBase;
      if (slot >= 0 && slot < kCaseSlots && g_caseViews[slot])
        b.target = MenuTarget::OfCase(g_caseViews[slot]->ref);
      break;
    }
    case BOX_NEW_PROBLEM:
      b.ResetFields({31});
      // A non-zero index puts the box at x = window width - 478 instead of at the click point.
      LayoutSmallBox(b, index != 0 ? W - 478 : px, py);
      break;
    case BOX_IDENTITY:
      b.ResetFields({24});
      LayoutIdentityBox(b, W, H);
      break;
    case BOX_WINDOW_SIZE: {
      b.ResetFields({5, 5});
      LayoutWindowSizeBox(b, W, H);
      std::snprintf(b.sizeLabel, sizeof b.sizeLabel, "当前: %d x %d (不填则最大化)",
                    g_workspaceHeader.windowWidth, g_workspaceHeader.windowHeight);
      break;
    }
    case BOX_SET_PASSWORD:
      b.ResetFields({30, 30});
      LayoutPasswordBox(b, W, H, true);
      break;
    case BOX_CHANGE_PASSWORD:
      b.ResetFields({30, 30, 30});
      LayoutPasswordBox(b, W, H, true);
      break;
    case BOX_UNLOCK:
      b.ResetFields({30});
      b.hasOk = b.hasClose = false;
      LayoutPasswordBox(b, W, H, true);
      break;
    case BOX_OPTIONS:
      b.ResetFields({3});
      b.hasOk = b.hasClose = false;
      OpenOptionsPanel(b);
      break;
    case BOX_NEW_SENTRY:
    case BOX_REDEPLOY_SENTRY:
      OpenSentryBox(b, type, index);
      break;
    // An unknown type closes the box again and loads no images.
    default:
      g_newBoxType = -1;
      return;
  }
  if (b.hasClose) PlaceCloseButton(b);
  LoadNewBoxImages();
}

bool ConfirmNewBox(InputState& input) {
  NEWBOX& b = *g_newBox;
  switch (b.type) {
    case BOX_NEW_BOARD: return ConfirmNewBoard(b);
    case BOX_NEW_NOTE: return ConfirmNewNote(b);
    case BOX_NEW_PROBLEM: return ConfirmNewProblem(b);
    case BOX_ADD_RESOURCE: return ConfirmAddResource(b);
    case BOX_IDENTITY: return ConfirmIdentity(b);
    case BOX_WINDOW_SIZE: return ConfirmWindowSize(b);
    case BOX_SET_PASSWORD:
    case BOX_CHANGE_PASSWORD:
    case BOX_UNLOCK: return ConfirmPasswordBox(input, b);
    case BOX_NEW_SENTRY:
    case BOX_REDEPLOY_SENTRY: return ConfirmSentryBox(b);
    // Types with no confirm of their own, such as the options panel, close at once.
    default: return true;
  }
}

namespace {

bool IsPasswordBox(int type) {
  return type == BOX_SET_PASSWORD || type == BOX_CHANGE_PASSWORD || type == BOX_UNLOCK;
}

// A false confirm leaves the box open, for example after a failed create or an empty identity
// name.
void Confirm(InputState& input) {
  if (ConfirmNewBox(input)) CloseNewBox();
}

}  // namespace

void NewBoxOnKey(InputState& input, KeyCode key) {
  if (!g_newBox || g_newBoxType == -1) return;
  NEWBOX& b = *g_newBox;
  // Enter clears the selection and confirms in every box type, the options and unlock boxes
  // included.
  if (key == kKeyEnter) {
    b.Field().SetSelection(FieldSelection::NONE);
    Confirm(input);
    return;
  }
  if (key == kKeyEsc) {
    // The unlock box cannot be dismissed with Esc.
    if (b.type == BOX_UNLOCK) return;
    b.Field().SetSelection(FieldSelection::NONE);
    CloseNewBox();
    return;
  }
  if (b.type == BOX_OPTIONS) return;
  if (key == '\t') {
    if (!b.editable) return;
    b.Field().SetSelection(FieldSelection::NONE);
    // Tab cycles fields only in these multi-field boxes; example: with fieldCount 3, current 2
    // goes back to 0. Other boxes only lose their selection.
    if (b.type == BOX_SET_PASSWORD || b.type == BOX_WINDOW_SIZE || b.type == BOX_CHANGE_PASSWORD ||
        b.type == BOX_NEW_SENTRY || b.type == BOX_REDEPLOY_SENTRY)
      b.current = (b.current + 1) % b.fieldCount;
    return;
  }
  // Up and down are swallowed, and a box that is not editable drops every other key.
  if (key == kKeyUp || key == kKeyDown) return;
  if (!b.editable) return;
  if (IsPasswordBox(b.type)) EditPasswordField(b.Field(), key);
  else b.Field().Edit(key);
}

void NewBoxOnHover(InputState& input, int32_t x, int32_t y) {
  if (!g_newBox || g_newBoxType == -1) return;
  NEWBOX& b = *g_newBox;
  // Both hover flags are reset on each call and set again below only for the button under the
  // pointer.
  b.okHover = b.closeHover = 0;
  const PointerFrame p = PointerAt(input, x, y);
  switch (b.type) {
    case BOX_NEW_BOARD:
    case BOX_NEW_NOTE:
    case BOX_NEW_PROBLEM:
    case BOX_ADD_RESOURCE:
      // A click in the text band puts the caret at the clicked x, measured from the text start
      // using letterWidth.
      if (ClickedOn(Between(b.x0 + 18, b.y0 + 42, b.x0 + 248, b.y0 + 72), p))
        PlaceCaretAtX(b.fields[0], x, b.textPos[0].x, b.letterWidth);
      break;
    case BOX_IDENTITY:
      if (ClickedOn(Between(b.x0 + 29, b.y0 + 119, b.x0 + 211, b.y0 + 151), p))
        PlaceCaretAtX(b.fields[0], x, b.textPos[0].x, b.letterWidth);
      break;
    case BOX_WINDOW_SIZE:
    case BOX_SET_PASSWORD:
    case BOX_CHANGE_PASSWORD:
      for (int i = 0; i < b.fieldCount; ++i)
        if (ClickedOn(AreaFrom(b.textPos[i].x, b.textPos[i].y, 193, 30), p)) b.current = i;
      break;
    case BOX_NEW_SENTRY:
    case BOX_REDEPLOY_SENTRY:
      SentryBoxClick(b, p);
      break;
    case BOX_OPTIONS:
      // The options panel renders its own controls and has no OK or close button to check.
      RenderOptionsPanel(b);
      return;
    default:
      break;
  }
  if (!b.hasOk) return;
  ButtonState look = ButtonState::kNormal;
  // A finished click on OK clears leftReleased and confirms, leaving okHover at 0.
  if (ButtonBehavior(AreaFrom(b.okX, b.okY, 100, 32), p, look)) {
    input.leftReleased = 0;
    b.Field().SetSelection(FieldSelection::NONE);
    Confirm(input);
    return;
  }
  b.okHover = look != ButtonState::kNormal ? 1 : 0;
  if (!b.hasClose) return;
  if (ButtonBehavior(AreaFrom(b.closeX, b.closeY, 45, 20), p, look)) {
    input.leftReleased = 0;
    CloseNewBox();
    return;
  }
  b.closeHover = look != ButtonState::kNormal ? 1 : 0;
}

void NewBoxOnRelease(const PointerFrame& p) {
  if (!g_newBox || g_newBoxType == -1) return;
  NEWBOX& b = *g_newBox;
  // A release that the options panel handles returns before the drag ends.
  if (b.type == BOX_OPTIONS && OptionsPanelRelease(b, p)) return;
  b.dragFlag = 0;
  AdvanceSelection(b.Field());
}

int32_t NewBoxOnDrag(InputState& input, int32_t x, int32_t y, DragEvent event) {
  if (!g_newBox || g_newBoxType == -1) return 0;
  NEWBOX& b = *g_newBox;
  // The drag end clears the flag and the input's capture, and always reports 1.
  if (event == kDragEnd) {
    b.dragFlag = 0;
    ResetDragCapture(input);
    return 1;
  }
  if (b.dragFlag) return 0;
  const Point at = b.textPos[b.current];
  // The current field's text band is 15 high and as wide as the type gives. A sentry field is 7
  // per character and 30 high; example: 10 characters give 70 x 30.
  int w = 0, h = 15;
  switch (b.type) {
    case BOX_NEW_NOTE: w = 225; break;
    case BOX_NEW_BOARD:
    case BOX_IDENTITY:
    case BOX_NEW_PROBLEM: w = 150; break;
    case BOX_NEW_SENTRY:
      w = b.Field().length() * 7;
      h = 30;
      break;
    default: return 0;
  }
  if (Between(at.x, at.y, at.x + w, at.y + h).Contains(x, y)) {
    // A drag inside the band marks the text unless a selection already exists.
    if (b.Field().selection() == FieldSelection::NONE) b.Field().SetSelection(FieldSelection::MARKED);
    return 1;
  }
  // Outside the band, only the new-sentry box still reports 1.
  return b.type == BOX_NEW_SENTRY ? 1 : 0;
}
