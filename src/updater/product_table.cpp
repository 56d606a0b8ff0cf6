/*
 * Maps a product number to its fixed record and builds package and program paths from it.
 */
#include "updater/product_table.h"

#include <cstdio>

namespace {

// Records 0 and 2 are the same program; 2 keeps its backup apart.
constexpr ProductEntry kProduct0{"Tessaly Update...", "prev_tq", "tessaly", "tq/%u/%u.%u.BIN"};
constexpr ProductEntry kProduct2{"Tessaly Update...", "prev_tq4", "tessaly", "tq/%u/%u.%u.BIN"};

}  // namespace

// Only numbers 0 and 2 have records; any other gives null.
const ProductEntry* FindProduct(int t) {
  if (t == 0) return &kProduct0;
  if (t == 2) return &kProduct2;
  return nullptr;
}

std::string FormatPackagePath(const ProductEntry& product, uint32_t major, uint32_t minor,
                              uint32_t build) {
  char path[64];
  // The folder pattern takes major, minor and build in that order; a result over 63 characters is
  // cut short.
  std::snprintf(path, sizeof path, product.packageFolder, major, minor, build);
  return path;
}

std::string ProgramFilePath(const std::string& programDir, const char* name) {
  return programDir + "/" + name;
}
