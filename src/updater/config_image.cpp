/*
 * Locates product records inside the in-memory configuration image and reads or writes each
 * record's three-word version. It also moves the whole image to and from its scrambled file. The
 * record accessors do no I/O; only ReadConfigImage and WriteConfigImage touch disk.
 */
#include "updater/config_image.h"

#include "platform/coding.h"
#include "storage/scrambled_file.h"

using namespace coding;

// The bounds check lives only here. For t = 2 the record starts at kProductRecordOffset + 2 *
// kProductRecordSize.
const uint8_t* ProductRecordAt(const ConfigImage image, int t) {
  if (t < 0 || t >= kProductRecordCount) return nullptr;
  return image + kProductRecordOffset + kProductRecordSize * static_cast<size_t>(t);
}

uint8_t* ProductRecordAt(ConfigImage image, int t) {
  // Delegates to the const overload and casts the result back, so both share one range check.
  return const_cast<uint8_t*>(ProductRecordAt(static_cast<const uint8_t*>(image), t));
}

ProductVersion ReadRecordVersion(const uint8_t* record) {
  const uint8_t* p = record + kRecordVersionOffset;
  return {GetU32(p), GetU32(p + 4), GetU32(p + 8)};
}

void WriteRecordVersion(uint8_t* record, const ProductVersion& version) {
  uint8_t* p = record + kRecordVersionOffset;
  PutU32(p, version.major);
  PutU32(p + 4, version.minor);
  PutU32(p + 8, version.build);
}

int ReadConfigImage(const std::string& path, ConfigImage image) {
  ScrambledFileResult r = ReadScrambledFile(path, image, kProductConfigSize);
  // Any failure other than unreadable, such as a wrong size or scrambling, becomes -2.
  if (r == kScrambledFileOk) return 0;
  return r == kScrambledFileUnreadable ? -1 : -2;
}

bool WriteConfigImage(const std::string& path, const ConfigImage image) {
  return WriteScrambledFile(path, image, kProductConfigSize);
}
