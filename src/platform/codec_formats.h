// The decoders and encoders behind codec.h, one file per format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image.h"

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<color_t> pixels;  // width * height, rows top down
};

// The size limit of every decoder: no side beyond kMaxImageSide, no more than
// 2^26 pixels.
bool DecodeSizeAllowed(int64_t width, int64_t height);

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* out);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out);
bool DecodeGif(const uint8_t* data, size_t size, DecodedImage* out);
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* out);

bool EncodePng(const IMAGE& img, std::vector<uint8_t>* out);
bool EncodeJpeg(const IMAGE& img, int quality, std::vector<uint8_t>* out);
bool EncodeBmp(const IMAGE& img, int bitsPerPixel, std::vector<uint8_t>* out);
