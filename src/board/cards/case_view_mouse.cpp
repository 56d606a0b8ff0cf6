// A card's mouse handling: the hover pass with its clicks (tabs, tool
// buttons, rows, value buttons, the caret), the drag step (move, resize,
// thumb and selection drags), the release (resize committed, Ctrl opens the
// item under the pointer).
#include <algorithm>
#include <cstring>
#include <string>

#include "board/body/body_layout.h"
#include "board/body/body_mouse.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/draw_order.h"
#include "board/cards/image_target.h"
#include "board/cases/value_order.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/opener.h"
#include "platform/threads.h"
#include "storage/case_grid.h"
#include "storage/store_image.h"

namespace {

// The default command each tool button runs, by kind 1..4.
constexpr int32_t kToolCommands[4] = {50, 52, 76, 110};
constexpr int32_t kWheelThumbDrag = -9999;

Rect TabArea(const CCaseView& v, int i) { return AreaFrom(v.tabLeft[i], v.tabTop, 40, 25); }
Rect ToolArea(const CCaseView& v, int i) { return AreaFrom(v.toolLeft[i], v.toolTop[i], 39, 21); }
Rect PageArea(const CCaseView& v) { return AreaFrom(v.pageAreaLeft, v.pageAreaTop, v.pageWidth - 10, v.pageHeight); }
bool OnThumb(const CCaseView& v, int page, int px, int py) {
  const PageScroll& s = v.pageScroll[page];
  const int top = v.scrollBarTop + s.thumbPosition;
  return v.scrollBarLeft < px && px < v.scrollBarLeft + 10 && top < py && py < top + s.thumbLength;
}
bool OnBodyThumb(const CCaseView& v, int px, int py) {
  const int top = v.scrollBarTop + v.record->thumbPosition;
  return v.scrollBarLeft < px && px < v.scrollBarLeft + 10 && top < py && py < top + v.record->thumbLength;
}
bool OnResizeHandle(const CCaseView& v, int px, int py) {
  return v.resizeHandleX <= px && px <= v.x + v.width && v.resizeHandleY <= py && py <= v.y + v.height;
}
// The body's text columns and the page's margin before the first letter,
// where a press anchors before a line's first character.
bool InBodyColumns(const CCaseView& v, int px, int py) {
  return v.pageAreaLeft <= px && px < v.bodyOriginX + v.editorWidth && v.bodyOriginY <= py &&
         py < v.resizeHandleY;
}
int ValueRows(const CaseRecord& r) { return std::min<int>(r.valueCount, kNamedValues); }

}  // namespace

void CCaseView::RefreshImageRect() { SetHitRect(body.imageWidth, body.imageHeight); }

void CCaseView::OnHover(InputState& input, int32_t, int32_t px, int32_t py) {
  switch (Form()) {
    case FORM_NOTE: OnMouseNote(input, input.leftReleased, px, py); break;
    case FORM_TITLE: RenderPageIfTop(); break;
    default: RefreshImageRect(); break;
  }
}

void CCaseView::OnMouseNote(InputState& input, uint8_t click, int32_t px, int32_t py) {
  // A tab, a button or the page takes the release as its click only when
  // the press fell on it too.
  PointerFrame pointer = PointerAt(input, px, py);
  pointer.clicked = click == 1;
  // Hover states start from nothing on every pass; whatever the pointer is on
  // sets its own again below.
  scrollBarHover = 0;
  std::fill(std::begin(toolStates), std::end(toolStates), 0);
  std::fill(std::begin(tabStates), std::end(tabStates), 0);
  valueButtonStates[0] = valueButtonStates[1] = 0;
  tabStates[record->page % 4] = 1;
  selectedRow[0] = selectedRow[1] = selectedRow[2] = -1;
  SetHitRect(width, height);
  if (body.relayoutPending.exchange(0) == 1) LayoutCaseBody(*this, 1);
  // A resize under way owns the pointer: no tab, button or row reacts to it.
  if (resizeState == 1) return;
  bool handled = false;
  // The page chosen is saved with the record, so the card reopens on it.
  for (int i = 0; i < 4 && !handled; ++i) {
    if (!TabArea(*this, i).Contains(px, py)) continue;
    handled = true;
    if (record->page != i && ClickedOn(TabArea(*this, i), pointer)) {
      CriticalSectionGuard guard(g_caseStoreLock);  // the autosave writes the record out
      record->page = static_cast<uint8_t>(i);
      MarkCaseViewDirty(this);
    }
    tabStates[i] = 1;
  }
  // A button runs its command only when the menu would offer that same
  // command here; where the region or selection forbids it, nothing happens.
  for (int i = 0; i < 4 && !handled; ++i) {
    if (!ToolArea(*this, i).Contains(px, py)) continue;
    handled = true;
    if (ClickedOn(ToolArea(*this, i), pointer)) {
      const int32_t region = kRegionCardBase + ref.slot;
      const int32_t command = g_caseViewHooks.defaultCommand
                                  ? g_caseViewHooks.defaultCommand(region, input.mouseX, input.mouseY, i + 1)
                                  : -1;
      if (command == kToolCommands[i] && g_caseViewHooks.executeCommand)
        g_caseViewHooks.executeCommand(command);
    } else {
      toolStates[i] = 1;
    }
  }
  // The properties page never scrolls, so it has no thumb to hover.
  if (!handled && record->page >= 1 && record->page <= 3) {
    const bool thumb = record->page == kPageBody ? OnBodyThumb(*this, px, py)
                                                 : OnThumb(*this, record->page, px, py);
    if (thumb) scrollBarHover = 1;
  }
  if (!handled && PageArea(*this).Contains(px, py)) {
    const int t = pageAreaTop + 6;
    switch (record->page) {
      case kPageProperties:
        for (int row = 0; row < 4; ++row)
          if (t + 30 * row < py && py < t + 30 * (row + 1)) selectedRow[0] = row;
        break;
      case kPageLinks: {
        const int row = pageScroll[kPageLinks].firstRow + (py - t) / kPageRowHeight;
        if (py > t && row < links.count) selectedRow[1] = row;
        break;
      }
      case kPageValues: {
        const int rowOnPage = (py - t) / kPageRowHeight;
        const int row = pageScroll[kPageValues].firstRow + rowOnPage;
        if (py <= t || row >= ValueRows(*record)) break;
        selectedRow[2] = row;
        const int textTop = t + rowOnPage * kPageRowHeight;
        const int right = pageAreaLeft + pageWidth;
        const Rect add = AreaFrom(right - 57, textTop, 17, 17), sub = AreaFrom(right - 35, textTop, 17, 17);
        const bool onAdd = add.Contains(px, py), onSub = sub.Contains(px, py);
        if (!onAdd && !onSub) break;
        valueButtonStates[onAdd ? 0 : 1] = 1;
        if (!ClickedOn(onAdd ? add : sub, pointer)) break;
        {
          CriticalSectionGuard guard(g_caseStoreLock);
          const int32_t amount = record->overlayValues[row].amount;
          // Wraps like the stored 32-bit word instead of overflowing.
          const uint32_t value = static_cast<uint32_t>(record->values[row]);
          record->values[row] = static_cast<int32_t>(onAdd ? value + static_cast<uint32_t>(amount)
                                                           : value - static_cast<uint32_t>(amount));
          StampValueEdit(*record, row);
          MarkCaseViewDirty(this);
          if (auto event = NewValueEvent(EDIT_VALUE, ref, *record, row)) QueueChangeEvent(std::move(event));
        }
        if (g_caseViewHooks.valueChanged) g_caseViewHooks.valueChanged(*this, row);
        break;
      }
      case kPageBody:
        if (ClickedOn(PageArea(*this), pointer)) PlaceBodyCaret(*this, px, py);
        break;
      default: break;
    }
  }
  // The body page is costly to render: only the top card renders it on every
  // pass, another card once more while its countdown lasts.
  if (record->page != kPageBody || IsTopCard()) {
    RenderPage(0);
  } else if (renderCountdown > 0) {
    --renderCountdown;
    RenderPage(0);
  }
}

int32_t CCaseView::OnDrag(InputState& input, int32_t px, int32_t py, int32_t dx, int32_t dy, DragEvent event) {
  if (event == kDragEnd) {
    moveState = 0;
    input.dragRegion = kDragNone;
    CommitDragPosition();
    return 0;
  }
  if (input.viewLocked == 1) return 0;
  UpdateNavigatorDot();
  if (Form() == FORM_NOTE) return OnDragNote(input, px, py, dx, dy);
  if (moveState == 0 && InsideRect(HitRect(), px - dx, py - dy)) {
    moveState = 1;
    input.dragRegion = kRegionCardBase + ref.slot;
    FocusCaseView(ref.slot);
  }
  if (moveState != 1) return 0;
  MoveByForm(dx, dy);
  return 1;
}

int32_t CCaseView::OnDragNote(InputState& input, int32_t px, int32_t py, int32_t dx, int32_t dy) {
  // The press point of this gesture: where the pointer was before the step.
  const int32_t pressX = px - dx, pressY = py - dy;
  // A thumb drag keeps the pointer even off the thumb; only a selection drag
  // under way as well goes on past it.
  if (input.thumbDrag == 1 && input.thumbRegion == kRegionCardBase + ref.slot) {
    OnWheel(kWheelThumbDrag, -1, dy);
    if (input.textSelectDrag != 1) return 1;
  }
  // A move starts only from the title bar, and never while a resize, thumb or
  // selection drag already holds the gesture.
  if (moveState == 0 && resizeState == 0 && input.textSelectDrag == 0 && input.thumbDrag == 0 &&
      HitTitleBar(pressX, pressY) == 0) {
    moveState = 1;
    input.dragRegion = kRegionCardBase + ref.slot;
    FocusCaseView(ref.slot);
  } else if (moveState == 0 && resizeState == 0 && input.thumbDrag == 0 && input.textSelectDrag == 0 &&
             OnResizeHandle(*this, pressX, pressY)) {
    // The resize is measured from the bottom-right corner the card has now.
    resizeState = 1;
    input.cardResizing = 1;
    resizeStartX = x + width;
    resizeStartY = y + height;
  }
  // The card keeps its size until the release; meanwhile only the band follows
  // the pointer.
  if (resizeState == 1) {
    resizeCurrentX = px;
    resizeCurrentY = py;
    return 1;
  }
  // A thumb drag remembers where thumb and first row were at the press, so it
  // scrolls by its distance from there.
  if (moveState == 0 && input.thumbDrag == 0) {
    const int page = record->page;
    if ((page == kPageLinks || page == kPageValues) && OnThumb(*this, page, pressX, pressY)) {
      PageScroll& s = pageScroll[page];
      thumbDragFlag = 1;
      input.thumbRegion = kRegionCardBase + ref.slot;
      s.thumbAtDragStart = s.thumbPosition;
      s.firstRowAtDragStart = s.firstRow;
      s.dragDistance = 0;
      input.thumbDrag = 1;
      OnWheel(kWheelThumbDrag, -1, dy);
    } else if (page == kPageBody && OnBodyThumb(*this, pressX, pressY)) {
      thumbDragFlag = 1;
      input.thumbRegion = kRegionCardBase + ref.slot;
      {
        CriticalSectionGuard guard(g_caseStoreLock);
        record->thumbDragStart = record->thumbPosition;
        record->thumbDragDistance = 0;
      }
      input.thumbDrag = 1;
      OnWheel(kWheelThumbDrag, -1, dy);
    } else if (page == kPageBody && InBodyColumns(*this, pressX, pressY)) {
      if (input.ctrlHeld == 1) OnWheel(kWheelThumbDrag, -1, -dy);  // hand scrolling
      // The gesture's first step starts where the button went down.
      if (input.textSelectDrag == 0) StartBodySelection(*this, pressX, pressY);
      ExtendBodySelection(*this, px, py);
      input.textSelectDrag = 1;
    }
  }
  // A thumb or selection drag takes the gesture for itself: the card stays put.
  if (input.thumbDrag == 1 || input.textSelectDrag == 1) return 1;
  if (moveState == 1) {
    MoveByNote(dx, dy);
    body.linkAnchorX = x + width / 2;
    body.linkAnchorY = y + 10;
    return 1;
  }
  return 0;
}

void CCaseView::OnRelease(InputState& input, uint8_t flag, int32_t px, int32_t py) {
  // Every thumb, selection and resize drag ends with the release.
  input.thumbDrag = 0;
  input.textSelectDrag = 0;
  input.cardResizing = 0;
  input.thumbRegion = REGION_NONE;
  thumbDragFlag = 0;
  // The new size goes into the record so that the card keeps it after a reload.
  if (resizeState == 1) {
    resizeState = 0;
    Resize(resizeCurrentX - resizeStartX, resizeCurrentY - resizeStartY);
    RebuildFrame();
    LayoutCaseBody(*this, 1);
    RenderPage(1);
    SetHitRect(width, height);
    {
      CriticalSectionGuard guard(g_caseStoreLock);
      record->pictureWidth = width;
      record->pictureHeight = height;
      MarkCaseViewDirty(this);
    }
    UpdatePageScroll(kPageLinks);
    UpdatePageScroll(kPageValues);
  }
  // Flag 0 lets the release finish a selection under way or clear a finished
  // one.
  if (py >= y && flag == 0) ReleaseBodySelection(*this);
  if (input.ctrlHeld == 1) OpenItemAt(px, py);
}

void CCaseView::OpenItemAt(int32_t px, int32_t py) {
  const auto openSlot = [this](int32_t slot, bool image) {
    if (slot < 0 || slot >= kContentSlots) return;
    const CaseContentSlot& item = record->contents[slot];
    if (image || item.type == kContentImage) {
      // Picture targets come from workspaces and peers: only a plain path
      // inside the workspace is opened.
      const std::string path = ImageSourcePath(item.target, sizeof item.target);
      if (!path.empty()) OpenStorePicture(path);
      return;
    }
    if (item.type == kContentFile || item.type == kContentWebLink || item.type == kContentWebLinkPending) {
      const size_t n = strnlen(item.target, sizeof item.target);
      OpenWithDesktop(std::string_view(item.target, n));
    }
  };
  if (Form() == FORM_PHOTO || Form() == FORM_MAP) {
    if (InsideRect(HitRect(), px, py)) openSlot(record->pictureSlot, true);
    return;
  }
  if (!IsTopCard()) return;
  const bool inEditor = bodyOriginX < px && px < bodyOriginX + editorWidth && bodyOriginY < py &&
                        py < bodyOriginY + editorHeight;
  if (!inEditor) return;
  openSlot(HitLinkLine(*this, px, py), false);
}
