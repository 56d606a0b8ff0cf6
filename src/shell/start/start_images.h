// The images of the start page: the skin images it loads by name and the
// plain ones it paints itself.
#pragma once

#include <array>
#include <cstdint>

#include "platform/image.h"

struct StartPageLayout;

enum class StartImage : uint8_t {
  // Loaded from the resource type "IMGS" by name.
  kLock, kNick, kOk0, kOk1, kNo0, kNo1, kMin0, kMin1, kMin2, kClose0, kClose1, kClose2,
  kNew0, kNew1, kOpen0, kOpen1, kFeat, kAbc, kBarLeft, kBarRight,
  // Made at run time.
  kBackground, kProgressBackground, kList, kRowHighlight, kTrack, kThumb, kThumbHot,
  kCount
};

inline constexpr int kStartImageCount = static_cast<int>(StartImage::kCount);
inline constexpr int kStartResourceImageCount = static_cast<int>(StartImage::kBarRight) + 1;

// The resource names of the loaded images, in the order of StartImage.
extern const char* const kStartImageNames[kStartResourceImageCount];

class StartImages {
 public:
  StartImages() = default;
  ~StartImages() { Free(); }
  StartImages(const StartImages&) = delete;
  StartImages& operator=(const StartImages&) = delete;

  // Frees every image, loads the named ones and paints the fixed ones at
  // the layout's sizes (the list, track and thumb images are made by the
  // page's own builders).
  void Load(const StartPageLayout& layout);
  void Free();
  // The image, or null when it was never made.
  PIMAGE Get(StartImage which) const { return images_[static_cast<size_t>(which)]; }
  // Replaces one image (the previous one is freed).
  void Set(StartImage which, PIMAGE image);

 private:
  std::array<PIMAGE, kStartImageCount> images_{};
};
