/*
 * Maps the workspace header's skin byte to a name prefix and a background colour through
 * SkinColumn, which sends any byte outside 0..3 to the white column. Images load from the IMGS
 * resources by their prefixed names.
 */
#include "shell/view/skin.h"

#include "platform/resources.h"
#include "storage/workspace_header.h"

// -1 matches no skin, so the first comparison always reloads.
int32_t g_appliedSkin = -1;

namespace {

constexpr const char* kPrefixes[kSkinCount] = {"BLACK", "WORKDAY", "STARS", "WHITE"};
constexpr color_t kBackground[kSkinCount] = {0xFFAAAA96, 0xFFD0D0CC, 0xFF2D393E, 0xFFFFFFFF};

}  // namespace

int CurrentSkinColumn() { return SkinColumn(g_workspaceHeader.skin); }

const char* SkinPrefix(int skin) { return kPrefixes[SkinColumn(skin)]; }

std::string SkinImageName(int skin, std::string_view stem) {
  std::string name = SkinPrefix(skin);
  name += '_';
  name += stem;
  return name;
}

color_t SkinBackgroundColour(int skin) { return kBackground[SkinColumn(skin)]; }

void LoadSkinImage(PIMAGE* slot, const std::string& name) {
  // An existing image in the slot is reused and overwritten.
  if (!*slot) *slot = newimage();
  getimage(*slot, "IMGS", name.c_str());
}

void FreeImage(PIMAGE* slot) {
  delimage(*slot);
  *slot = nullptr;
}
