// JPEG through libjpeg(-turbo). The library reports fatal errors by calling
// error_exit, which must not return: it long-jumps back to the setjmp in the
// function that started the work. Those functions keep no C++ objects alive
// across the jump; every buffer they fill belongs to their caller.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <bit>

#include "platform/codec_formats.h"

// JCS_EXT_BGRA bytes are B, G, R, A: an 0xAARRGGBB word on this host.
static_assert(std::endian::native == std::endian::little);

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

[[noreturn]] void OnFatal(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Warnings about damaged data would go to stderr; the image decodes anyway.
void OnMessage(j_common_ptr) {}

// Reads the header; fills *width and *height. Returns false on a fatal error
// or a refused size. The decompressor is left created for DecodeBody.
bool DecodeHeader(jpeg_decompress_struct* cinfo, JpegError* err, const uint8_t* data, size_t size,
                  int* width, int* height) {
  cinfo->err = jpeg_std_error(&err->mgr);
  err->mgr.error_exit = OnFatal;
  err->mgr.output_message = OnMessage;
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  // CMYK files would need a conversion libjpeg does not offer to BGRA.
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
  if (!DecodeSizeAllowed(cinfo->image_width, cinfo->image_height)) return false;
  *width = static_cast<int>(cinfo->image_width);
  *height = static_cast<int>(cinfo->image_height);
  return true;
}

bool DecodeBody(jpeg_decompress_struct* cinfo, JpegError* err, color_t* pixels, int width,
                int height) {
  if (setjmp(err->jump)) return false;
  cinfo->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
  if (static_cast<int>(cinfo->output_width) != width ||
      static_cast<int>(cinfo->output_height) != height || cinfo->output_components != 4) {
    return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + static_cast<size_t>(cinfo->output_scanline) * width);
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// The compressed bytes land in a buffer libjpeg allocates (malloc); the
// caller frees *buffer whatever the result.
bool EncodeInto(jpeg_compress_struct* cinfo, JpegError* err, const IMAGE& img, int quality,
                unsigned char** buffer, unsigned long* size) {
  cinfo->err = jpeg_std_error(&err->mgr);
  err->mgr.error_exit = OnFatal;
  err->mgr.output_message = OnMessage;
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, buffer, size);
  cinfo->image_width = static_cast<JDIMENSION>(img.width());
  cinfo->image_height = static_cast<JDIMENSION>(img.height());
  cinfo->input_components = 4;
  cinfo->in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    // libjpeg's row type is not const, though it only reads the rows.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<color_t*>(img.row(static_cast<int>(cinfo->next_scanline))));
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out) {
  // Zeroed, so that destroying after an early failure finds nothing to free.
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&err, 0, sizeof err);
  int width = 0, height = 0;
  bool ok = DecodeHeader(&cinfo, &err, data, size, &width, &height);
  if (ok) {
    out->pixels.assign(static_cast<size_t>(width) * height, 0);
    ok = DecodeBody(&cinfo, &err, out->pixels.data(), width, height);
  }
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    out->pixels.clear();
    return false;
  }
  out->width = width;
  out->height = height;
  return true;
}

bool EncodeJpeg(const IMAGE& img, int quality, std::vector<uint8_t>* out) {
  jpeg_compress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&err, 0, sizeof err);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool ok = EncodeInto(&cinfo, &err, img, quality, &buffer, &size);
  jpeg_destroy_compress(&cinfo);
  if (ok && buffer) out->assign(buffer, buffer + size);
  std::free(buffer);
  return ok && buffer;
}
