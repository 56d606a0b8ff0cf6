// The start page's mouse and keyboard steps and the scrolling of its list.
#include <algorithm>

#include "platform/input.h"
#include "platform/key_code.h"
#include "platform/window.h"
#include "shell/start/start_page.h"

void StartPage::PollStartMouse() {
  leftClicked = false;
  rightClicked = false;
  while (mousemsg()) {
    const mouse_msg m = getmouse();
    lastMessage = m;
    if ((m.is_down() || m.is_up()) && m.is_left()) {
      if (m.is_down()) {
        leftHeld = true;
        mouseState = MouseState::LEFT_PRESSED;
        pressX = m.x;
        pressY = m.y;
      } else {
        leftHeld = false;
        mouseState = MouseState::LEFT_RELEASED;
        windowDragging = false;
        leftClicked = true;  // consumed by this frame's click step
        thumbDragging = false;
      }
    } else if ((m.is_down() || m.is_up()) && m.is_right()) {
      leftHeld = false;
      mouseState = m.is_down() ? MouseState::RIGHT_PRESSED : MouseState::RIGHT_RELEASED;
      if (m.is_up()) {
        rightClicked = true;
        windowDragging = false;
      }
    } else if (m.is_move() && leftHeld) {
      // A thumb drag keeps the mouse even when it passes the top strip.
      if (windowDragging || (!thumbDragging && layout.InDragStrip(m.x, m.y))) {
        if (!windowDragging) {
          windowDragging = true;
          dragMoves = 0;
          dragAppliedX = dragAppliedY = -1;
          GetWindowPosition(&windowX, &windowY);  // the desktop may have moved it
        }
        mouseState = MouseState::WINDOW_DRAG;
        // The point where the button went down stays under the cursor; only
        // every third change of position moves the window.
        if (m.x != dragAppliedX || m.y != dragAppliedY) {
          if (++dragMoves % 3 == 0) {
            // From the pointer's place on the screen: until the desktop
            // grants a move, the messages count from the old place.
            DragWindowByPoint(pressX, pressY, &windowX, &windowY);
            dragAppliedX = m.x;
            dragAppliedY = m.y;
          }
        }
      } else {
        mouseState = MouseState::BOX_DRAG;
        ThumbDragStep(m);
      }
    } else if (m.is_wheel() && !windowDragging) {
      ScrollRecentList(m.wheel, 0);
    }
    lastX = m.x;
    lastY = m.y;
  }
}

void StartPage::ThumbDragStep(const mouse_msg& m) {
  if (thumbLength >= layout.track.h) return;
  if (!thumbDragging) {
    if (!OnThumb(m.x, m.y)) return;
    thumbDragging = true;
    thumbStartPos = thumbPos;
    thumbStartRow = firstRow;
    thumbAccumulated = 0;
  }
  thumbAccumulated += m.y - lastY;
  ScrollRecentList(-9999, thumbAccumulated);
}

void StartPage::ScrollRecentList(int delta, int pixels) {
  if (thumbLength >= layout.track.h) return;
  const int maxPos = layout.track.h - thumbLength;
  if (delta == -9999) {
    int rows = pixels / stepPixels;
    thumbPos = thumbStartPos + rows * stepPixels;
    firstRow = thumbPos < maxPos ? thumbStartRow + rows : rowCount - StartPageLayout::kVisibleRows;
  } else if (delta > 0 && firstRow > 0) {
    firstRow -= 1;
    thumbPos -= stepPixels;
  } else if (delta < 0 && firstRow < rowCount && thumbPos < maxPos) {
    firstRow += 1;
    thumbPos += stepPixels;
  } else if (firstRow == 0) {
    thumbPos = 0;
  } else if (firstRow + 1 >= rowCount) {
    thumbPos = maxPos;
  }
  if (thumbPos < 0) {
    thumbPos = 0;
    firstRow = 0;
  }
  thumbPos = std::min(thumbPos, maxPos);
  // Never a row outside the list, whatever the drag's start was.
  firstRow = std::clamp(firstRow, 0, std::max(0, rowCount - 1));
}

void StartPage::PollStartKeyboard() {
  if (!kbmsg()) {
    noKeyMessage = true;
    return;
  }
  noKeyMessage = false;
  if (std::optional<int> code = TranslateKeyMessage(getkey())) nick.NickEditorKey(*code);
}
