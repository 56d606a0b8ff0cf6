/*
 * Reads TESSALY_VIDEO once, at the first call; only the exact value "headless" counts.
 */
#include "platform/video_mode.h"

#include <cstdlib>
#include <cstring>

bool HeadlessVideo() {
  static const bool headless = [] {
    const char* v = std::getenv("TESSALY_VIDEO");
    return v && std::strcmp(v, "headless") == 0;
  }();
  return headless;
}
