// Painting a card: the cached frame, page and highlight images, the four
// form painters, the status circle around the top card and the outline of
// the card a link drag hovers.
#include <algorithm>
#include <cstdio>

#include "board/body/body_layout.h"
#include "board/cards/card_image_pool.h"
#include "board/cards/card_palette.h"
#include "board/cards/card_text.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "storage/product_config.h"

namespace {

constexpr color_t kShadow = 0xFF7F7F7F;
constexpr int kCaptionAlpha = 143;

int SkinSlot() {
  int s = CurrentSkin();
  return s >= 0 && s <= 3 ? s : 3;
}

std::string_view Title(const CaseRecord& record) {
  return FieldText(record.title, sizeof record.title);
}

// Person and task cases carry a mark left of the status icon.
void DrawTypeIcon(const CaseRecord& record, int x, int y) {
  if (record.nodeType == NODE_PERSON) PutKeyed(nullptr, CardIconImage(CardIcon::kPerson), x - 15, y + 7);
  if (record.nodeType == NODE_TASK) PutKeyed(nullptr, CardIconImage(CardIcon::kTask), x - 13, y + 8);
}

void DrawShadow(int x, int y, int w, int h) {
  setcolor(kShadow);
  line(x + 3, y + h, x + w, y + h);
  line(x + 4, y + h + 1, x + w, y + h + 1);
  line(x + w, y + 3, x + w, y + h);
  line(x + w + 1, y + 4, x + w + 1, y + h);
}

// "%s | %d%%" on the top card, else the title alone.
std::string Caption(const CaseRecord& record, bool withZoom) {
  std::string text(Title(record));
  if (withZoom) {
    char zoom[16];
    std::snprintf(zoom, sizeof zoom, " | %d%%", record.pictureZoom == 0 ? 100 : record.pictureZoom);
    text += zoom;
  }
  return text;
}

}  // namespace

void CCaseView::RebuildFrame() {
  const CardPalette p = Palette();
  const int scheme = SchemeRow(colourScheme);
  // The old images go back to the pool first, so the new ones can reuse them.
  ReturnCardImage(std::move(frameImage));
  frameImage = TakeCardImage(width, height, p.frameFill);
  PIMAGE f = frameImage.get();
  if (scheme != 0) {
    // A coloured card: its body colour, the title strip and one outline; the
    // skin's corner pieces belong to the skin's own card.
    setfillcolor(SchemeFrameOf(scheme).titleBar, f);
    bar(0, 0, width, titleBarHeight, f);
    setcolor(p.frameOutline, f);
    rectangle(0, 0, width, height, f);
  } else {
    setfillcolor(p.pageFill, f);
    bar(3, titleBarHeight + 32, pageWidth + 3, pageHeight + titleBarHeight + 32, f);
    setcolor(p.frameOutline, f);
    rectangle(0, 0, width, height, f);
    // The skin's 8 x 8 corner pieces go over the corners of the outline.
    const int cornerX[4] = {0, 0, width - 8, width - 8};
    const int cornerY[4] = {0, height - 8, 0, height - 8};
    for (int i = 0; i < 4; ++i)
      if (g_skinTable.marginCorners[i]) putimage(f, cornerX[i], cornerY[i], g_skinTable.marginCorners[i].get());
  }
  // The page text is rendered into this image only when it changes; a frame
  // only copies it.
  ReturnCardImage(std::move(pageImage));
  pageImage = TakeCardImage(pageWidth, pageHeight, p.pageFill);
  setbkmode(TRANSPARENT, pageImage.get());
  RebuildHighlightBars();
  RestoreBoardCanvas();
}

void CCaseView::RebuildHighlightBars() {
  const CardPalette& p = CurrentPalette();
  const color_t colours[2] = {p.highlight1, p.highlight2};
  for (int i = 0; i < 2; ++i) {
    ReturnCardImage(std::move(highlightBar[i]));
    highlightBar[i] = TakeCardImage(std::max(1, pageWidth - 10), kPageRowHeight, colours[i]);
  }
  RestoreBoardCanvas();
}

namespace {

// Which painter Draw(input, mode) runs.
enum class Painter { kNote, kTitle, kPhoto, kMap };

Painter PainterOf(const CCaseView& view, int32_t mode) {
  const int form = view.Form();
  // The hover preview draws a title card as a full note, whatever the mode.
  if (view.previewFlag) return form == FORM_PHOTO ? Painter::kPhoto : form == FORM_MAP ? Painter::kMap : Painter::kNote;
  switch (form) {
    case FORM_NOTE: return Painter::kNote;
    case FORM_TITLE: return mode == 1 ? Painter::kNote : Painter::kTitle;
    case FORM_PHOTO: return Painter::kPhoto;
    default: return Painter::kMap;
  }
}

}  // namespace

void CCaseView::Draw(const InputState& input, int32_t mode, const CardCover& cover) {
  RestoreBoardCanvas();
  const int form = Form();
  // The body page follows the keys and the blink wherever the pointer
  // rests (the hover pass renders only the cards under it).
  keysHere = IsCardRegion(input.focusRegion);
  if ((form == FORM_NOTE || form == FORM_TITLE) && record->page == kPageBody && caretDrawn != BodyCaretShown(*this))
    RenderPage(1);
  // The status circle marks the top card; a map card never gets one.
  if (IsTopCard() && form != FORM_MAP) {
    const int w = FormWidth(), h = FormHeight();
    setcolor(StatusCircleColour(record->status));
    circle(x + w / 2, y + h / 2, static_cast<int>(0.9 * std::max(w, h)));
  }
  switch (PainterOf(*this, mode)) {
    case Painter::kNote: DrawNote(cover); break;
    case Painter::kTitle: DrawTitle(cover); break;
    case Painter::kPhoto: DrawPhoto(cover); break;
    case Painter::kMap: DrawMap(input, cover); break;
  }
  if (previewFlag) return;
  // The card a link drag would drop on gets a double outline.
  if (LinkDragOnCards() && input.hoverRegion == 100 + ref.slot) {
    const CaseViewRect& r = HitRect();
    setcolor(CurrentPalette().hoverOutline);
    rectangle(r.x0, r.y0, r.x1 + 1, r.y1);
    rectangle(r.x0 - 1, r.y0 - 1, r.x1 + 2, r.y1 + 1);
  }
}

CoverBox CCaseView::FormBox(int32_t mode) const {
  switch (PainterOf(*this, mode)) {
    case Painter::kNote: return ImageCoverBox(x, y, frameImage.get());
    case Painter::kTitle: {
      // bar() takes its corners in either order.
      const int left = x + 5, right = x + titleWidth - 4;
      return {std::min(left, right), y, std::max(left, right), y + titleHeight};
    }
    default: return ImageCoverBox(x, y, body.cardImage.get());
  }
}

// A note puts its frame and page down opaque unless it fades in; a title's
// box is a solid fill; a photo or map copies its picture.
CoverBox CCaseView::OverwrittenBox(int32_t mode) const {
  if (PainterOf(*this, mode) == Painter::kNote && fadeAlpha < 255) return {};
  return FormBox(mode);
}

// The page image is copied opaque over its part of the frame later in the
// same drawing, so that part of the frame is never copied: on a board of
// notes it is most of each card. An opaque frame is copied; only a fading
// card pays for the blend.
void CCaseView::PutFrameAroundPage(PIMAGE canvas, const CardCover& cover) const {
  PCIMAGE frame = frameImage.get();
  if (!frame) return;
  const auto put = [&](int sx, int sy, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (fadeAlpha >= 255) PutShown(canvas, cover, x + sx, y + sy, w, h, frame, sx, sy);
    else putimage_alphablend(canvas, frame, x + sx, y + sy, fadeAlpha, sx, sy, w, h);
  };
  const int fw = frame->width(), fh = frame->height();
  PCIMAGE page = pageImage.get();
  const int left = page ? std::clamp(pageAreaLeft - x, 0, fw) : 0;
  const int top = page ? std::clamp(pageAreaTop - y, 0, fh) : 0;
  const int right = page ? std::clamp(pageAreaLeft - x + page->width(), left, fw) : 0;
  const int bottom = page ? std::clamp(pageAreaTop - y + page->height(), top, fh) : 0;
  if (left == right || top == bottom) {
    put(0, 0, fw, fh);
    return;
  }
  put(0, 0, fw, top);
  put(0, top, left, bottom - top);
  put(right, top, fw - right, bottom - top);
  put(0, bottom, fw, fh - bottom);
}

void CCaseView::DrawNote(const CardCover& cover) {
  const CardPalette p = Palette();
  PIMAGE canvas = gettarget();
  PutFrameAroundPage(canvas, cover);
  PutKeyed(canvas, StatusIconImage(record->status), x - 2, y + 9);
  DrawTypeIcon(*record, x, y);
  // The title stays on the card.
  UseBoardFont(canvas, p.titleText);
  TextShown(canvas, cover, x + 8, y + 7, FitBoardText(Title(*record), width - 16));
  // A task case's links tab has its own image pair.
  const bool task = record->nodeType == NODE_TASK;
  for (int i = 0; i < 4; ++i) {
    const int row = (i == 1 && task) ? 4 : i;
    PutShown(canvas, cover, tabLeft[i], tabTop, g_skinTable.tabs[row][tabStates[i] ? 1 : 0].get());
  }
  PutShown(canvas, cover, pageAreaLeft, pageAreaTop, pageImage.get());
  if (record->pinned) PutKeyed(canvas, CardIconImage(CardIcon::kPin), x + width / 2 - 20, y - 18);
  for (int i = 0; i < 4; ++i)
    PutShown(canvas, cover, toolLeft[i], toolTop[i], g_skinTable.viewButtons[i][toolStates[i] ? 1 : 0].get());
  // Only the top card can be resized, so only it shows the grip and the band.
  if (IsTopCard()) {
    PCIMAGE grip = g_skinTable.pullHandles[SkinSlot()].get();
    if (grip) putimage_alphatransparent(canvas, grip, resizeHandleX - 1, resizeHandleY - 1, p.gripKey, 255);
    if (resizeState > 0) {
      setcolor(0xFF0A0A0A, canvas);
      rectangle(x + 1, y + 1, resizeCurrentX + 1, resizeCurrentY + 1, canvas);
      setcolor(0xFFF0F0F0, canvas);
      rectangle(x, y, resizeCurrentX, resizeCurrentY, canvas);
    }
  }
}

void CCaseView::DrawTitle(const CardCover& cover) {
  const CardPalette& p = CurrentPalette();
  PIMAGE canvas = gettarget();
  const int status = record->status <= STATUS_WARNING ? static_cast<int>(record->status) : 0;
  const int tw = titleWidth, th = titleHeight;
  color_t text;
  if (IsOptionOn(OptionSwitch::COLOUR_BOX_TITLES)) {
    setfillcolor(p.titleBoxFill, canvas);
    BarShown(canvas, cover, x + 5, y, x + tw - 4, y + th);
    PutKeyedShown(canvas, cover, g_skinTable.statusFrames[status][0].get(), x, y);
    PutKeyedShown(canvas, cover, g_skinTable.statusFrames[status][1].get(), x + tw - 4, y);
    setcolor(TitleFormOutlineColour(status), canvas);
    line(x + 5, y, x + tw - 4, y, canvas);
    line(x + 5, y + 1, x + tw - 4, y + 1, canvas);
    line(x + 5, y + th - 1, x + tw - 4, y + th - 1, canvas);
    line(x + 5, y + th - 2, x + tw - 4, y + th - 2, canvas);
    text = CurrentSkin() == kSkinStars ? 0xFFFCFCFC : 0xFF000000;
  } else {
    setfillcolor(p.titleFormFill[status], canvas);
    BarShown(canvas, cover, x + 5, y, x + tw - 4, y + th);
    PutKeyedShown(canvas, cover, g_skinTable.statusFrames[status][2].get(), x, y);
    PutKeyedShown(canvas, cover, g_skinTable.statusFrames[status][3].get(), x + tw - 4, y);
    text = status == STATUS_WARNING ? 0xFF000000 : 0xFFFCFCFC;
  }
  PutKeyed(canvas, StatusIconImage(status), x - 2, y + 9);
  DrawTypeIcon(*record, x, y);
  UseBoardFont(canvas, text);
  TextShown(canvas, cover, x + 8, y + 7, Title(*record));
  if (record->pinned) PutKeyed(canvas, CardIconImage(CardIcon::kPin), x + tw / 2 - 15, y - 22);
}

void CCaseView::DrawPhoto(const CardCover& cover) {
  PIMAGE canvas = gettarget();
  const int w = body.imageWidth, h = body.imageHeight;
  PutShown(canvas, cover, x, y, body.cardImage.get());
  DrawShadow(x, y, w, h);
  // The caption strip is blended so the photo shows through it.
  BlendShown(canvas, cover, body.captionImage.get(), x + 7, y + 7, kCaptionAlpha);
  PutKeyed(canvas, StatusIconImage(record->status), x - 2, y + 9);
  UseBoardFont(canvas, 0xFFFCFCFC);
  const std::string caption = Caption(*record, IsTopCard());
  TextShown(canvas, cover, x + 15, y + 14, FitBoardText(caption, (x + w - 7) - (x + 15)));
  if (record->pinned) PutKeyed(canvas, CardIconImage(CardIcon::kPin), x + w / 2 - 20, y - 12);
}

void CCaseView::DrawMap(const InputState& input, const CardCover& cover) {
  PIMAGE canvas = gettarget();
  const int w = body.imageWidth, h = body.imageHeight;
  PutShown(canvas, cover, x, y, body.cardImage.get());
  DrawShadow(x, y, w, h);
  BlendShown(canvas, cover, body.captionImage.get(), x, y, kCaptionAlpha);
  UseBoardFont(canvas, 0xFFFCFC54);
  // A map shows its zoom only while the board, not a panel, has the focus.
  const std::string caption = Caption(*record, IsTopCard() && IsCardRegion(input.focusRegion));
  TextShown(canvas, cover, x + 8, y + 7, FitBoardText(caption, w - 8));
  // Never more marker images than boxes laid out for this card.
  const int markers = std::min<int>(markerBoxCount, kMapMarkers);
  for (int i = 0; i < markers && record->markerCount > 0; ++i)
    PutKeyedShown(canvas, cover, g_skinTable.markerImages[0].get(), x + markerBoxes[i].x0, y + markerBoxes[i].y0);
  if (record->pinned) PutKeyed(canvas, CardIconImage(CardIcon::kPin), x + w / 2 - 20, y - 18);
  // In marker-add (toggle 10) or marker-delete (toggle 11) mode the mouse
  // carries that mode's image.
  if (buttonToggles[10]) PutKeyed(canvas, g_skinTable.markerImages[2].get(), input.mouseX - 5, input.mouseY - 5);
  if (buttonToggles[11]) PutKeyed(canvas, g_skinTable.markerImages[1].get(), input.mouseX - 10, input.mouseY - 10);
}

void CCaseView::DrawScrollThumb(int32_t top, int32_t page) {
  if (page < 0 || page > 4 || !frameImage) return;
  const PageScroll& s = pageScroll[page];
  if (s.thumbLength == pageHeight || s.thumbLength <= 0) return;
  const CardPalette& p = CurrentPalette();
  PIMAGE f = frameImage.get();
  const int left = width - 11, y0 = titleBarHeight + 32 + top, length = s.thumbLength;
  setfillcolor(scrollBarHover || thumbDragFlag ? p.thumbActive : p.thumbIdle, f);
  bar(left, y0, left + 10, y0 + length, f);
  putpixel(left, y0, p.thumbCorner, f);
  putpixel(left + 9, y0, p.thumbCorner, f);
  putpixel(left, y0 + length - 1, p.thumbCorner, f);
  putpixel(left + 9, y0 + length - 1, p.thumbCorner, f);
}

void CCaseView::FillScrollTrack(int32_t left, int32_t top) {
  if (!frameImage) return;
  setfillcolor(CurrentPalette().scrollTrack, frameImage.get());
  bar(left, top, left + 10, top + pageHeight, frameImage.get());
}
