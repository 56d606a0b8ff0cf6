// The assistant window's layout and its per-frame behaviour: a pending
// send, the streamed answer carried into the Report panel, the list's
// hover, clicks and scrolling, moving the window.
#include <algorithm>

#include "assistant/ask_panel.h"
#include "assistant/assistant_look.h"
#include "assistant/assistant_window.h"
#include "assistant/chat_client.h"
#include "assistant/report_panel.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/key_code.h"
#include "platform/window.h"
#include "storage/product_config.h"
#include "storage/workspace_header.h"

namespace {

// Matches the 40-pixel row pitch of DrawSessionList; the clickable part of a row is shorter (see
// RowArea).
constexpr int kRowHeight = 40;
constexpr int kRowWidth = 187;

}  // namespace

// ---- start and layout ------------------------------------------------------------

void CAssistantWindow::Start() {
  MeasureCaption("助手", &tabWidth, &tabHeight);
  tabWidth += 20;
  tabHeight += 7;
  Layout();
  RebuildImages();
  {
    std::lock_guard lock(g_answerLock);
    // The count is reset under the lock because the chat thread resolves ids against it.
    g_assistantSlotCount = 0;
  }
  sessionCount = 0;
  NewSession(kNewFreeChat, "Chat", "", NodeRef{-1, -1, 0, 0});
}

CAssistantWindow::~CAssistantWindow() {
  delimage(background_);
  delimage(list_);
  for (PIMAGE* group : {tabs_, rows_, sendIcon_, buttons_})
    for (int i = 0; i < 2; ++i) delimage(group[i]);
  for (PIMAGE& img : wait_) delimage(img);
}

void CAssistantWindow::Layout() {
  const bool grid = IsOptionOn(OptionSwitch::GRID_AND_RULER);
  left = grid ? 239 : 213;
  const int h = g_window.height;
  // Taller screens get a smaller share. For example, a 900-pixel window without the grid gives
  // (900 - 209) * 0.9 = 621 pixels of height.
  const double scale = h > 999 ? 0.85 : h > 799 ? 0.9 : 1.0;
  const int base = grid ? 234 : 209;
  height = static_cast<int32_t>((h - base) * scale);
  // The window is centred in the remaining space, then pushed down by 130 (155 with the grid).
  // With h 900: 345 - 310 + 130 = 165.
  top = (h - base) / 2 - height / 2 + (grid ? 155 : 130);
  width = 208;
  // Puts the selected row near the middle of the visible rows. For example, selected 10 with 12
  // rows gives firstRow 4, which Place then clamps.
  firstRow = selected >= 0 ? std::max(0, selected - std::max(1, (height - 80) / kRowHeight) / 2) : 0;
  const int oldListHeight = listHeight;
  Place();
  // Images are rebuilt only once they exist (after Start) and only when listHeight changed.
  if (background_ && oldListHeight != listHeight) RebuildImages();
}

void CAssistantWindow::UpdateRect() {
  Place();
  SaveWorkspaceHeader();
}

void CAssistantWindow::Place() {
  listTop = top + 69;
  listHeight = std::max(1, height - 80);
  visibleRows = std::max(1, listHeight / kRowHeight);
  const double track = std::max(1, listHeight - 80);
  const int count = g_assistantSlotCount;
  // Fewer conversations than rows (none at all included) fill the track.
  thumbHeight = count > visibleRows ? track / (static_cast<double>(count) / visibleRows) : track;
  // Each conversation owns track / count pixels of the track. For example, a 400-pixel track with
  // 20 conversations in 10 rows gives a 200-pixel thumb that moves 20 pixels per row.
  pixelsPerRow = count > 0 ? track / count : 0;
  // Keeps the last page full: 20 conversations in 10 rows allow at most firstRow 10.
  firstRow = std::clamp(firstRow, 0, std::max(0, count - visibleRows));
  thumbOffset = static_cast<int32_t>(firstRow * pixelsPerRow);
  PlacePanel(ASSISTANT, left, top, width, height);
}

// ---- requests and selection --------------------------------------------------------

bool CAssistantWindow::StartRequest(int index, bool rebuild, bool takeQuestion) {
  // A non-negative g_llmStatus means a request is already active, and only one runs at a time.
  if (g_llmStatus.load() >= 0 || index < 0 || index >= g_assistantSlotCount) return false;
  if (rebuild) Rebuild(index);
  // The question is taken only when the Ask editor shows this conversation, compared by id, since
  // that editor may be bound elsewhere.
  if (takeQuestion && g_askPanel && g_askPanel->editor &&
      g_askPanel->editor->ConversationId() == g_assistantSlots[index].id)
    g_askPanel->editor->WriteBack(kWriteQuestion);
  if (!StartLlmRequest(index, sessions_[index].kind)) return false;
  waitFrame[index] = 0;
  lastRequest = index;
  paintCounter = 0;
  return true;
}

void CAssistantWindow::Select(InputState& input, int r) {
  selected = r;
  if (g_reportPanel) {
    // keepText false makes each panel write the previous conversation's edits back before its
    // editor moves to r.
    OpenPanelInFront(input, REPORT);
    g_reportPanel->BindSession(r, false);
  }
  if (g_askPanel) {
    OpenPanelInFront(input, ASK);
    g_askPanel->BindSession(r, false);
  }
}

// ---- per frame ----------------------------------------------------------------------

void CAssistantWindow::StepWaitAnimation() {
  // The window is painted in every frame while it is shown, so its paint
  // counter counts those frames, composed or not: a frame that shows
  // nothing new is not composed, and the dots still keep their pace.
  if (FindOpenPanel(ASSISTANT) < 0) return;
  // The dots step once every seventh shown frame, because the counter runs from 0 to 6 before it
  // resets.
  if (paintCounter++ <= 5) return;
  paintCounter = 0;
  bool stepped = false;
  for (int i = 0; i < g_assistantSlotCount; ++i)
    if (g_assistantSlots[i].state == AssistantState::WAITING) {
      waitFrame[i] = (waitFrame[i] + 1) % 3;
      stepped = true;
    }
  // Only the list area is redrawn, and only when some dot moved.
  if (stepped) RequestRedrawPart(left + 1, listTop, left + 1 + kListWidth, listTop + listHeight);
}

bool CAssistantWindow::FrameStep() {
  StepWaitAnimation();
  // A pending send uses up the frame: the answer is not carried into the Report panel until the
  // next one.
  if (sendRequest) {
    sendRequest = 0;
    if (selected >= 0 && selected < g_assistantSlotCount) StartRequest(selected, true, true);
    return true;
  }

  // The streamed answer reaches the Report panel while its conversation is
  // the one shown there.
  const int32_t status = g_llmStatus.load();
  if (status == kLlmStreaming || status == kLlmFinished) {
    CReportPanel* report = g_reportPanel;
    if (report && report->editor && selected >= 0 && selected < g_assistantSlotCount) {
      std::lock_guard lock(g_answerLock);
      const AssistantSlot& slot = g_assistantSlots[selected];
      // Ids, not indices, decide the copy, because a deletion can shift indices. The answer is
      // copied only when the request belongs to the selected conversation, the Report editor shows
      // it, and its length changed since the last copy.
      if (slot.id == g_llmSessionId.load() && report->editor->ConversationId() == slot.id &&
          slot.answer.size() != report->carried) {
        report->editor->SetText(slot.answer);
        report->carried = slot.answer.size();
        // A piece arrived: only the Report shows it.
        RequestRedrawPart(report->left, report->top, report->left + report->width, report->top + report->height);
      }
    }
    // A finished request is taken after its last piece has been copied in this same frame.
    if (status == kLlmFinished) TakeFinishedLlmRequest();
  }
  return false;
}

void StepAssistantFrame() {
  if (g_assistantWindow) g_assistantWindow->FrameStep();
}

Rect CAssistantWindow::RowArea(int r) const {
  const int rowTop = listTop + kRowHeight * (r - firstRow);
  // The last visible row is cut at the list's bottom.
  return AreaFrom(left, rowTop, kRowWidth + 1, std::min(34, listTop + listHeight - rowTop));
}

Rect CAssistantWindow::SendIconArea(int r) const {
  return AreaFrom(left + 160, listTop + kRowHeight * (r - firstRow) + 8, 18, 18);
}

void CAssistantWindow::OnMouse(InputState& input, const PointerFrame& pointer) {
  const int x = pointer.x, y = pointer.y;
  // All hover state is cleared first, so leaving the window or closing it leaves nothing lit.
  tabHovered = thumbHovered = sendIconHovered = false;
  hoveredRow = -1;
  if (!open) return;
  // The tab's hit box is a fixed 85 by 30 pixels, not the measured tabWidth.
  if (x >= left + 12 && x < left + 12 + 85 && y >= top + 18 && y < top + 18 + 30) {
    tabHovered = true;
    return;
  }
  const int bx = left + width - 11;
  if (x >= bx && x < bx + 10 && y >= listTop + thumbOffset && y < listTop + thumbOffset + thumbHeight) {
    thumbHovered = true;
    return;
  }
  for (int r = firstRow; r < g_assistantSlotCount && r < firstRow + visibleRows; ++r) {
    if (!RowArea(r).Contains(x, y)) continue;
    hoveredRow = r;
    const Rect icon = SendIconArea(r);
    sendIconHovered = icon.Contains(x, y);
    // The row and its icon are two controls: neither takes a press on the other.
    bool choose = !icon.Contains(x, y) && !icon.Contains(pointer.pressX, pointer.pressY) &&
                  ClickedOn(RowArea(r), pointer);
    if (ClickedOn(icon, pointer)) {
      // While a request runs the icon chooses its row, as the row does.
      if (g_llmStatus.load() < 0) StartRequest(r, false, r == selected);
      else choose = true;
    }
    // A click on the row that is already selected does not rebind its panels.
    if (choose && r != selected) Select(input, r);
    return;
  }
}

int CAssistantWindow::OnDrag(InputState& input, int x, int y, int dx, int dy, DragEvent event) {
  if (event == kDragEnd) {
    // The workspace header is saved only when the move actually changed the position.
    const bool moved = moving && (left != moveStartLeft || top != moveStartTop);
    if (moved) UpdateRect();
    moving = thumbDragging = false;
    return 1;
  }
  if (thumbDragging) {
    Scroll(-9999, dy);
    return 1;
  }
  if (!moving) {
    const int bx = left + width - 11;
    // A drag that begins on the thumb records dragBase, so the accumulated dy maps to rows counted
    // from that starting row.
    if (x >= bx && x < bx + 10 && y >= listTop + thumbOffset && y < listTop + thumbOffset + thumbHeight) {
      thumbDragging = true;
      dragBase = firstRow;
      dragAccumulator = 0;
      Scroll(-9999, dy);
      return 1;
    }
    // Only a drag that begins in the top 60 pixels moves the window; any other drag is refused by
    // returning 0.
    if (y < top || y >= top + 60) return 0;
    moving = true;
    moveStartLeft = left;
    moveStartTop = top;
    input.dragRegion = ASSISTANT;
  }
  left += dx;
  top += dy;
  Place();  // the header is saved once, when the drag ends
  return 1;
}

void CAssistantWindow::Scroll(int delta) {
  // A positive delta scrolls up one row and a negative one scrolls down one, staying within the
  // list's ends.
  if (delta > 0 && firstRow > 0) --firstRow;
  else if (delta < 0 && firstRow + visibleRows < g_assistantSlotCount) ++firstRow;
  thumbOffset = static_cast<int32_t>(firstRow * pixelsPerRow);
}

void CAssistantWindow::Scroll(int marker, int dy) {
  if (marker != -9999) return Scroll(marker);
  dragAccumulator += dy;
  // The accumulated pixels become whole rows. For example, 45 pixels at 20 pixels per row moves 2
  // rows from dragBase.
  const int moved = pixelsPerRow > 0 ? static_cast<int>(dragAccumulator / pixelsPerRow) : 0;
  firstRow = std::clamp(dragBase + moved, 0, std::max(0, g_assistantSlotCount - visibleRows));
  thumbOffset = static_cast<int32_t>(firstRow * pixelsPerRow);
}

void CAssistantWindow::OnKey(InputState& input, KeyCode key) {
  if (key != kKeyEsc) return;
  // Esc closes only the window, and focus returns as RestoreFocus decides.
  ClosePanel(ASSISTANT);
  RestoreFocus(input);
}
