// The colours the skin images are drawn in. They repeat the program's own
// skin colour tables (panels, strips, borders, highlights), so that an image
// blends into the panel it is drawn on.
#pragma once

#include "platform/image.h"
#include "res/skin_image_table.h"

struct Palette {
  bool dark;
  color_t window;       // window and top bar background
  color_t toolBar;      // tool bar background
  color_t panel;        // panel, list, page and menu background
  color_t strip;        // title strips, card frame
  color_t border;       // panel and card outlines
  color_t highlight;    // highlighted rows
  color_t current;      // the current row's bar
  color_t text;         // captions
  color_t dimText;      // secondary captions, unavailable icons
  color_t glyph;        // icons of window and tool bar buttons at rest
  color_t accent;       // marks, underlines, selected state
  color_t primary;      // body of OK-type buttons
  color_t primaryHover;
  color_t button, buttonHover, buttonPress;  // body of other buttons
  color_t field, fieldBorder;                // text fields
  color_t toolHover;    // hovered tool bar button
  color_t edge;         // tool bar top and bottom edge
  color_t options;      // options panel
  color_t explorer;     // explorer bottom panel
  color_t gripKey;      // the card grip's transparent colour
};

const Palette& PaletteFor(ImageSkin skin);

// The palette of a skin value 0..3 of the workspace header.
const Palette& PaletteForSkinValue(int value);

// The colour an image of this tone is laid on.
color_t ToneColour(Tone tone, const Palette& p);

// Case status colours: 0 none, 1 good, 2 serious, 3 warning.
color_t StatusColour(int status);

// Colour roles of single glyphs (see the Icon rows of the table).
color_t RoleColour(int role, const Palette& p);

color_t Lighten(color_t c, int amount);  // amount -255..255 added to R, G and B
