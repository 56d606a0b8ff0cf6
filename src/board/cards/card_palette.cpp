#include "board/cards/card_palette.h"

#include "board/state/view_state.h"

namespace {

constexpr CardPalette kStarsPalette = {
    0xFF172931, 0xFF356A8D, 0xFF0D1B22, 0xFF253E50, 0xFF484744, 0xFFFCFCFC,
    0xFF366B8F, 0xFF0C1820, 0xFF192C36, 0xFF284755, 0xFF41758B, 0xFF172931,
    54,         107,        143,        0xFF2D393E, 0xFFFCFCFC,
    {0xFF616161, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00},
};

constexpr CardPalette kWhitePalette = {
    0xFFEAECED, 0xFFCAC9CD, 0xFFFCFCFC, 0xFFE2E2E2, 0xFFE2E2E2, 0xFF010101,
    0xFFCAC9CD, 0xFFE8E8E8, 0xFFF5F5F5, 0xFFD2D2D2, 0xFFAAAAAA, 0xFFE8E8E8,
    30,         132,        210,        0xFFFFFFFF, 0xFF000000,
    {0xFF83837C, 0xFF22B14C, 0xFFB7001B, 0xFFE8DC00},
};

constexpr color_t kStatusCircle[4] = {0xFF626262, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00};
constexpr color_t kTitleOutline[4] = {0xFF616161, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00};

int StatusIndex(int status) { return status >= 0 && status <= 3 ? status : 0; }

}  // namespace

const CardPalette& PaletteOfSkin(int skin) {
  return skin == kSkinStars ? kStarsPalette : kWhitePalette;
}

const CardPalette& CurrentPalette() { return PaletteOfSkin(CurrentSkin()); }

color_t StatusCircleColour(int status) { return kStatusCircle[StatusIndex(status)]; }
color_t TitleFormOutlineColour(int status) { return kTitleOutline[StatusIndex(status)]; }
