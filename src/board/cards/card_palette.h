// The colours a card is painted with, one row per skin (STARS, WHITE), and
// the status colours. Skins other than 2 (STARS) take the WHITE row.
#pragma once

#include <cstdint>

#include "platform/image.h"

struct CardPalette {
  color_t frameFill;
  color_t frameOutline;
  color_t pageFill;
  color_t highlight1;  // selected row
  color_t highlight2;
  color_t titleText;
  color_t pageText;    // text of the pages and the body
  color_t hoverOutline;
  color_t gripKey;     // the resize grip's transparent colour
  color_t scrollTrack;
  color_t thumbIdle;
  color_t thumbActive; // hovered or dragged
  color_t thumbCorner;
  uint8_t pulseRed, pulseGreen, pulseBlue;
  color_t titleBoxFill;       // title form, coloured-box style
  color_t titleBoxText;
  color_t titleFormFill[4];   // title form by status, plain style
};

inline constexpr int kSkinStars = 2;
inline constexpr int kSkinWhite = 3;

// The row of a skin byte.
const CardPalette& PaletteOfSkin(int skin);
// The row of the workspace's current skin.
const CardPalette& CurrentPalette();

// A card's colour scheme: the record's value taken modulo 10 picks a row.
// Row 0 is the skin's own card, which every new case has; rows 1 to 9 paint
// the frame in the row's title bar and body colours with one outline.
struct SchemeFrame {
  color_t titleBar;
  color_t body;
};
inline constexpr int kSchemeRows = 10;
inline constexpr color_t kSchemeOutline = 0xFF1D343F;
inline int SchemeRow(uint16_t scheme) { return scheme % kSchemeRows; }
const SchemeFrame& SchemeFrameOf(int row);

// The skin's row with a coloured scheme's frame, page and texts: `texts` are
// the card's scheme colours (title text, page text).
CardPalette SchemePalette(const CardPalette& skin, int row, const color_t (&texts)[3]);

// By CaseStatus (NONE, GOOD, SERIOUS, WARNING); other values read as NONE.
color_t StatusCircleColour(int status);
color_t TitleFormOutlineColour(int status);
