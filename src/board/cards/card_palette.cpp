/*
 * Holds the constant colour tables for the two skin palettes, the ten card schemes and the four
 * statuses, and hands them out by skin, scheme row or status. SchemePalette copies a skin palette
 * and replaces its frame, page and text colours for a coloured scheme row.
 */
#include "board/cards/card_palette.h"

#include "board/state/view_state.h"

namespace {

constexpr CardPalette kStarsPalette = {
    0xFF172931, 0xFF356A8D, 0xFF0D1B22, 0xFF253E50, 0xFF484744, 0xFFFCFCFC,
    0xFFFCFCFC, 0xFF366B8F, 0xFF0C1820, 0xFF192C36, 0xFF284755, 0xFF41758B, 0xFF172931,
    54,         107,        143,        0xFF2D393E, 0xFFFCFCFC,
    {0xFF616161, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00},
};

constexpr CardPalette kWhitePalette = {
    0xFFEAECED, 0xFFCAC9CD, 0xFFFCFCFC, 0xFFE2E2E2, 0xFFE2E2E2, 0xFF010101,
    0xFF010101, 0xFFCAC9CD, 0xFFE8E8E8, 0xFFF5F5F5, 0xFFD2D2D2, 0xFFAAAAAA, 0xFFE8E8E8,
    30,         132,        210,        0xFFFFFFFF, 0xFF000000,
    {0xFF83837C, 0xFF22B14C, 0xFFB7001B, 0xFFE8DC00},
};

constexpr color_t kStatusCircle[4] = {0xFF626262, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00};
constexpr color_t kTitleOutline[4] = {0xFF616161, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00};

constexpr SchemeFrame kSchemeFrames[kSchemeRows] = {
    {0xFF9E8821, 0xFFFEFEDE}, {0xFF2E4E2C, 0xFFC9F9C4}, {0xFF2E4E2C, 0xFFC9F9C4},
    {0xFF2E4E2C, 0xFFC9F9C4}, {0xFF880015, 0xFFFFDFE4}, {0xFFD4CDF3, 0xFFDDD8FE},
    {0xFFC9ECF8, 0xFFD7F2FA}, {0xFFF8F7B6, 0xFFFDFDCA}, {0xFF3C3C79, 0xFFF3DFA2},
    {0xFF0B1319, 0xFF121E27},
};

// Any status outside 0 to 3 maps to 0, so the four-entry status tables are indexed only within
// range.
int StatusIndex(int status) { return status >= 0 && status <= 3 ? status : 0; }

}  // namespace

const CardPalette& PaletteOfSkin(int skin) {
  return skin == kSkinStars ? kStarsPalette : kWhitePalette;
}

const CardPalette& CurrentPalette() { return PaletteOfSkin(CurrentSkin()); }

// Wraps the row. For example, row 13 gives entry 3.
const SchemeFrame& SchemeFrameOf(int row) { return kSchemeFrames[row % kSchemeRows]; }

CardPalette SchemePalette(const CardPalette& skin, int row, const color_t (&texts)[3]) {
  // Row 0, for example scheme 20, returns the skin palette unchanged, and texts is not read.
  if (row % kSchemeRows == 0) return skin;
  CardPalette p = skin;
  const SchemeFrame& frame = SchemeFrameOf(row);
  // The frame and the page both take the row's body colour; this function does not use the row's
  // title bar colour.
  p.frameFill = frame.body;
  p.pageFill = frame.body;
  p.frameOutline = kSchemeOutline;
  p.titleText = texts[0];
  p.pageText = texts[1];
  return p;
}

color_t StatusCircleColour(int status) { return kStatusCircle[StatusIndex(status)]; }
color_t TitleFormOutlineColour(int status) { return kTitleOutline[StatusIndex(status)]; }
