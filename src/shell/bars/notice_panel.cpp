/*
 * Provides the frame shared by the About panel and the update notice: colours by skin column, the
 * title-strip move drag, the rendered frame image and the close button. A NoticePanel starts
 * centred and writes its id into g_panelTable. Layout derives the title, close-button and text
 * positions from place and reports the rectangle through PlacePanel, so it has to run again after
 * every move. RebuildFrame creates the images that DrawFrame blits, so it runs before the first
 * draw and again after a skin change.
 */
#include "shell/bars/notice_panel.h"

#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "shell/view/skin.h"

namespace {

constexpr color_t kBackground[kSkinCount] = {0xFF1E1E1E, 0xFF1E1E1E, 0xFF0D1B22, 0xFFFCFCFC};
constexpr color_t kTitleStrip[kSkinCount] = {0xFF0F0F0F, 0xFF0F0F0F, 0xFF172931, 0xFFEAECED};
constexpr color_t kBorder[kSkinCount] = {0xFF5A5B51, 0xFF5A5B51, 0xFF366B8F, 0xFFCAC9CD};
constexpr color_t kText[kSkinCount] = {0xFFD7D7CA, 0xFFFCFCFC, 0xFFFCFCFC, 0xFF010101};
constexpr int kCloseW = 45, kCloseH = 20;

}  // namespace

color_t AboutBackgroundColour(int skin) { return kBackground[SkinColumn(skin)]; }
color_t AboutTextColour(int skin) { return kText[SkinColumn(skin)]; }

int NoticeImageSkin(int skin) { return skin <= SKIN_WORKDAY ? SKIN_BLACK : skin; }

void MovablePanel::Centre() {
  // Example: a 1280 x 800 window puts the panel at (340, 210).
  x = g_window.width / 2 - kNoticePanelWidth / 2;
  y = g_window.height / 2 - 190;
}

int MovablePanel::Drag(InputState& input, int32_t panelId, int titleHeight, int px, int py, int dx,
                       int dy, DragEvent event) {
  if (event == kDragEnd) {
    input.dragRegion = kDragNone;
    input.resizeRegion = REGION_NONE;
    moveFlag = 0;
    input.resizing = 0;
    return 1;
  }
  // Only a press strictly inside the title strip starts a move. Once moveFlag is 1, later steps
  // move the panel even if the pointer leaves the strip.
  if (moveFlag == 0) {
    if (!(x < px && px < x + kNoticePanelWidth && y < py && py < y + titleHeight)) return 0;
    moveFlag = 1;
    input.dragRegion = panelId;
  }
  if (moveFlag != 1) return 0;
  x += dx;
  y += dy;
  return 1;
}

PIMAGE RenderPanelFrame(int skin, int titleHeight) {
  const int s = SkinColumn(skin);
  const int w = kNoticePanelWidth, h = kNoticePanelHeight;
  PIMAGE image = newimage(w, h);
  setbkmode(TRANSPARENT, image);
  setfillcolor(kBackground[s], image);
  bar(0, 0, w, h, image);
  setfillcolor(kTitleStrip[s], image);
  bar(0, 0, w, titleHeight, image);
  setcolor(kBorder[s], image);
  line(0, 0, w - 1, 0, image);
  line(0, 0, 0, h - 1, image);
  line(w - 1, 0, w - 1, h - 1, image);
  line(0, h - 1, w, h - 1, image);
  // The lower and right corners go 8 pixels in from their edges, and a corner image that is not
  // loaded is skipped.
  const int corners[4][2] = {{0, 0}, {0, h - 8}, {w - 8, 0}, {w - 8, h - 8}};
  for (int i = 0; i < 4; ++i) {
    if (const IMAGE* corner = g_skinTable.panelCorners[i].get())
      putimage(image, corners[i][0], corners[i][1], corner);
  }
  return image;
}

NoticePanel::NoticePanel(int32_t panelId, int titleHeight, int textTop)
    : shown{panelId}, panelId_(panelId), titleHeight_(titleHeight), textTop_(textTop) {
  place.Centre();
  g_panelTable[panelId].id = panelId;
}

NoticePanel::~NoticePanel() {
  FreeImage(&background);
  FreeImage(&closeImages[0]);
  FreeImage(&closeImages[1]);
}

void NoticePanel::Layout() {
  titleBottom = place.y + titleHeight_;
  // At 553 pixels in, the 45-pixel close area ends at 598, 2 pixels inside the 600-pixel width.
  closeX = place.x + 553;
  closeY = place.y + 2;
  textX = place.x + 30;
  textY = place.y + textTop_;
  PlacePanel(panelId_, place.x, place.y, width, height);
}

void NoticePanel::RebuildFrame() {
  const int s = CurrentSkinColumn();
  FreeImage(&background);
  FreeImage(&closeImages[0]);
  FreeImage(&closeImages[1]);
  // The close images take the NoticeImageSkin prefix, while the frame is drawn with the current
  // skin column itself.
  LoadSkinImage(&closeImages[0], SkinImageName(NoticeImageSkin(s), "UPDATE_NO_0"));
  LoadSkinImage(&closeImages[1], SkinImageName(NoticeImageSkin(s), "UPDATE_NO_1"));
  background = RenderPanelFrame(s, titleHeight_);
}

void NoticePanel::DrawFrame() const {
  // Opaque black is passed as the key colour for both the frame and the close image.
  putimage_alphatransparent(nullptr, background, place.x, place.y, 0xFF000000, 255);
  putimage_alphatransparent(nullptr, closeImages[closeHover ? 1 : 0], closeX, closeY, 0xFF000000,
                            255);
  setbkmode(TRANSPARENT);
  setcolor(kText[CurrentSkinColumn()]);
}

bool NoticePanel::CloseButtonOnMouse(InputState& input, int x, int y) {
  // Clearing first means a pointer that has moved off the button loses its hover look on this
  // call.
  closeHover = 0;
  const Rect close{closeX, closeY, kCloseW, kCloseH};
  if (!close.Contains(x, y)) return false;
  // A click closes the panel and leaves closeHover at 0. A hover alone sets it to 1, which selects
  // DrawFrame's second close image.
  if (ClickedOn(close, PointerAt(input, x, y))) Close(input);
  else closeHover = 1;
  return true;
}

void NoticePanel::Hide(InputState& input) {
  // Takes the panel out of the open-panel stack first, then hands the focus back.
  ClosePanel(panelId_);
  RestoreFocus(input);
}

void NoticePanel::Close(InputState& input) {
  closeHover = 0;
  Hide(input);
}

// Unlike the kDragEnd step of MovablePanel::Drag, this leaves dragRegion and moveFlag as they are
// and also sets scrollDrag to -1.
void EndNoticeDrag(InputState& input) {
  input.resizing = 0;
  input.scrollDrag = -1;
  input.resizeRegion = REGION_NONE;
}
