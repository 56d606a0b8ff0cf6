// PNG through libpng's simplified interface, which reports errors by its
// result (no long jumps reach our code).
#include <png.h>

#include <bit>
#include <cstring>

#include "platform/codec_formats.h"

// PNG_FORMAT_BGRA bytes are B, G, R, A: an 0xAARRGGBB word on this host.
static_assert(std::endian::native == std::endian::little);

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (!DecodeSizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  std::vector<color_t> pixels(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->pixels = std::move(pixels);
  return true;
}

bool EncodePng(const IMAGE& img, std::vector<uint8_t>* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width());
  image.height = static_cast<png_uint_32>(img.height());
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // First call: the size the file needs; second: the file.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, img.pixels(), 0, nullptr)) return false;
  out->resize(size);
  if (!png_image_write_to_memory(&image, out->data(), &size, 0, img.pixels(), 0, nullptr)) {
    return false;
  }
  out->resize(size);
  return true;
}
