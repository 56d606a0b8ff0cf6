/*
 * A movable, resizable panel that lists each peer's user name from a copy of the shared peer
 * table, with a scrollbar when the rows outnumber the list's height. The constructor and Refresh
 * copy the table and clear g_peerTableChanged, and OnHover refreshes when the flag is set again.
 * OnDrag starts a move, a resize or a thumb drag, and OnRelease commits the first two. Layout
 * recomputes every rectangle and the scroll geometry from x, y and h. Position and height live in
 * the workspace header, which MoveTo and SavePosition edit and save on each call.
 */
#include "collab/peer_list_panel.h"

#include <cstring>

#include "collab/change_event_builders.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "storage/workspace_header.h"

CPeerListPanel* g_peerListPanel = nullptr;

namespace {

constexpr color_t kThumbColour = 0xFF424339;
constexpr color_t kTrackColour = 0x40808080;

// The image is created only on first use and reused after that, so a new look reloads the grip and
// close images into the same slots.
PIMAGE LoadNamed(PIMAGE* slot, const std::string& name) {
  if (!*slot) *slot = newimage();
  getimage(*slot, "IMGS", name.c_str());
  return *slot;
}

// Nulling the slot lets a later Free pass harmlessly and a later LoadNamed create a fresh image.
void Free(PIMAGE* slot) {
  delimage(*slot);
  *slot = nullptr;
}

}  // namespace

CPeerListPanel::CPeerListPanel(int windowW, int windowH, const PeerListLook& look)
    : windowW_(windowW), windowH_(windowH), look_(look) {
  rows = CopyPeerTable();
  g_peerTableChanged = false;
  int storedX = g_workspaceHeader.peerListX, storedY = g_workspaceHeader.peerListY;
  // A panel never placed before starts at the right edge of the window.
  if (storedX == 99999) storedX = windowW - kWidth - 60;
  // MoveTo clamps the stored spot into the window and writes the result back, so an off-screen
  // spot in the header is corrected here.
  MoveTo(storedX, storedY);
  w = kWidth;
  h = kMinHeight;
  if (g_workspaceHeader.peerListHeight > kMinHeight) h = g_workspaceHeader.peerListHeight;
  SavePosition(w, h);
  Layout();
  // RebuildImages sizes its images from w, h and the track height, so those are settled before it
  // runs.
  RebuildImages();
}

CPeerListPanel::~CPeerListPanel() {
  Free(&background_);
  Free(&listImage_);
  Free(&grip_);
  Free(&close_[0]);
  Free(&close_[1]);
}

void CPeerListPanel::Layout() {
  rowCount = static_cast<int>(rows.size());
  closeButton = Rect{x + 177, y + 1, 22, 20};
  list = Rect{x + 1, y + kListTop, w - 2, TrackHeight()};
  track = Rect{x + w - 11, y + kListTop, kTrackWidth, TrackHeight()};
  grip = Rect{x + w - 11, y + h - 11, 11, 11};
  visibleRows = TrackHeight() / kRowHeight;
  // With no rows, or all of them visible, the thumb fills the track and
  // nothing scrolls.
  int trackH = TrackHeight();
  if (rowCount <= 0 || visibleRows <= 0 || rowCount <= visibleRows) {
    thumbHeight = trackH;
  } else {
    // Example: 20 rows with 8 visible on a 200-pixel track give a thumb of 200 * 8 / 20 = 80
    // pixels.
    thumbHeight = trackH * visibleRows / rowCount;
    if (thumbHeight > trackH || thumbHeight < 0) thumbHeight = trackH;
  }
  // How far the thumb moves per row scrolled; 200 / 20 gives 10.
  pixelsPerRow = rowCount > 0 ? trackH / rowCount : 0;
  // Every layout scrolls back to the top, so a refresh, move or resize loses the scroll position.
  firstRow = 0;
  thumbOffset = 0;
}

void CPeerListPanel::MoveTo(int px, int py) {
  // Each axis is clamped on its own: px 1000 in a 1024-wide window fails 1000 + 60 < 1024 and
  // becomes 964, and py 100 becomes 131.
  if (px <= -50) px = -90;
  else if (px + 60 >= windowW_) px = windowW_ - 60;
  if (py <= 129) py = 131;
  else if (py + 90 >= windowH_) py = windowH_ - 90;
  x = px;
  y = py;
  EditWorkspaceHeader([this](WorkspaceHeader& h) {
    h.peerListX = x;
    h.peerListY = y;
  });
  SaveWorkspaceHeader();
}

void CPeerListPanel::SavePosition(int width, int height) {
  (void)width;
  w = kWidth;
  if (height <= 0) height = kMinHeight;
  EditWorkspaceHeader([height](WorkspaceHeader& h) {
    h.peerListWidth = static_cast<uint16_t>(kWidth);
    h.peerListHeight = static_cast<uint16_t>(height);
  });
  SaveWorkspaceHeader();
}

void CPeerListPanel::Refresh() {
  // The send pass never holds the lock long, but the frame must not wait.
  if (!g_peerTableLock.TryEnter()) return;
  g_peerTableChanged = false;
  rows.assign(g_peerTable, g_peerTable + g_peerCount.load());
  g_peerTableLock.Leave();
  Layout();
}

void CPeerListPanel::SetLook(const PeerListLook& look) {
  look_ = look;
  RebuildImages();
}

void CPeerListPanel::RebuildImages() {
  // close_[0] is the normal close image and close_[1] the hovered one, as Draw picks them by
  // closeHovered.
  LoadNamed(&grip_, look_.prefix + "_LIST_PULL");
  LoadNamed(&close_[0], look_.prefix + "_LIST_NO_0");
  LoadNamed(&close_[1], look_.prefix + "_LIST_NO_1");
  // The background and list image depend on w and h, so they are freed and made anew, while the
  // other images are reloaded in place.
  Free(&background_);
  background_ = newimage(w, h);
  setfillcolor(look_.background, background_);
  bar(0, 0, w, h, background_);
  setbkmode(TRANSPARENT, background_);
  setcolor(look_.text, background_);
  setfont(-13, 0, "微软雅黑", background_);
  outtextxy(21, 21, "协作列表", background_);
  setcolor(look_.skin == 3 ? 0xFFD0D0D0 : 0xFF505050, background_);
  rectangle(0, 0, w - 1, h - 1, background_);
  Free(&listImage_);
  // A track of zero or negative height still gets a list image one pixel high.
  listImage_ = newimage(w - 2, TrackHeight() > 0 ? TrackHeight() : 1);
}

bool CPeerListPanel::OnHover(const PointerFrame& pointer) {
  const int px = pointer.x, py = pointer.y;
  if (g_peerTableChanged) Refresh();
  if (resizing) return false;
  ButtonState close = ButtonState::kNormal;
  const bool closed = ButtonBehavior(closeButton, pointer, close);
  closeHovered = close != ButtonState::kNormal;
  // Only a completed close-button press returns true; every other path returns false.
  if (closed) return true;
  if (closeButton.Contains(px, py)) return false;
  hoveredRow = -1;
  if (px > x && px < x + 210 && py > y + kListTop && py < y + h - 30) {
    // With firstRow 3, a pointer 45 pixels below the list top and 20-pixel rows, the row is 3 + 2
    // = 5; a row past the last one leaves nothing hovered.
    int row = firstRow + (py - (y + kListTop)) / kRowHeight;
    if (row < rowCount) hoveredRow = row;
  }
  return false;
}

int CPeerListPanel::OnDrag(int px, int py, int dx, int dy, DragEvent event) {
  // A mode started here continues on later steps wherever the pointer is, until OnRelease clears
  // it.
  if (event != kDragStep) return 0;
  if (thumbDragged) {
    dragTotal_ += dy;
    if (pixelsPerRow > 0) {
      // Dragging counts whole rows: at 10 pixels per row, a total of 27 moves 2 rows and 20
      // pixels, and -27 moves back 2, since division truncates toward zero.
      int moved = dragTotal_ / pixelsPerRow;
      thumbOffset = dragStartOffset_ + moved * pixelsPerRow;
      firstRow = thumbOffset < LargestThumbOffset() ? dragStartRow_ + moved : LargestFirstRow();
      ClampScroll();
    }
    return 1;
  }
  if (resizing) {
    // A resize only records the pointer's bottom; the height changes on release.
    resizeBottom = py;
    return 1;
  }
  if (moving) {
    // The panel follows the pointer freely; clamping, saving and new rectangles wait for the
    // release.
    x += dx;
    y += dy;
    return 1;
  }
  Rect panel{x, y, w, h};
  if (!panel.Contains(px, py) && !grip.Contains(px, py)) return 0;
  // The grip corner is tested first, then the strip above the list for a move, then the thumb,
  // which counts only when the list can scroll.
  if (px >= grip.x && py >= grip.y) {
    resizing = true;
    resizeBottom = py;
  } else if (py < y + kListTop) {
    moving = true;
    x += dx;
    y += dy;
  } else if (thumbHeight < TrackHeight() &&
             Rect{track.x, track.y + thumbOffset, kTrackWidth, thumbHeight}.Contains(px, py)) {
    thumbDragged = true;
    dragTotal_ = 0;
    dragStartOffset_ = thumbOffset;
    dragStartRow_ = firstRow;
  } else {
    return 0;
  }
  return 1;
}

void CPeerListPanel::OnRelease(int px, int py) {
  (void)px;
  (void)py;
  if (moving) {
    moving = false;
    MoveTo(x, y);
    Layout();
  }
  if (resizing) {
    resizing = false;
    // This reduces to resizeBottom - y: with y at 200 and the pointer at 450, the height becomes
    // 250, and never less than kMinHeight.
    int height = h + (resizeBottom - (y + h));
    h = height < kMinHeight ? kMinHeight : height;
    // Layout comes first, as the rebuilt list image takes the new track height; the height is
    // saved last.
    Layout();
    RebuildImages();
    SavePosition(w, h);
  }
  thumbDragged = false;
}

void CPeerListPanel::OnWheel(int direction) {
  if (thumbHeight >= TrackHeight()) return;  // everything is visible
  // A positive direction scrolls up one row and a negative one down, each step moving the thumb by
  // pixelsPerRow.
  if (direction > 0 && firstRow > 0) {
    --firstRow;
    thumbOffset -= pixelsPerRow;
  } else if (direction < 0 && firstRow < LargestFirstRow() && thumbOffset < LargestThumbOffset()) {
    ++firstRow;
    thumbOffset += pixelsPerRow;
  }
  ClampScroll();
}

void CPeerListPanel::ClampScroll() {
  // A negative value in either resets both to the top together; the two upper bounds are applied
  // separately.
  if (thumbOffset < 0 || firstRow < 0) {
    thumbOffset = 0;
    firstRow = 0;
  }
  if (thumbOffset > LargestThumbOffset()) thumbOffset = LargestThumbOffset();
  if (firstRow > LargestFirstRow()) firstRow = LargestFirstRow();
}

void CPeerListPanel::Draw(PIMAGE target, bool front) {
  putimage(target, x, y, background_);
  setfillcolor(look_.text, target);
  bar(x + 21, y + 42, x + 21 + 52, y + 44, target);

  setfillcolor(look_.background, listImage_);
  // The list image is cleared every frame before its rows are drawn.
  bar(0, 0, getwidth(listImage_), getheight(listImage_), listImage_);
  setbkmode(TRANSPARENT, listImage_);
  setfont(-12, 0, "微软雅黑", listImage_);
  // One row more than visibleRows is drawn, so a row cut by the list's bottom edge still shows in
  // part.
  for (int i = 0; i < visibleRows + 1 && firstRow + i < rowCount; ++i) {
    int row = firstRow + i;
    int top = i * kRowHeight;
    color_t colour = look_.text;
    if (row == hoveredRow) {
      setfillcolor(look_.skin == 3 ? 0xFFE4E4E4 : 0xFF3A3B33, listImage_);
      bar(0, top, 198, top + kRowHeight, listImage_);
      colour = look_.skin == 3 ? 0xFF010101 : 0xFFFCFCFC;
    }
    setcolor(colour, listImage_);
    const PeerRecord& peer = rows[static_cast<size_t>(row)];
    outtextxy(20, top + 7, FieldText(peer.identity.userName, sizeof peer.identity.userName),
              listImage_);
  }
  putimage_alphablend(target, listImage_, list.x, list.y, 240);

  // Track and thumb appear only when the list can scroll, the same test OnWheel and OnDrag use.
  if (thumbHeight < TrackHeight()) {
    setfillcolor(kTrackColour, target);
    bar(track.x, track.y, track.right(), track.bottom(), target);
    setfillcolor(thumbDragged ? 0xFF5A5B51 : kThumbColour, target);
    bar(track.x, track.y + thumbOffset, track.right(), track.y + thumbOffset + thumbHeight, target);
  }
  putimage_alphablend(target, close_[closeHovered ? 1 : 0], closeButton.x, closeButton.y, 224);
  if (front) {
    putimage(target, grip.x, grip.y, grip_);
    if (resizing) {
      // The outline's bottom is held at y + kMinHeight or lower down, matching the height
      // OnRelease will set.
      int bottom = resizeBottom < y + kMinHeight ? y + kMinHeight : resizeBottom;
      setcolor(0xFF0A0A0A, target);
      rectangle(x + 1, y + 1, x + w, bottom + 1, target);
      setcolor(0xFFF0F0F0, target);
      rectangle(x, y, x + w - 1, bottom, target);
    }
  }
}
