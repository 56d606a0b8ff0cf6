// Draws one image of the table: one painter per Look, all in the palette of
// the name's skin.
#pragma once

#include "platform/image.h"
#include "res/generator/icon_font.h"
#include "res/skin_image_table.h"

// A new image of the row's size holding the picture of `name`. Null when a
// glyph the row names is missing from the icon font.
PIMAGE PaintSkinImage(const SkinImageName& name, const IconFont& icons);

// The colour the image is laid on in the program (black for images that sit
// on both skins).
color_t UnderlayOf(const SkinImageName& name);
