// The images of the start page: the skin images it loads by name and the
// plain ones it paints itself.
#pragma once

#include <array>

#include "platform/image.h"

enum class StartImage : int {
  // Loaded from the resource type "IMGS" by name.
  Lock, Nick, Ok0, Ok1, No0, No1, Min0, Min1, Min2, Close0, Close1, Close2,
  New0, New1, Open0, Open1, Feat, Abc, BarLeft, BarRight,
  // Made at run time.
  Background, ProgressBackground, List, RowHighlight, Track, Thumb, ThumbHot,
  Count
};

inline constexpr int kStartImageCount = static_cast<int>(StartImage::Count);
inline constexpr int kStartResourceImageCount = static_cast<int>(StartImage::BarRight) + 1;

// The resource names of the loaded images, in the order of StartImage.
extern const char* const kStartImageNames[kStartResourceImageCount];

class StartImages {
 public:
  StartImages() = default;
  ~StartImages() { Free(); }
  StartImages(const StartImages&) = delete;
  StartImages& operator=(const StartImages&) = delete;

  // Frees every image, loads the named ones and paints the fixed ones (the
  // list, track and thumb images are made by the page's own builders).
  void Load();
  void Free();
  // The image, or null when it was never made.
  PIMAGE Get(StartImage which) const { return images_[static_cast<size_t>(which)]; }
  // Replaces one image (the previous one is freed).
  void Set(StartImage which, PIMAGE image);

 private:
  std::array<PIMAGE, kStartImageCount> images_{};
};
