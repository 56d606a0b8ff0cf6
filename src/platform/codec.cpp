/*
 * Turns image files into IMAGE pixels and back. getimage reads a whole file up to a byte cap, and
 * DecodeImage picks a decoder from the leading bytes, then checks the result's size and pixel
 * count before the image adopts the pixels. The save functions resolve the image, encode it
 * through EncodeImage and pass the bytes to WriteFile, which reports an empty encoding as a format
 * error and a failed write as an I/O error.
 */
#include "platform/codec.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/canvas_target.h"
#include "platform/codec_formats.h"
#include "platform/files.h"

namespace {

// Image files larger than this are not read at all.
constexpr size_t kMaxImageFileBytes = size_t{256} << 20;
// Caps width times height at 67,108,864 pixels, which bounds the color_t vector each decoder
// allocates.
constexpr int64_t kMaxDecodePixels = int64_t{1} << 26;

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

// An empty vector is how EncodeImage reports failure, so it becomes a format error before any file
// is touched.
int WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return kImageFormatError;
  if (!path || !ReplaceFileContents(path, bytes.data(), bytes.size())) return kImageIoError;
  return kImageOk;
}

int Save(PCIMAGE img, const char* path, ImageFileFormat format, int quality) {
  const IMAGE* im = ResolveImage(img);
  if (!im) return kImageFormatError;
  return WriteFile(path, EncodeImage(*im, format, quality));
}

}  // namespace

// Zero or negative sides fail, which is why a top-down BMP's negative height is made positive
// before it gets here.
bool DecodeSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxDecodePixels;
}

bool DecodeImage(const void* data, size_t size, IMAGE* img) {
  if (!data || !img) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  DecodedImage decoded;
  bool ok = false;
  if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8)) {
    ok = DecodePng(bytes, size, &decoded);
  } else if (StartsWith(bytes, size, "\xFF\xD8\xFF", 3)) {
    ok = DecodeJpeg(bytes, size, &decoded);
  } else if (StartsWith(bytes, size, "GIF87a", 6) || StartsWith(bytes, size, "GIF89a", 6)) {
    ok = DecodeGif(bytes, size, &decoded);
  } else if (StartsWith(bytes, size, "BM", 2)) {
    ok = DecodeBmp(bytes, size, &decoded);
  }
  // Rechecks each decoder's output, so a decoder that returns true with a pixel vector of the
  // wrong length still leaves img unchanged.
  if (!ok || !DecodeSizeAllowed(decoded.width, decoded.height) ||
      decoded.pixels.size() != static_cast<size_t>(decoded.width) * decoded.height) {
    return false;
  }
  img->Adopt(decoded.width, decoded.height, std::move(decoded.pixels));
  return true;
}

std::vector<uint8_t> EncodeImage(const IMAGE& img, ImageFileFormat format, int jpegQuality) {
  std::vector<uint8_t> out;
  bool ok = false;
  switch (format) {
    case ImageFileFormat::kBmp24: ok = EncodeBmp(img, 24, &out); break;
    case ImageFileFormat::kBmp32: ok = EncodeBmp(img, 32, &out); break;
    case ImageFileFormat::kPng: ok = EncodePng(img, &out); break;
    // Out-of-range qualities are clamped: 0 becomes 1, and 150 becomes 100.
    case ImageFileFormat::kJpeg: ok = EncodeJpeg(img, std::clamp(jpegQuality, 1, 100), &out); break;
  }
  // An encoder may have written part of out before failing; clearing it leaves emptiness as the
  // single failure signal.
  if (!ok) out.clear();
  return out;
}

int getimage(PIMAGE img, const char* path) {
  IMAGE* im = ResolveImage(img);
  if (!im || !path) return kImageIoError;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxImageFileBytes)) return kImageIoError;
  // A file that reads fine but that no decoder accepts counts as a format error.
  return DecodeImage(bytes.data(), bytes.size(), im) ? kImageOk : kImageFormatError;
}

// The 0 quality passed to Save is unused here, since only the JPEG branch of EncodeImage reads it.
int saveimage(PCIMAGE img, const char* path) { return Save(img, path, ImageFileFormat::kBmp24, 0); }

int savepng(PCIMAGE img, const char* path) { return Save(img, path, ImageFileFormat::kPng, 0); }

int savejpeg(PCIMAGE img, const char* path, int quality) {
  return Save(img, path, ImageFileFormat::kJpeg, quality);
}
