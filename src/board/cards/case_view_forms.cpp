// A card's forms (note, title, photo, map), the picture of photo and map
// cards with its zoomed copies on disk, the zoom steps, pinning and the
// card's info text.
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/image_target.h"
#include "board/cards/marker_boxes.h"
#include "board/cases/card_saves.h"
#include "board/state/board_events.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/store_file.h"
#include "storage/store_image.h"

namespace {

constexpr int32_t kZoomMin = 10;
constexpr int32_t kZoomMax = 250;
constexpr int32_t kZoomStep = 5;
// What a photo or map card shows when its image is missing or unreadable.
constexpr int32_t kMissingWidth = 200;
constexpr int32_t kMissingHeight = 150;
constexpr color_t kMissingFill = 0xFF9A9A9A;
constexpr color_t kMissingOutline = 0xFF6E6E6E;

bool IsImageSlot(const CaseRecord& record, int32_t slot) {
  return slot >= 0 && slot < kContentSlots && record.contents[slot].type == kContentImage;
}

int32_t EffectiveZoom(const CaseRecord& record) {
  return record.pictureZoom == 0 ? 100 : record.pictureZoom;
}

ImagePtr MissingPicture() {
  ImagePtr img(newimage(kMissingWidth, kMissingHeight));
  setfillcolor(kMissingFill, img.get());
  bar(0, 0, kMissingWidth, kMissingHeight, img.get());
  setcolor(kMissingOutline, img.get());
  line(0, 0, kMissingWidth, kMissingHeight, img.get());
  line(kMissingWidth - 1, 0, -1, kMissingHeight, img.get());
  return img;
}

// A form change that cannot be saved now leaves the card dirty, so that the
// autosave tries again with its record and body.
void SaveUnderLock(CCaseView& view) {
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseResult result = SaveCaseRecord(0, view.ref);
  ReportCaseSave(result, view.record);
  if (result != kCaseOk) view.body.dirty |= kBodyDirtyRecord;
}

}  // namespace

bool ChoosePictureSlot(CaseRecord& record, int32_t slot) {
  if (!IsImageSlot(record, slot)) return false;
  if (slot != record.pictureSlot) {
    // The new picture's zoom starts afresh: a peer's later step on it lands.
    record.pictureZoom = 100;
    record.fieldStamps[kStampedZoom] = 0;
    record.pictureSlot = static_cast<uint8_t>(slot);
  } else if (record.pictureZoom == 0) {
    record.pictureZoom = 100;
  }
  return true;
}

int32_t CCaseView::ShowImage(int32_t slot, int32_t form) {
  // The slot byte comes from files and peers: only an image item is shown.
  if (!IsImageSlot(*record, slot)) return kCaseViewRefused;

  // Another slot starts at full size; the same slot keeps its zoom. The
  // autosave may be writing this record out.
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    ChoosePictureSlot(*record, slot);
  }
  // Each zoom has its own scaled copy of the picture, made once and reused.
  MakeZoomedImage(record->pictureZoom, slot);
  const CaseContentSlot& item = record->contents[slot];
  std::string path = ZoomedImagePath(item.target, sizeof item.target, record->pictureZoom);
  // Form -1 rebuilds the picture for the form the card already has.
  BuildPicture(path.empty() ? nullptr : path.c_str(), form == -1 ? Form() : form);
  if (form != -1) SetForm(form);
  return kCaseViewOk;
}

void CCaseView::BuildPicture(const char* path, int32_t form) {
  body.cardImage.reset();
  if (form == FORM_PHOTO || form == FORM_MAP) {
    ImagePtr picture(newimage());
    // Read through the store: a picture still queued for the disk shows.
    if (!path || ReadStoreImage(picture.get(), path) != kImageOk) picture = MissingPicture();
    if (form == FORM_MAP) {
      body.cardImage = std::move(picture);
    } else {
      const int32_t w = picture->width() + 2 * kPhotoMat, h = picture->height() + 2 * kPhotoMat;
      body.cardImage.reset(newimage(w, h));
      setfillcolor(kPhotoMatColour, body.cardImage.get());
      bar(0, 0, w, h, body.cardImage.get());
      putimage(body.cardImage.get(), kPhotoMat, kPhotoMat, picture.get());
    }
    body.imageWidth = body.cardImage->width();
    body.imageHeight = body.cardImage->height();
  }
  RestoreBoardCanvas();
  body.captionImage.reset();
  if (form == FORM_PHOTO || form == FORM_MAP) {
    const int32_t stripWidth = form == FORM_PHOTO ? body.imageWidth - 2 * kPhotoMat : body.imageWidth;
    body.captionImage.reset(newimage(stripWidth, kCaptionHeight));  // opaque black
    SetHitRect(body.imageWidth, body.imageHeight);
  }
  UpdateAnchor(form);
}

void CCaseView::MakeZoomedImage(int32_t percent, int32_t slot) {
  if (!IsImageSlot(*record, slot)) return;
  const CaseContentSlot& item = record->contents[slot];
  std::string source = ImageSourcePath(item.target, sizeof item.target);
  std::string zoomed = ZoomedImagePath(item.target, sizeof item.target, percent);
  if (source.empty() || StoreFileExists(zoomed)) return;

  IMAGE original;
  if (ReadStoreImage(&original, source) != kImageOk) return;
  const double factor = percent / 100.0;
  // A tiny picture at a small percent still gets one pixel a side.
  const int w = std::max(1, static_cast<int>(original.width() * factor));
  const int h = std::max(1, static_cast<int>(original.height() * factor));
  IMAGE scaled(w, h);
  putimage(&scaled, 0, 0, w, h, &original, 0, 0, original.width(), original.height());
  CreateStoreJpeg(scaled, zoomed);
}

int32_t CCaseView::ConvertToMap(int32_t slot) {
  // Only a note or a photo becomes a map; anything else is no change and
  // neither sent nor saved.
  if (Form() != FORM_NOTE && Form() != FORM_PHOTO) return kCaseViewOk;
  if (ShowImage(slot, FORM_MAP) != kCaseViewOk) return kCaseViewOk;
  RebuildCardMarkerBoxes(*this);
  QueueCardFormEvent(CardFormEvent::kToMap, *this, slot);
  SaveUnderLock(*this);
  return kCaseViewOk;
}

int32_t CCaseView::ApplyTitleForm() {
  body.cardImage.reset();
  bodyOriginX = pageAreaLeft + 6;
  bodyOriginY = pageAreaTop + 6;
  SetHitRect(titleWidth, titleHeight);
  RestoreBoardCanvas();
  body.linkAnchorX = titleAnchorX + 1;
  body.linkAnchorY = titleAnchorY + 1;
  return kCaseViewOk;
}

int32_t CCaseView::ApplyNoteForm() {
  body.cardImage.reset();
  bodyOriginX = pageAreaLeft + 6;
  bodyOriginY = pageAreaTop + 6;
  scrollBarLeft = x + width - 11;
  scrollBarTop = y + titleBarHeight + 32;
  SetHitRect(width, height);
  RestoreBoardCanvas();
  body.linkAnchorX = x + width / 2;
  body.linkAnchorY = y + 10;
  RenderPage(0);
  return kCaseViewOk;
}

void CCaseView::SwitchToTitle() {
  buttonToggles[0] = 1;
  SetForm(FORM_TITLE);
  ApplyTitleForm();
  Resize(0, 0);
  RebuildFrame();
  LayoutCaseBody(*this, 1);
  RenderPage(0);
  QueueCardFormEvent(CardFormEvent::kToTitle, *this, 0);
  SaveUnderLock(*this);
}

void CCaseView::SwitchToNote() {
  buttonToggles[0] = 0;
  SetForm(FORM_NOTE);
  ApplyNoteForm();
  Resize(0, 0);
  RebuildFrame();
  LayoutCaseBody(*this, 1);
  RenderPage(0);
  QueueCardFormEvent(CardFormEvent::kToNote, *this, 0);
  SaveUnderLock(*this);
}

void CCaseView::Zoom(int32_t delta, int32_t, int32_t) {
  if (Form() != FORM_PHOTO && Form() != FORM_MAP) return;
  // Within 10..250 in steps of 5; a step past a bound changes nothing.
  const int32_t before = EffectiveZoom(*record);
  int32_t zoom = before;
  if (delta < 0) {
    if (zoom <= kZoomMin) return;
    zoom -= kZoomStep;
  } else {
    if (zoom >= kZoomMax) return;
    zoom += kZoomStep;
  }
  {
    // Held over the picture's rebuild: a save in between would store a
    // zoom that is taken back when the slot holds no image.
    CriticalSectionGuard guard(g_caseStoreLock);
    record->pictureZoom = static_cast<uint8_t>(zoom);
    // A card whose slot holds no image has nothing to zoom.
    if (ShowImage(record->pictureSlot, -1) != kCaseViewOk) {
      record->pictureZoom = static_cast<uint8_t>(before);
      return;
    }
  }
  UpdateAnchor(Form());
  // Peers take the same step from its direction, not the zoom it reached.
  QueueCardFormEvent(CardFormEvent::kZoomImage, *this, delta);
  SaveUnderLock(*this);
}

void CCaseView::Pin() {
  buttonToggles[7] = 1;
  CriticalSectionGuard guard(g_caseStoreLock);  // the autosave writes the record out
  record->pinned = 1;
  MarkCaseViewDirty(this);
}

void CCaseView::Unpin() {
  buttonToggles[7] = 0;
  CriticalSectionGuard guard(g_caseStoreLock);
  record->pinned = 0;
  MarkCaseViewDirty(this);
}

void CCaseView::SetForm(int32_t form) {
  CriticalSectionGuard guard(g_caseStoreLock);
  record->form = static_cast<uint16_t>(form & 3);
}

void CCaseView::BuildInfoText(char* buffer, size_t size) const {
  if (!buffer || size == 0) return;
  static const char* const kAttributes[] = {"实体, 物体", "片断, 经过, 过程", "人物", "地点",
                                            "时间", "事件", "起因, 原因"};
  static const char* const kForms[] = {"case", "标题", "照片", "地图"};
  const ObjectKey& key = record->ownKey;
  const char* attribute =
      key.kind >= 101 && key.kind <= 107 ? kAttributes[key.kind - 101] : "";
  const CaseBody* text = GetCaseBody(ref);
  const int bytes = text ? static_cast<int>(strnlen(text->text, sizeof text->text)) : 0;
  std::snprintf(buffer, size, "创建于: %d-%d-%d %d:%02d\n字节数: %d\n属性: %s\n表现形式: %s\n",
                key.year, key.month, key.day, key.hour, key.minute, bytes, attribute,
                kForms[record->form & 3]);
}
