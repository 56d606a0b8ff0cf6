// The frame the About panel and the update notice share: a movable
// 600 x 380 panel with a title strip, a close button at its top right that
// Esc stands for, a move drag by the title strip and the command that shows
// it centred or hides it. Each panel adds its own content, images and hit
// areas and keeps its own named entry points.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/image.h"

inline constexpr int kNoticePanelWidth = 600;
inline constexpr int kNoticePanelHeight = 380;

// Colours of the About panel and the update notice, by skin.
color_t AboutBackgroundColour(int skin);
color_t AboutTextColour(int skin);

// The skin whose prefix the panels' images take: BLACK for skins 0 and 1.
int NoticeImageSkin(int skin);

// The position and move state of a movable 600 x 380 panel.
struct MovablePanel {
  int32_t x = 0, y = 0;
  int32_t moveFlag = 0;  // 1 while moved by its title strip
  // Centred in the window: (W/2 - 300, H/2 - 190).
  void Centre();
  // The move drag: event kDragEnd ends it (1); otherwise a press in the
  // title strip (titleHeight pixels) starts it and every step moves the
  // panel (1); any other point 0. The caller lays the panel out again.
  int Drag(InputState& input, int32_t panelId, int titleHeight, int px, int py, int dx, int dy,
           DragEvent event);
};

// A new frame image: the background, a title strip of titleHeight pixels,
// the border and the four corners for the skin.
PIMAGE RenderPanelFrame(int skin, int titleHeight);

class NoticePanel {
 public:
  // The text origin is (x + 30, y + textTop). The panel starts centred; the
  // owner lays it out.
  NoticePanel(int32_t panelId, int titleHeight, int textTop);
  ~NoticePanel();
  NoticePanel(const NoticePanel&) = delete;
  NoticePanel& operator=(const NoticePanel&) = delete;

  // The title bottom, close button and text origin from the position, and
  // the panel's rectangle.
  void Layout();
  // The background frame and the close images for the current skin.
  void RebuildFrame();
  // The background and the close button at their places, then transparent
  // text in the skin's text colour for the content.
  void DrawFrame() const;
  // Hover and click of the close button, strict on all sides; false when
  // the point is elsewhere. The hover flag is cleared first.
  bool CloseButtonOnMouse(InputState& input, int x, int y);
  // Esc, or a click on the close button: hidden, hover cleared, the focus
  // back to its previous owner.
  void Close(InputState& input);
  // The command: hidden when shown; otherwise shown, centred and in front.
  // Takes the owner so that its own layout runs.
  template <class Panel>
  static void Toggle(InputState& input, Panel* panel);
  // The move drag, the owner laid out again after every step.
  template <class Panel>
  static int Drag(InputState& input, Panel* panel, int x, int y, int dx, int dy, DragEvent event);

  const PanelOpenState shown;

  PIMAGE background = nullptr;
  PIMAGE closeImages[2] = {};
  int32_t closeHover = 0;
  MovablePanel place;
  int32_t width = kNoticePanelWidth, height = kNoticePanelHeight;
  int32_t titleBottom = 0;
  int32_t closeX = 0, closeY = 0;
  int32_t textX = 0, textY = 0;

 protected:
  void Hide(InputState& input);

  const int32_t panelId_;
  const int titleHeight_;
  const int textTop_;
};

// The panels' button-up: no resize, scroll drag or resize region left.
void EndNoticeDrag(InputState& input);

template <class Panel>
void NoticePanel::Toggle(InputState& input, Panel* panel) {
  if (!panel) return;
  if (panel->shown) {
    panel->Hide(input);
    return;
  }
  panel->place.Centre();
  panel->Layout();
  OpenPanelInFront(input, panel->panelId_);
}

template <class Panel>
int NoticePanel::Drag(InputState& input, Panel* panel, int x, int y, int dx, int dy, DragEvent event) {
  if (!panel) return 0;
  const int handled = panel->place.Drag(input, panel->panelId_, panel->titleHeight_, x, y, dx, dy, event);
  if (handled && event != kDragEnd) panel->Layout();
  return handled;
}
