/*
 * Owns the start page's images in one table indexed by StartImage. Load frees the whole table,
 * then loads each resource image into the slot with the same index, using the names in
 * kStartImageNames. It then paints the page and progress backgrounds at the layout's sizes and
 * stores them through Set. Free deletes every slot and leaves it null, so Get reports each image
 * as never made.
 */
#include "shell/start/start_images.h"

#include "platform/draw.h"
#include "platform/resources.h"
#include "shell/start/start_page_layout.h"

const char* const kStartImageNames[kStartResourceImageCount] = {
    "START_LOCK",    "START_NICK",    "START_OK_0",    "START_OK_1",    "START_NO_0",
    "START_NO_1",    "START_MIN_0",   "START_MIN_1",   "START_MIN_2",   "START_CLOSE_0",
    "START_CLOSE_1", "START_CLOSE_2", "START_NEW_0",   "START_NEW_1",   "START_OPEN_0",
    "START_OPEN_1",  "START_FEAT",    "START_ABC",     "BAR_LEFT",      "BAR_RIGHT",
};

void StartImages::Set(StartImage which, PIMAGE image) {
  PIMAGE& slot = images_[static_cast<size_t>(which)];
  delimage(slot);
  slot = image;
}

void StartImages::Free() {
  for (PIMAGE& image : images_) {
    delimage(image);
    image = nullptr;
  }
}

void StartImages::Load(const StartPageLayout& layout) {
  Free();
  for (int i = 0; i < kStartResourceImageCount; ++i) {
    PIMAGE image = newimage();
    getimage(image, "IMGS", kStartImageNames[i]);  // a missing one stays blank
    images_[static_cast<size_t>(i)] = image;
  }

  const Rect& page = layout.window;
  const Rect& pane = layout.leftPane;
  PIMAGE background = newimage(page.w, page.h);
  setfillcolor(0xFFFFFFFF, background);
  bar(0, 0, page.w, page.h, background);
  // The left pane is painted over the page fill; bar takes right and bottom edges, not a width and
  // height.
  setfillcolor(0xFFEAECED, background);
  bar(pane.x, pane.y, pane.right(), pane.bottom(), background);
  Set(StartImage::kBackground, background);

  const Rect& progressArea = layout.progress;
  PIMAGE progress = newimage(progressArea.w, progressArea.h);
  setfillcolor(0xFFEBEFF5, progress);
  bar(0, 0, progressArea.w, progressArea.h, progress);
  Set(StartImage::kProgressBackground, progress);
}
