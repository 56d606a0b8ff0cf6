// BMP, our own: uncompressed 24-bit and 32-bit files (32-bit also with bit
// field masks), bottom-up or top-down, rows padded to 4 bytes.
#include <bit>
#include <cstring>

#include "platform/codec_formats.h"
#include "platform/coding.h"

namespace {

// File header (14 bytes) followed by the information header; byte offsets
// from the start of the file.
namespace bmp {
constexpr size_t kMagic = 0;          // "BM"
constexpr size_t kFileSize = 2;       // u32
constexpr size_t kPixelOffset = 10;   // u32: where the rows start
constexpr size_t kInfoSize = 14;      // u32: 40, or 108/124 for the later headers
constexpr size_t kWidth = 18;         // i32
constexpr size_t kHeight = 22;        // i32: > 0 bottom-up, < 0 top-down
constexpr size_t kPlanes = 26;        // u16: 1
constexpr size_t kBitCount = 28;      // u16
constexpr size_t kCompression = 30;   // u32
constexpr size_t kImageSize = 34;     // u32
constexpr size_t kXPixelsPerMeter = 38;
constexpr size_t kYPixelsPerMeter = 42;
constexpr size_t kRedMask = 54;       // u32 masks, after a 40-byte header or inside a later one
constexpr size_t kGreenMask = 58;
constexpr size_t kBlueMask = 62;
constexpr size_t kAlphaMask = 66;
constexpr size_t kHeadersSize = 54;   // file header + 40-byte information header
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0;             // BI_RGB
constexpr uint32_t kBitFields = 3;       // BI_BITFIELDS
constexpr uint32_t kAlphaBitFields = 6;  // BI_ALPHABITFIELDS
constexpr int32_t kPixelsPerMeter = 2835;  // 72 dpi
}  // namespace bmp

int64_t RowStride(int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// One channel through a bit field mask, scaled to 0..255.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  explicit Field(uint32_t m) : mask(m) {
    if (mask) {
      shift = std::countr_zero(mask);
      max = mask >> shift;
    }
  }
  uint32_t Get(uint32_t px, uint32_t absent) const {
    if (!mask) return absent;
    uint64_t v = (px & mask) >> shift;
    return static_cast<uint32_t>(v * 255 / max);
  }
};

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* out) {
  using namespace coding;
  if (size < bmp::kHeadersSize || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t infoSize = GetU32(data + bmp::kInfoSize);
  if (infoSize < bmp::kInfoHeaderSize || 14 + uint64_t{infoSize} > size) return false;
  const int64_t width = GetI32(data + bmp::kWidth);
  const int64_t rawHeight = GetI32(data + bmp::kHeight);
  const bool topDown = rawHeight < 0;
  const int64_t height = topDown ? -rawHeight : rawHeight;
  const int bits = GetU16(data + bmp::kBitCount);
  const uint32_t compression = GetU32(data + bmp::kCompression);
  if (!DecodeSizeAllowed(width, height) || GetU16(data + bmp::kPlanes) != 1) return false;
  if (bits != 24 && bits != 32) return false;
  const bool fields = compression == bmp::kBitFields || compression == bmp::kAlphaBitFields;
  if (!(compression == bmp::kRgb || (bits == 32 && fields))) return false;
  // Masks follow a 40-byte header, or sit inside a later one.
  uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  if (fields) {
    const bool alphaField = infoSize >= 56 || compression == bmp::kAlphaBitFields;
    if (size < bmp::kAlphaMask + (alphaField ? 4 : 0)) return false;
    masks[0] = GetU32(data + bmp::kRedMask);
    masks[1] = GetU32(data + bmp::kGreenMask);
    masks[2] = GetU32(data + bmp::kBlueMask);
    masks[3] = alphaField ? GetU32(data + bmp::kAlphaMask) : 0;
  }
  const uint64_t offset = GetU32(data + bmp::kPixelOffset);
  const int64_t stride = RowStride(width, bits);
  // The last row may come without its padding.
  if (offset + static_cast<uint64_t>(stride * (height - 1) + width * (bits / 8)) > size) return false;

  std::vector<color_t> pixels(static_cast<size_t>(width * height));
  bool anyAlpha = false;
  const Field red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* src = data + offset + static_cast<uint64_t>(stride * (topDown ? y : height - 1 - y));
    color_t* dst = pixels.data() + y * width;
    for (int64_t x = 0; x < width; ++x) {
      if (bits == 24) {
        const uint8_t* p = src + x * 3;
        dst[x] = ArgbColor(255, p[2], p[1], p[0]);
      } else if (!fields) {
        const uint8_t* p = src + x * 4;
        dst[x] = ArgbColor(p[3], p[2], p[1], p[0]);
        anyAlpha |= p[3] != 0;
      } else {
        uint32_t px = GetU32(src + x * 4);
        dst[x] = ArgbColor(static_cast<uint8_t>(alpha.Get(px, 255)), static_cast<uint8_t>(red.Get(px, 0)),
                           static_cast<uint8_t>(green.Get(px, 0)), static_cast<uint8_t>(blue.Get(px, 0)));
      }
    }
  }
  // Most writers leave the fourth byte of a plain 32-bit file zero: such a
  // file is opaque, not invisible.
  if (bits == 32 && !fields && !anyAlpha) {
    for (color_t& p : pixels) p |= 0xFF000000;
  }
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->pixels = std::move(pixels);
  return true;
}

bool EncodeBmp(const IMAGE& img, int bitsPerPixel, std::vector<uint8_t>* out) {
  using namespace coding;
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  const int w = img.width(), h = img.height();
  const int64_t stride = RowStride(w, bitsPerPixel);
  const int64_t imageSize = stride * h;
  if (bmp::kHeadersSize + imageSize > INT32_MAX) return false;
  out->assign(static_cast<size_t>(bmp::kHeadersSize + imageSize), 0);
  uint8_t* d = out->data();
  d[bmp::kMagic] = 'B';
  d[bmp::kMagic + 1] = 'M';
  PutU32(d + bmp::kFileSize, static_cast<uint32_t>(out->size()));
  PutU32(d + bmp::kPixelOffset, bmp::kHeadersSize);
  PutU32(d + bmp::kInfoSize, bmp::kInfoHeaderSize);
  PutI32(d + bmp::kWidth, w);
  PutI32(d + bmp::kHeight, h);  // bottom-up
  PutU16(d + bmp::kPlanes, 1);
  PutU16(d + bmp::kBitCount, static_cast<uint16_t>(bitsPerPixel));
  PutU32(d + bmp::kCompression, bmp::kRgb);
  PutU32(d + bmp::kImageSize, static_cast<uint32_t>(imageSize));
  PutI32(d + bmp::kXPixelsPerMeter, bmp::kPixelsPerMeter);
  PutI32(d + bmp::kYPixelsPerMeter, bmp::kPixelsPerMeter);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = d + bmp::kHeadersSize + static_cast<size_t>(stride * (h - 1 - y));
    const color_t* src = img.row(y);
    for (int x = 0; x < w; ++x) {
      const color_t p = src[x];
      uint8_t* q = row + static_cast<size_t>(x) * (bitsPerPixel / 8);
      q[0] = static_cast<uint8_t>(p);
      q[1] = static_cast<uint8_t>(p >> 8);
      q[2] = static_cast<uint8_t>(p >> 16);
      if (bitsPerPixel == 32) q[3] = static_cast<uint8_t>(p >> 24);
    }
  }
  return true;
}
