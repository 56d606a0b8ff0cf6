// The updater's view of "config.cfg": the 4096-byte product configuration
// image, held in memory only. It is read once at start and written back
// scrambled (never in plain form) after an update was installed.
//
// Record t starts at byte 1 + 300 t; the updater uses its first byte and the
// installed version right after it, three little-endian uint32 words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/product_config.h"

constexpr size_t kRecordVersionOffset = 1;  // major, minor, build at +1, +5, +9

struct ProductVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};

inline bool SameVersion(const ProductVersion& a, const ProductVersion& b) {
  return a.major == b.major && a.minor == b.minor && a.build == b.build;
}

using ConfigImage = uint8_t[kProductConfigSize];

// Record t of the image, or nullptr when t does not name a record that lies
// whole inside it.
uint8_t* ProductRecordAt(ConfigImage image, int t);
const uint8_t* ProductRecordAt(const ConfigImage image, int t);

ProductVersion ReadRecordVersion(const uint8_t* record);
void WriteRecordVersion(uint8_t* record, const ProductVersion& version);

// 0 read; -1 missing or unreadable; -2 not a scrambled image of 4096 bytes.
// The image is written only on success.
int ReadConfigImage(const std::string& path, ConfigImage image);

// Scrambles the image over the file (a crash keeps the old file). True when
// written.
bool WriteConfigImage(const std::string& path, const ConfigImage image);
