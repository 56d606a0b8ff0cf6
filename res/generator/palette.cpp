/*
 * Defines the four palettes the images are drawn in, and maps skins, skin values, tones, statuses
 * and colour roles onto colours. The dark and light palettes are written out whole. The black
 * palette copies the dark one and overrides most surfaces, and the workday palette copies the
 * black one and changes a few, so any field an override skips keeps its parent's value. The
 * lookups return references to these file-level constants.
 */
#include "res/generator/palette.h"

#include <algorithm>

namespace {

const Palette kDark = {
    .dark = true,
    .window = 0xFF2D393E,
    .toolBar = 0xFF172931,
    .panel = 0xFF0D1B22,
    .strip = 0xFF172931,
    .border = 0xFF356A8D,
    .highlight = 0xFF243E51,
    .current = 0xFF2E6092,
    .text = 0xFFFCFCFC,
    .dimText = 0xFF7A8A92,
    .glyph = 0xFFD8DDE0,
    .accent = 0xFF42A4E6,
    .primary = 0xFF2E6092,
    .primaryHover = 0xFF3A78B4,
    .button = 0xFF1D3647,
    .buttonHover = 0xFF285068,
    .buttonPress = 0xFF132635,
    .field = 0xFF0D1B22,
    .fieldBorder = 0xFF356A8D,
    .toolHover = 0xFF24424D,
    .edge = 0xFF24424D,
    .options = 0xFF0D1B22,
    .explorer = 0xFF132635,
    .gripKey = 0xFF0C1820,
};

const Palette kLight = {
    .dark = false,
    .window = 0xFFFFFFFF,
    .toolBar = 0xFFEAECED,
    .panel = 0xFFFCFCFC,
    .strip = 0xFFEAECED,
    .border = 0xFFCAC9CD,
    .highlight = 0xFFE2E4E6,
    .current = 0xFFC9DEF2,
    .text = 0xFF010101,
    .dimText = 0xFF8C8C8C,
    .glyph = 0xFF333333,
    .accent = 0xFF0066B4,
    .primary = 0xFF1F78C8,
    .primaryHover = 0xFF3A8CD8,
    .button = 0xFFF5F5F5,
    .buttonHover = 0xFFE2E4E6,
    .buttonPress = 0xFFD2D4D6,
    .field = 0xFFFFFFFF,
    .fieldBorder = 0xFFCAC9CD,
    .toolHover = 0xFFD6DADC,
    .edge = 0xFFC6C9C9,
    .options = 0xFFE5E6E7,
    .explorer = 0xFFE5E6E7,
    .gripKey = 0xFFE8E8E8,
};

// Skin values 0 and 1 (BLACK and WORKDAY): the program only asks for a few
// fixed BLACK_ names, and for the explorer pieces chosen by skin value.
Palette MakeBlack() {
  // The fields not set below (dark, glyph, primary, primaryHover, gripKey) keep the dark palette's
  // values.
  Palette p = kDark;
  p.window = 0xFF2A2A26;
  p.toolBar = 0xFF424339;
  p.panel = 0xFF1E1E1E;
  p.strip = 0xFF0F0F0F;
  p.border = 0xFF5A5B51;
  p.highlight = 0xFF626255;
  p.current = 0xFF585855;
  p.text = 0xFFD7D7CA;
  p.dimText = 0xFF8A8A80;
  p.accent = 0xFF7CBCEA;
  p.button = 0xFF33342C;
  p.buttonHover = 0xFF424339;
  p.buttonPress = 0xFF242424;
  p.field = 0xFF1E1E1E;
  p.fieldBorder = 0xFF5A5B51;
  p.toolHover = 0xFF5A5C4D;
  p.edge = 0xFF5A5C4D;
  p.options = 0xFF080A07;
  p.explorer = 0xFF242424;
  return p;
}

Palette MakeWorkday() {
  // It starts from the black palette, not kDark, so window, panel, border and the other fields
  // left alone here stay black-skin colours, while text goes back to 0xFFFCFCFC.
  Palette p = MakeBlack();
  p.toolBar = 0xFF444440;
  p.highlight = 0xFF484944;
  p.text = 0xFFFCFCFC;
  p.button = 0xFF333331;
  p.buttonHover = 0xFF444440;
  p.toolHover = 0xFF61615C;
  p.edge = 0xFF61615C;
  p.explorer = 0xFF151612;
  return p;
}

const Palette kBlackPalette = MakeBlack();
const Palette kWorkday = MakeWorkday();

}  // namespace

// White and PlainLight share the light palette; Stars, Plain and any other skin get the dark one.
const Palette& PaletteFor(ImageSkin skin) {
  switch (skin) {
    case ImageSkin::White:
    case ImageSkin::PlainLight: return kLight;
    case ImageSkin::Black: return kBlackPalette;
    default: return kDark;
  }
}

// Value 2 and any value outside 0..3, negative ones included, get the dark palette.
const Palette& PaletteForSkinValue(int value) {
  switch (value) {
    case 0: return kBlackPalette;
    case 1: return kWorkday;
    case 3: return kLight;
    default: return kDark;
  }
}

// Tones with a fixed colour (None, Start, StartList, Key05) give the same underlay on every skin;
// the rest read the palette.
color_t ToneColour(Tone tone, const Palette& p) {
  switch (tone) {
    case Tone::None: return 0xFF000000;
    case Tone::Window: return p.window;
    case Tone::ToolBar: return p.toolBar;
    case Tone::Panel: return p.panel;
    case Tone::Strip: return p.strip;
    case Tone::Highlight: return p.highlight;
    case Tone::Start: return 0xFFFFFFFF;
    case Tone::StartList: return 0xFFEAECED;
    case Tone::GripKey: return p.gripKey;
    case Tone::Explorer: return p.explorer;
    case Tone::Key05: return 0xFF050505;
    case Tone::Options: return p.options;
  }
  return 0xFF000000;
}

color_t StatusColour(int status) {
  static constexpr color_t kColours[] = {0xFF8A8A8A, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00};
  // Out-of-range statuses are clamped onto the table, so -1 gives the grey at index 0 and 7 gives
  // the colour at index 3.
  return kColours[std::clamp(status, 0, 3)];
}

// Roles 1, 2 and the default follow the palette, while 3 to 8 are fixed on every skin. Role 0 and
// any value outside 1..8 give the caption colour.
color_t RoleColour(int role, const Palette& p) {
  switch (role) {
    case 1: return p.accent;
    case 2: return p.dimText;
    case 3: return 0xFFD0202E;
    case 4: return 0xFF22B14C;
    case 5: return 0xFF9A9A9A;
    case 6: return 0xFF00A2E8;
    case 7: return 0xFF7CC0ED;
    case 8: return 0xFF0066B4;
    default: return p.text;
  }
}

// Each of R, G and B is shifted by amount and clamped to 0..255 on its own, and alpha is kept. For
// example, 0xFF2D393E lightened by 20 gives 0xFF414D52, and 0xFFFCFCFC lightened by 10 gives
// 0xFFFFFFFF.
color_t Lighten(color_t c, int amount) {
  auto ch = [&](int shift) {
    int v = static_cast<int>((c >> shift) & 0xFF) + amount;
    return static_cast<color_t>(std::clamp(v, 0, 255)) << shift;
  };
  return (c & 0xFF000000) | ch(16) | ch(8) | ch(0);
}
