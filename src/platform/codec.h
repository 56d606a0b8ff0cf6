// Image files: PNG, JPEG, GIF (its first frame) and BMP (24- and 32-bit)
// are read; PNG, JPEG and BMP are written. Pixels come out as straight
// 0xAARRGGBB; formats without alpha give alpha 255.
//
// Images larger than kMaxImageSide on a side or 2^26 pixels in all are
// refused rather than allocated, whatever a file's header claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image.h"

// Results of getimage and the save functions.
enum ImageResult : int32_t {
  kImageOk = 0,
  kImageIoError = -1,      // the file cannot be read or written
  kImageFormatError = -2,  // not an image this layer reads
};

// Decodes PNG, JPEG, GIF or BMP bytes (told apart by their first bytes) into
// img: its size and pixels are replaced, its drawing state stays, its
// viewport becomes the whole image. False, with img unchanged, otherwise.
bool DecodeImage(const void* data, size_t size, IMAGE* img);

enum class ImageFileFormat : uint8_t { kBmp24, kBmp32, kPng, kJpeg };

// The encoded file; empty when encoding failed. Bmp24 and Jpeg drop the
// alpha; Bmp32 keeps it in the fourth byte; Png keeps it.
std::vector<uint8_t> EncodeImage(const IMAGE& img, ImageFileFormat format, int jpegQuality = 90);

// Loads an image file (system path) into img (null: the current target).
int getimage(PIMAGE img, const char* path);

// Writes a 24-bit BMP file, whatever the name's extension says.
int saveimage(PCIMAGE img, const char* path);
int savepng(PCIMAGE img, const char* path);
// quality 1..100.
int savejpeg(PCIMAGE img, const char* path, int quality = 90);
