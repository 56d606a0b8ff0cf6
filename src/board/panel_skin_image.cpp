/*
 * Skins 0 to 3 choose the name prefix and any other value falls back to skin 3's, so the image
 * read from the IMGS resources has a prefixed name.
 */
#include "board/panel_skin_image.h"

#include <string>

#include "platform/resources.h"

std::unique_ptr<IMAGE> LoadPanelSkinImage(const char* name, int skin) {
  static const char* const kPrefixes[4] = {"BLACK_", "WORKDAY_", "STARS_", "WHITE_"};
  const std::string full = std::string(skin >= 0 && skin <= 3 ? kPrefixes[skin] : "WHITE_") + name;
  auto img = std::make_unique<IMAGE>();
  getimage(img.get(), "IMGS", full.c_str());
  return img;
}
