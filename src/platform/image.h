// IMAGE: a width x height buffer of straight (not premultiplied) 0xAARRGGBB
// pixels with its own drawing state, and the drawing target that every
// drawing call without an explicit image goes to.
//
// All drawing runs on the main thread; the target and the window image are
// plain globals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using color_t = uint32_t;

constexpr color_t ArgbColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (color_t{a} << 24) | (color_t{r} << 16) | (color_t{g} << 8) | color_t{b};
}

// Text background: TRANSPARENT draws glyphs only, OPAQUE first fills the
// text's cell box with the background colour.
enum BkMode : int32_t { TRANSPARENT = 1, OPAQUE = 2 };

// Line styles of `line` (rectangles and circles are always solid, 1 px).
enum LineStyle : int32_t { SOLID_LINE = 0, CENTER_LINE = 1 };

// The largest side an image may have; larger requests are cut to it.
constexpr int kMaxImageSide = 16384;

struct FontSpec {
  int height = 16;    // < 0: character height, > 0: cell height, in pixels
  int width = 0;      // 0: the face's own advances; else the advance per byte
  std::string face;   // GBK face name ("微软雅黑", "宋体", "Consolas", "Tahoma" ...)
  bool bold = false;
};

struct FontInstance;  // resolved font, owned by the font cache

class IMAGE {
 public:
  IMAGE();  // the blank 1 x 1 image
  IMAGE(int width, int height);
  ~IMAGE();
  IMAGE(const IMAGE&) = delete;
  IMAGE& operator=(const IMAGE&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  color_t* pixels() { return pixels_.data(); }
  const color_t* pixels() const { return pixels_.data(); }
  color_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const color_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }

  // New size, every pixel := fill, viewport := the whole image. The rest of
  // the drawing state stays.
  void Reset(int width, int height, color_t fill);
  // Takes over a decoded pixel buffer of exactly width x height pixels.
  void Adopt(int width, int height, std::vector<color_t> pixels);

  // Drawing state, changed through the set* functions.
  struct Viewport {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool clip = true;
  };
  Viewport viewport;
  // While on, no call writes outside [left, right) x [top, bottom) of the
  // image, whatever the viewport says; cleardevice too. A frame composed
  // again only where it changed draws everything under this limit.
  struct Limit {
    bool on = false;
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Limit limit;
  color_t bkcolor = 0xFF000000;
  color_t color = 0xFFFFFFFF;      // lines, outlines and text
  color_t fillcolor = 0xFFFFFFFF;  // bar and floodfill
  int bkmode = OPAQUE;
  int linestyle = SOLID_LINE;
  int thickness = 1;
  FontSpec font;
  FontInstance* fontInstance = nullptr;  // resolved from `font` on first use

 private:
  int width_ = 1;
  int height_ = 1;
  std::vector<color_t> pixels_;
};

using PIMAGE = IMAGE*;
using PCIMAGE = const IMAGE*;

// newimage(): the blank 1 x 1 image (its one pixel is 0x00000000, so that it
// draws as nothing under alpha and black-keyed blits). newimage(w, h): sides
// cut to 1..kMaxImageSide, every pixel the background colour (black).
PIMAGE newimage();
PIMAGE newimage(int width, int height);
void delimage(PIMAGE img);  // null is ignored

// Sets a new size; the pixels are cleared to the image's background colour.
void resize(PIMAGE img, int width, int height);

int getwidth(PCIMAGE img = nullptr);
int getheight(PCIMAGE img = nullptr);

// The window layer names the image that stands for the window; settarget
// (nullptr) draws there. Null while there is no window.
void SetWindowImage(PIMAGE frame);
PIMAGE GetWindowImage();

// Draw target of every call whose image argument is null. settarget(nullptr)
// targets the window image. Returns 0.
int settarget(PIMAGE img);
PIMAGE gettarget();  // the resolved target (null when there is none)

// Coordinates of later drawing are relative to (left, top); with clip on,
// nothing is drawn outside [left, right) x [top, bottom).
void setviewport(int left, int top, int right, int bottom, int clip = 1, PIMAGE img = nullptr);

// Fills the whole image (not only the viewport) with its background colour;
// under a drawing limit, only the limit.
void cleardevice(PIMAGE img = nullptr);

// Every later call writes only inside [left, right) x [top, bottom) of img
// (cut to the image) until UnlimitDrawing; the viewport still applies within.
void LimitDrawing(PIMAGE img, int left, int top, int right, int bottom);
void UnlimitDrawing(PIMAGE img);

void setbkcolor(color_t color, PIMAGE img = nullptr);
void setbkmode(int mode, PIMAGE img = nullptr);
void setcolor(color_t color, PIMAGE img = nullptr);
void setfillcolor(color_t color, PIMAGE img = nullptr);
// SOLID_LINE or CENTER_LINE (dashed), thickness 1 or 2 (others are cut to
// that range); used by `line` only.
void setlinestyle(int style, int thickness = 1, PIMAGE img = nullptr);
color_t getbkcolor(PCIMAGE img = nullptr);
color_t getcolor(PCIMAGE img = nullptr);
color_t getfillcolor(PCIMAGE img = nullptr);
