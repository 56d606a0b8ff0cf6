// Writes the generated C++ source that embeds the encoded images as byte
// arrays and lists them as the program's "IMGS" resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EncodedImage {
  std::string name;
  std::vector<uint8_t> png;
};

// The source text; identical encodings share one array.
std::string WriteResourceSource(const std::vector<EncodedImage>& images);
