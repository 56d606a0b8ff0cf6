// Skins: the workspace header's skin byte selects the prefix of every
// skin-dependent image name and a column of the colour tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/image.h"

enum SkinIndex : uint8_t { SKIN_BLACK = 0, SKIN_WORKDAY = 1, SKIN_STARS = 2, SKIN_WHITE = 3 };
inline constexpr int kSkinCount = 4;

inline int SkinColumn(int skin) { return skin >= 0 && skin < kSkinCount ? skin : SKIN_WHITE; }
// The header's skin byte, limited to the four columns of the tables (a
// byte from elsewhere never indexes past them).
int CurrentSkinColumn();

// "BLACK", "WORKDAY", "STARS", "WHITE".
const char* SkinPrefix(int skin);

// "<PREFIX>_<stem>".
std::string SkinImageName(int skin, std::string_view stem);

// The background of the window, the frame image and several panels.
color_t SkinBackgroundColour(int skin);

// The skin whose images are loaded; -1 at program start, so the first
// layout loads everything.
extern int32_t g_appliedSkin;

// Loads a built-in image into *slot (made first when empty). A name the set
// lacks leaves the blank 1 x 1 image, which draws as nothing.
void LoadSkinImage(PIMAGE* slot, const std::string& name);
// Frees *slot and clears it.
void FreeImage(PIMAGE* slot);
