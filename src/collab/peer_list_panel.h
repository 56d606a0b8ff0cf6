// The peer list panel "协作列表": the user names of every participant, one
// per row in peer-table order, in a floating panel that is dragged by its
// title strip, made taller by its grip, scrolled and closed. It keeps its
// own copy of the table and copies it again after the table changed.
//
// Main (UI) thread only. The shell creates it, gives it the skin's look and
// the window size, and routes input and drawing to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/state/drag_event.h"
#include "collab/peer_table.h"
#include "platform/button_behavior.h"
#include "platform/image.h"
#include "platform/rect.h"

// What the skin gives the panel: colours and the image name prefix.
struct PeerListLook {
  int skin = 3;                      // 2 STARS, 3 WHITE
  std::string prefix = "WHITE";      // of "<prefix>_LIST_PULL" and the close button
  color_t background = 0xFFFFFFFF;
  color_t text = 0xFF202020;
};

class CPeerListPanel {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kMinHeight = 280;
  static constexpr int kRowHeight = 30;
  static constexpr int kListTop = 60;
  static constexpr int kTrackWidth = 10;

  // The table copied, position and size from the workspace header (w 200,
  // h at least 280), then laid out for a window of windowW x windowH.
  CPeerListPanel(int windowW, int windowH, const PeerListLook& look);
  ~CPeerListPanel();

  // Rectangles, visible rows, the thumb; the first row back to 0.
  void Layout();
  // Clamps and stores the position (and in the header, which is saved).
  void MoveTo(int x, int y);
  // Width 200; a height that is not positive becomes 280; header saved.
  void SavePosition(int w, int h);
  // Copies the table again under the table lock (a try: when the lock is
  // busy the old copy stays for this frame).
  void Refresh();
  void RebuildImages();
  void SetWindowSize(int w, int h) { windowW_ = w; windowH_ = h; }
  void SetLook(const PeerListLook& look);

  // The pointer over the panel (PointerFrame::Elsewhere() when away); a
  // click pressed and released on the close button closes. True when the
  // panel was closed.
  bool OnHover(const PointerFrame& pointer);
  // A drag step (dx, dy) with the button held at (x, y): 1 when taken. The
  // end of a drag is OnRelease's.
  int OnDrag(int x, int y, int dx, int dy, DragEvent event);
  // The button came up: ends a move, a resize or a thumb drag.
  void OnRelease(int x, int y);
  // A wheel notch: positive up, negative down.
  void OnWheel(int direction);
  void Draw(PIMAGE target, bool front);

  // Read by tests and the shell.
  int x = 0, y = 0, w = kWidth, h = kMinHeight;
  int rowCount = 0, visibleRows = 0, firstRow = 0;
  int thumbOffset = 0, thumbHeight = 0, pixelsPerRow = 0;
  int hoveredRow = -1;
  bool closeHovered = false, moving = false, resizing = false, thumbDragged = false;
  int resizeBottom = 0;  // the mouse y of a running resize
  std::vector<PeerRecord> rows;
  Rect closeButton, list, track, grip;

 private:
  int TrackHeight() const { return h - 90; }
  int LargestFirstRow() const { return rowCount - visibleRows > 0 ? rowCount - visibleRows : 0; }
  int LargestThumbOffset() const { return TrackHeight() - thumbHeight; }
  void ClampScroll();

  int windowW_ = 0, windowH_ = 0;
  int dragTotal_ = 0, dragStartOffset_ = 0, dragStartRow_ = 0;
  PeerListLook look_;
  PIMAGE background_ = nullptr, listImage_ = nullptr, grip_ = nullptr;
  PIMAGE close_[2] = {nullptr, nullptr};
};

extern CPeerListPanel* g_peerListPanel;
