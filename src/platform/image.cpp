/*
 * Holds the IMAGE type, with its pixel buffer and drawing state, and the globals that pick where
 * drawing without an explicit image goes. Every free function resolves a null image through
 * ResolveImage: the target set by settarget first, then the window image, and does nothing, or
 * returns 0, when neither exists. The set and get functions only write or read fields of the
 * resolved image. DrawClip combines the image bounds, the drawing limit and the viewport into one
 * rectangle for drawing code. The destructor clears either global that still points at the image
 * being destroyed.
 */
#include "platform/image.h"

#include <algorithm>
#include <utility>

#include "platform/canvas_kernels.h"
#include "platform/canvas_target.h"

namespace {

// Null while there is no window; ResolveImage then has nothing to fall back on.
PIMAGE g_windowImage = nullptr;  // set by the window layer
PIMAGE g_target = nullptr;       // null: the window image

// Clamps a side to 1..kMaxImageSide: 0 gives 1, and 20000 gives 16384.
int ClampSide(int v) { return std::clamp(v, 1, kMaxImageSide); }

}  // namespace

// One transparent pixel, with the viewport covering it.
IMAGE::IMAGE() : pixels_(1, 0x00000000) { viewport = {0, 0, 1, 1, true}; }

// bkcolor already has its default value here, so a new image is filled with 0xFF000000.
IMAGE::IMAGE(int width, int height) { Reset(width, height, bkcolor); }

IMAGE::~IMAGE() {
  // A target that disappears must not be drawn on afterwards.
  if (g_target == this) g_target = nullptr;
  if (g_windowImage == this) g_windowImage = nullptr;
}

// The clamped sides are stored, so the buffer always holds width_ * height_ pixels.
void IMAGE::Reset(int width, int height, color_t fill) {
  width_ = ClampSide(width);
  height_ = ClampSide(height);
  pixels_.assign(static_cast<size_t>(width_) * height_, fill);
  viewport = {0, 0, width_, height_, true};
}

// The sides are taken as given, without ClampSide; pixels must already hold width * height
// entries.
void IMAGE::Adopt(int width, int height, std::vector<color_t> pixels) {
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  viewport = {0, 0, width_, height_, true};
}

// An explicit image wins, then the target, then the window image. The result is null only when
// neither global is set.
IMAGE* ResolveImage(PIMAGE img) {
  if (img) return img;
  return g_target ? g_target : g_windowImage;
}

const IMAGE* ResolveImage(PCIMAGE img) {
  if (img) return img;
  return g_target ? g_target : g_windowImage;
}

// The limit is applied whether or not the viewport clips, so the limit always bounds drawing.
ClipRect DrawClip(const IMAGE& img) {
  ClipRect whole{0, 0, img.width(), img.height()};
  if (img.limit.on) whole = whole.Intersect({img.limit.left, img.limit.top, img.limit.right, img.limit.bottom});
  if (!img.viewport.clip) return whole;
  return whole.Intersect({img.viewport.left, img.viewport.top, img.viewport.right, img.viewport.bottom});
}

PIMAGE newimage() { return new IMAGE(); }

PIMAGE newimage(int width, int height) { return new IMAGE(width, height); }

// Deleting the current target runs the destructor, which clears g_target.
void delimage(PIMAGE img) { delete img; }

void resize(PIMAGE img, int width, int height) {
  IMAGE* im = ResolveImage(img);
  // The image's own background colour fills the resized buffer.
  if (im) im->Reset(width, height, im->bkcolor);
}

int getwidth(PCIMAGE img) {
  const IMAGE* im = ResolveImage(img);
  return im ? im->width() : 0;
}

int getheight(PCIMAGE img) {
  const IMAGE* im = ResolveImage(img);
  return im ? im->height() : 0;
}

void SetWindowImage(PIMAGE frame) { g_windowImage = frame; }

PIMAGE GetWindowImage() { return g_windowImage; }

int settarget(PIMAGE img) {
  // null is stored as it is; gettarget and ResolveImage then fall back to the window image.
  g_target = img;
  return 0;
}

PIMAGE gettarget() { return g_target ? g_target : g_windowImage; }

void setviewport(int left, int top, int right, int bottom, int clip, PIMAGE img) {
  // The rectangle is stored unchecked, and any nonzero clip turns clipping on.
  if (IMAGE* im = ResolveImage(img)) im->viewport = {left, top, right, bottom, clip != 0};
}

void cleardevice(PIMAGE img) {
  IMAGE* im = ResolveImage(img);
  if (!im) return;
  if (!im->limit.on) {
    // Rows are contiguous, so the whole buffer is filled in one run.
    FillRow(im->pixels(), im->width() * im->height(), im->bkcolor);
    return;
  }
  const ClipRect c = ClipRect{0, 0, im->width(), im->height()}.Intersect(
      {im->limit.left, im->limit.top, im->limit.right, im->limit.bottom});
  // The c.x0 < c.x1 test skips every row when the clipped width is empty, so FillRow never gets a
  // negative count.
  for (int y = c.y0; y < c.y1 && c.x0 < c.x1; ++y) FillRow(im->row(y) + c.x0, c.x1 - c.x0, im->bkcolor);
}

void LimitDrawing(PIMAGE img, int left, int top, int right, int bottom) {
  if (IMAGE* im = ResolveImage(img)) im->limit = {true, left, top, right, bottom};
}

void UnlimitDrawing(PIMAGE img) {
  if (IMAGE* im = ResolveImage(img)) im->limit = {};
}

void setbkcolor(color_t color, PIMAGE img) {
  if (IMAGE* im = ResolveImage(img)) im->bkcolor = color;
}

void setbkmode(int mode, PIMAGE img) {
  // Any value other than TRANSPARENT becomes OPAQUE.
  if (IMAGE* im = ResolveImage(img)) im->bkmode = mode == TRANSPARENT ? TRANSPARENT : OPAQUE;
}

void setcolor(color_t color, PIMAGE img) {
  if (IMAGE* im = ResolveImage(img)) im->color = color;
}

void setfillcolor(color_t color, PIMAGE img) {
  if (IMAGE* im = ResolveImage(img)) im->fillcolor = color;
}

void setlinestyle(int style, int thickness, PIMAGE img) {
  IMAGE* im = ResolveImage(img);
  if (!im) return;
  // An unknown style becomes SOLID_LINE. Thickness 5 becomes 2, and 0 becomes 1.
  im->linestyle = style == CENTER_LINE ? CENTER_LINE : SOLID_LINE;
  im->thickness = std::clamp(thickness, 1, 2);
}

color_t getbkcolor(PCIMAGE img) {
  const IMAGE* im = ResolveImage(img);
  // 0 is returned only when there is no image at all.
  return im ? im->bkcolor : 0;
}

color_t getcolor(PCIMAGE img) {
  const IMAGE* im = ResolveImage(img);
  return im ? im->color : 0;
}

color_t getfillcolor(PCIMAGE img) {
  const IMAGE* im = ResolveImage(img);
  return im ? im->fillcolor : 0;
}
