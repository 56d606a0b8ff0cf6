// Construction, destruction and geometry of a card: the screen position
// from the record, every derived rectangle, the minimum size, moving and the
// board clamp after a drag.
#include "board/body/body_layout.h"
#include "board/cards/case_view.h"

#include <algorithm>

#include "board/cards/card_image_pool.h"
#include "board/cards/card_palette.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/colour_scheme.h"
#include "board/cards/marker_boxes.h"
#include "board/state/view_state.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/object_key.h"

namespace {

// The card cannot exist without a record; a location that holds none (the
// callers never pass one) gets a blank record of its own so that nothing
// reads through a null pointer.
CaseRecord* BlankRecord() {
  static CaseRecord* blank = [] {
    auto* r = new CaseRecord{};
    r->recordSize = kCaseRecordSize;
    return r;
  }();
  return blank;
}

}  // namespace

int32_t BoardToScreen(int32_t board, int32_t origin) {
  return static_cast<int32_t>(static_cast<float>(board) / g_boardZoom + static_cast<float>(origin));
}

int32_t ScreenToBoard(int32_t screen, int32_t origin) {
  return static_cast<int32_t>(static_cast<float>(screen - origin) * g_boardZoom);
}

CCaseView::CCaseView(uint8_t preview, int32_t px, int32_t py, const NodeRef& nodeRef) {
  // Bind.
  previewFlag = preview;
  renderCountdown = 1;
  ref = nodeRef;
  record = GetCaseRecord(nodeRef);
  if (!record) record = BlankRecord();

  // A card never opens on the body page. Under the lock: the autosave may
  // be writing this record out.
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    record->page = static_cast<uint8_t>(record->page % 3);
    record->form = static_cast<uint16_t>(record->form & 3);
  }

  timeKey = ObjectTimeKey(record->ownKey);
  TakeColourScheme(*this, record->colourScheme);
  const CardPalette& palette = CurrentPalette();
  pulseRed = palette.pulseRed;
  pulseGreen = palette.pulseGreen;
  pulseBlue = palette.pulseBlue;
  tabStates[record->page] = 1;

  // Position: a preview card sits where it is told and keeps its own hit
  // rectangle; a board card's position comes from the record.
  if (previewFlag) {
    x = px;
    y = py;
    previewMode = 1;
    previewRect.slot = ref.slot;
  } else {
    x = BoardToScreen(record->x, g_boardView.originX);
    y = BoardToScreen(record->y, g_boardView.originY);
    HitRect().slot = ref.slot;
  }

  MeasureTitle();
  LayoutFromRecord();

  PlaceDerived();
  UpdateNavigatorDot();
  buttonToggles[0] = record->form == FORM_TITLE ? 1 : 0;
  buttonToggles[7] = record->pinned;
  for (int i = 0; i < 20; ++i) buttonImages[i] = buttonToggles[i] == 1 ? 2 : 0;

  // Mode -1 copies the editor state from the record and takes the first undo
  // snapshot.
  LayoutCaseBody(*this, -1);

  // A photo or map whose image cannot be shown still gets an empty picture.
  switch (Form()) {
    case FORM_NOTE:
      SetHitRect(width, height);
      UpdateAnchor(FORM_NOTE);
      RestoreBoardCanvas();
      break;
    case FORM_TITLE:
      SetHitRect(titleWidth, titleHeight);
      UpdateAnchor(FORM_TITLE);
      break;
    default:
      if (ShowImage(record->pictureSlot, -1) != kCaseViewOk) BuildPicture(nullptr, Form());
      if (Form() == FORM_MAP) RebuildCardMarkerBoxes(*this);
      break;
  }
  RebuildFrame();
}

CCaseView::~CCaseView() {
  // The next board's cards build the same sizes again. The body editor's
  // line buffers and the undo history are freed by their owners' parts.
  ReturnCardImage(std::move(frameImage));
  ReturnCardImage(std::move(pageImage));
  ReturnCardImage(std::move(highlightBar[0]));
  ReturnCardImage(std::move(highlightBar[1]));
}

void CCaseView::ApplyTextSize() {
  const TextSize& size = kTextSizes[record->textSizeCode % 10];
  static IMAGE measure;  // main thread only, like every card operation
  setfont(size.fontHeight, 0, "宋体", &measure);
  bodyFontHeight = size.fontHeight;
  cellWidth = std::max(1, textwidth("a", &measure));
  cellHeight = textheight("a", &measure) + size.lineSpacing;
}

void CCaseView::LayoutFromRecord() {
  ApplyTextSize();
  // Packed fields are read by value: std::max would bind a misaligned reference.
  const int32_t savedWidth = record->pictureWidth, savedHeight = record->pictureHeight;
  width = std::max(savedWidth, kCardMinWidth);
  height = std::max(savedHeight, kCardMinHeight);
  Resize(0, 0);
}

int32_t CCaseView::Resize(int32_t dw, int32_t dh) {
  width = std::max(width + dw, kCardMinWidth);
  height = std::max(height + dh, kCardMinHeight);
  titleBarHeight = kCardTitleBar;
  pageWidth = width - 14;
  pageHeight = height - 95;
  editorWidth = width - 37;
  editorHeight = height - 107;
  bodyColumns = editorWidth / cellWidth;
  bodyRows = editorHeight / cellHeight;
  PlaceDerived();
  return 0;
}

void CCaseView::MeasureTitle() {
  static IMAGE measure;
  setfont(16, 7, "Consolas", &measure);
  titleWidth = textwidth(record->title, &measure) + 14;
  titleHeight = textheight(record->title, &measure) + 14;
}

void CCaseView::UpdateAnchor(int32_t form) {
  if (form == FORM_NOTE || form == FORM_PHOTO || form == FORM_MAP) {
    int32_t w = form == FORM_NOTE ? width : body.imageWidth;
    body.linkAnchorX = x + w / 2;
    body.linkAnchorY = y + 10;
  } else if (form == FORM_TITLE) {
    if (previewFlag) {
      body.linkAnchorX = x + width / 2;
      body.linkAnchorY = y + 10;
    } else {
      body.linkAnchorX = titleAnchorX + 1;
      body.linkAnchorY = titleAnchorY + 1;
    }
  }
}

void CCaseView::PlaceDerived() {
  titleAnchorX = x - 1;
  titleAnchorY = y + 28;
  for (int i = 0; i < 4; ++i) tabLeft[i] = x + 3 + 42 * i;
  tabRowLeft = x + 3;
  tabTop = y + titleBarHeight + 3;
  pageAreaLeft = x + 3;
  pageAreaTop = y + titleBarHeight + 32;
  bodyOriginX = pageAreaLeft + 6;
  bodyOriginY = pageAreaTop + 6;
  contentOriginX = pageAreaLeft;
  contentOriginY = pageAreaTop + 6;
  static constexpr int32_t kToolOffsets[4] = {8, 50, 92, 135};
  for (int i = 0; i < 4; ++i) {
    toolLeft[i] = x + kToolOffsets[i];
    toolTop[i] = pageAreaTop + pageHeight + 6;
  }
  scrollBarLeft = x + width - 11;
  scrollBarTop = pageAreaTop;
  resizeHandleX = x + width - 10;
  resizeHandleY = y + height - 10;
}

void CCaseView::MoveBy(int32_t dx, int32_t dy) {
  {
    // A save on another thread reads the position under the store's lock:
    // it sees both halves moved or neither.
    CriticalSectionGuard guard(g_caseStoreLock);
    x += dx;
    y += dy;
  }
  PlaceDerived();
}

void CCaseView::MoveByNote(int32_t dx, int32_t dy) {
  MoveBy(dx, dy);
  SetHitRect(width, height);
}

void CCaseView::MoveByTitle(int32_t dx, int32_t dy) {
  MoveBy(dx, dy);
  SetHitRect(titleWidth, titleHeight);
}

void CCaseView::MoveByPhoto(int32_t dx, int32_t dy) {
  MoveBy(dx, dy);
  SetHitRect(body.imageWidth, body.imageHeight);
}

void CCaseView::MoveByForm(int32_t dx, int32_t dy) {
  switch (Form()) {
    case FORM_NOTE: MoveByNote(dx, dy); break;
    case FORM_TITLE: MoveByTitle(dx, dy); break;
    default: MoveByPhoto(dx, dy); break;  // a photo or a map
  }
  UpdateAnchor(Form());
}

void CCaseView::CommitDragPosition(int32_t, int32_t) {
  const int32_t originX = g_boardView.originX, originY = g_boardView.originY;
  const int32_t dx = x - originX, dy = y - originY;
  const int32_t w = FormWidth();
  {
    // The autosave stores the card's position into its record under the
    // store's lock; the clamp and the commit take it too, so that neither
    // side reads a position the other has half written.
    CriticalSectionGuard guard(g_caseStoreLock);

    // Keep a grip of the card on the board.
    if (dx + w - 80 <= -kBoardHalfWidth)
      x = originX - w - (kBoardHalfWidth - 80);
    else if (dx + 80 >= kBoardHalfWidth)
      x = originX + kBoardHalfWidth - 80;
    if (dy < -kBoardHalfHeight)
      y = originY + kTopBarHeight - 2095;
    else if (dy + 90 >= kBoardHalfHeight)
      y = originY + kBoardHalfHeight - 90;

    // Every release commits every card; one that sits where its record
    // puts it keeps record and flag, or the autosave would send its whole
    // content to the peers, over edits they made meanwhile.
    if (BoardToScreen(record->x, originX) != x || BoardToScreen(record->y, originY) != y) {
      record->x = ScreenToBoard(x, originX);
      record->y = ScreenToBoard(y, originY);
      MarkCaseViewDirty(this);
    }
  }

  // Every position follows the clamp, the link anchor too.
  PlaceDerived();
  SetHitRect(w, FormHeight());
  UpdateAnchor(Form());
  UpdateNavigatorDot();
}

void CCaseView::UpdateNavigatorDot() {
  navDotX = static_cast<int32_t>(static_cast<float>(x - g_boardView.originX + 3775) / kNavigatorScaleX);
  navDotY = static_cast<int32_t>(static_cast<float>(y - g_boardView.originY + 2105) / kNavigatorScaleY);
}

int32_t CCaseView::HitTitleBar(int32_t px, int32_t py) const {
  return px > x && px < x + width && py > y && py < y + kCardTitleBar ? 0 : -1;
}

bool CCaseView::IsTopCard() const {
  return !previewFlag && g_caseViewCount > 0 && g_caseViewOrder[0] == ref.slot &&
         g_caseViews[ref.slot] == this;
}

int32_t CCaseView::FormWidth() const {
  switch (Form()) {
    case FORM_NOTE: return width;
    case FORM_TITLE: return titleWidth;
    default: return body.imageWidth;
  }
}

int32_t CCaseView::FormHeight() const {
  switch (Form()) {
    case FORM_NOTE: return height;
    case FORM_TITLE: return titleHeight;
    default: return body.imageHeight;
  }
}

CaseViewRect& CCaseView::HitRect() {
  if (previewFlag || ref.slot < 0 || ref.slot >= kCaseSlots) return previewRect;
  return g_caseViewRects[ref.slot];
}

const CaseViewRect& CCaseView::HitRect() const { return const_cast<CCaseView*>(this)->HitRect(); }

void CCaseView::SetHitRect(int32_t w, int32_t h) {
  CaseViewRect& rect = HitRect();
  rect.slot = ref.slot;
  rect.x0 = x;
  rect.y0 = y;
  rect.x1 = x + w;
  rect.y1 = y + h;
}
