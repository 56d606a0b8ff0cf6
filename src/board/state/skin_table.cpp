/*
 * Fills the global skin table and card icon set. InitSkinTable sets the skin-independent numbers,
 * colours and images. LoadSkinImages loads the images named by the current skin's prefixes.
 * LoadCardIcons reloads the icons only when the skin differs from the one they were loaded for.
 * Every image comes by name from the IMGS resources through Load. The lookups clamp out-of-range
 * indices to a fallback entry instead of reading past their tables.
 */
#include "board/state/skin_table.h"

#include <string>

#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/codec.h"
#include "platform/resources.h"

SkinTable g_skinTable;
CardIcons g_cardIcons;

namespace {

// Makes a new image and fills it from the IMGS resource named `name`; the returned ImagePtr holds
// it.
ImagePtr Load(const std::string& name) {
  ImagePtr img(newimage());
  getimage(img.get(), "IMGS", name.c_str());
  return img;
}

// Skins 0..3 have their own prefix; any other value falls back to WHITE_, e.g. skin 7 -> WHITE_.
const char* PrefixOf(int skin) {
  static const char* const kPrefixes[4] = {"BLACK_", "WORKDAY_", "STARS_", "WHITE_"};
  return skin >= 0 && skin <= 3 ? kPrefixes[skin] : "WHITE_";
}

}  // namespace

void InitSkinTable() {
  SkinTable& t = g_skinTable;
  // Every int table is zeroed before the first entries of three of them are set.
  for (auto& table : t.intTables)
    for (int32_t& v : table) v = 0;
  t.intTables[0][0] = 232;
  t.intTables[1][0] = 222;
  t.intTables[2][0] = 30;
  for (int i = 0; i < 10; ++i) t.textSizeSteps[i] = kTextSizes[i].lineSpacing;
  // Scheme 0 takes 0xFF0C0C0C at indices 5..7 and 0xFFFCFCFC elsewhere; schemes 1 and 2 differ
  // from their base only at index 9; scheme 3 is 0xFF000000 throughout.
  for (int i = 0; i < 10; ++i) {
    t.schemeColours[0][i] = (i >= 5 && i <= 7) ? 0xFF0C0C0C : 0xFFFCFCFC;
    t.schemeColours[1][i] = i == 9 ? 0xFFBEC1C2 : 0xFF0C0C0C;
    t.schemeColours[2][i] = i == 9 ? 0xFFD1D1D1 : 0xFFFCFCFC;
    t.schemeColours[3][i] = 0xFF000000;
  }
  // Indexed by skin: skins 0 and 1 share the BLACK pull handle.
  static const char* const kPulls[4] = {"BLACK_CASE_PULL", "BLACK_CASE_PULL", "STARS_CASE_PULL",
                                        "WHITE_CASE_PULL"};
  for (int i = 0; i < 4; ++i) t.pullHandles[i] = Load(kPulls[i]);
  // Marker images come from the BLACK set whatever the skin.
  t.markerImages[0] = Load("BLACK_MAP_MARK");
  t.markerImages[1] = Load("BLACK_MAP_UNMARK");
  t.markerImages[2] = Load("BLACK_MAP_POS");
  t.taci = Load("TACI_00");
}

void LoadSkinImages() {
  SkinTable& t = g_skinTable;
  const int s = CurrentSkin();
  // Frame and corner images have two sets: skin 2 takes STARS_, every other skin WHITE_. Status
  // frames instead take WHITE_ only for skin 3, so skin 0 gets WHITE_ frames and STARS_ status
  // frames.
  const std::string framePrefix = s == 2 ? "STARS_" : "WHITE_";
  const std::string statusPrefix = s == 3 ? "WHITE_" : "STARS_";
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    // e.g. skin 2, i = 1 loads STARS_CASE_MAR_01.
    t.marginCorners[i] = Load(framePrefix + "CASE_MAR_0" + n);
    t.panelCorners[i] = Load(framePrefix + "ABOUT_MARGIN_" + n);
    t.menuCorners[i] = Load(framePrefix + "AUTOMENU_MARGIN_" + n);
  }
  t.boardFrames[0] = Load(framePrefix + "LEFT_BOARD_0");
  t.boardFrames[1] = Load(framePrefix + "LEFT_BOARD_1");
  t.boardFrames[2] = Load(framePrefix + "RIGHT_BOARD_2");
  t.boardFrames[3] = Load(framePrefix + "RIGHT_BOARD_3");
  static const char* const kStatusStems[4] = {"CASE_NULL_", "CASE_GREEN_", "CASE_RED_",
                                              "CASE_YELLOW_"};
  // Four pieces for each of the four status stems, e.g. skin 0, status 2, piece 3 ->
  // STARS_CASE_RED_3.
  for (int st = 0; st < 4; ++st)
    for (int piece = 0; piece < 4; ++piece)
      t.statusFrames[st][piece] = Load(statusPrefix + kStatusStems[st] + std::to_string(piece));

  // Tabs and buttons use the skin's own prefix, two images each (k = 0, 1), e.g. skin 1, tab 0 ->
  // WORKDAY_CASE_TAB_BASE_0 and _1.
  const std::string own = PrefixOf(s);
  static const char* const kTabs[5] = {"CASE_TAB_BASE_", "CASE_TAB_LINK_", "CASE_TAB_COMP_",
                                       "CASE_TAB_NOTE_", "CASE_TAB_TARGET_"};
  static const char* const kViews[4] = {"CASE_VIEWLINK_", "CASE_VIEWPICK_", "CASE_VIEWASSLITE_",
                                        "CASE_VIEWLOAD_"};
  static const char* const kSizes[2] = {"CASE_RESINC_", "CASE_RESDEC_"};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 2; ++k) t.tabs[i][k] = Load(own + kTabs[i] + std::to_string(k));
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 2; ++k) t.viewButtons[i][k] = Load(own + kViews[i] + std::to_string(k));
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) t.sizeButtons[i][k] = Load(own + kSizes[i] + std::to_string(k));
}

void LoadCardIcons() {
  const int s = CurrentSkin();
  // Calling again without a skin change loads nothing.
  if (g_cardIcons.skin == s) return;
  g_cardIcons.skin = s;
  // Only skin 2 takes the dark human and task icons and the STARS_ pin.
  const bool dark = s == 2;
  // The pin has no image of its own in the set: the tool bar's pin glyph.
  const std::string pin = std::string(dark ? "STARS_" : "WHITE_") + "T_PIN_0";
  // The order must follow CardIcon: StatusIconImage casts status 0..3 straight to the first four
  // entries.
  const char* const names[] = {
      "STATUS_NULL", "STATUS_OK", "STATUS_BAD", "STATUS_BREAK",
      dark ? "STATUS_HUMAN" : "STATUS_HUMAN2", dark ? "STATUS_TASK" : "STATUS_TASK2",
      "LINK_NEXUS_NEAR", "LINK_NEXUS_FAR", pin.c_str(),
  };
  // The assert stops the build if CardIcon gains or loses a member without a name here; `pin`
  // outlives the loop, so its c_str stays valid.
  static_assert(sizeof names / sizeof names[0] == static_cast<size_t>(CardIcon::kCount));
  for (int i = 0; i < static_cast<int>(CardIcon::kCount); ++i) g_cardIcons.icons[i] = Load(names[i]);
  // The five star images, AUTOMENU_STAR0..4, are the same for every skin.
  for (int i = 0; i < 5; ++i) g_cardIcons.stars[i] = Load("AUTOMENU_STAR" + std::to_string(i));
}

PCIMAGE CardIconImage(CardIcon icon) { return g_cardIcons.icons[static_cast<int>(icon)].get(); }

PCIMAGE StatusIconImage(int status) {
  // A status outside 0..3 falls back to icon 0, e.g. status 9 shows STATUS_NULL.
  int s = status >= 0 && status <= 3 ? status : 0;
  return CardIconImage(static_cast<CardIcon>(s));
}

void PutKeyed(PIMAGE dst, PCIMAGE src, int x, int y) {
  // A null source draws nothing; the key colour 0xFF000000 is left out and the rest is drawn at
  // alpha 255.
  if (src) putimage_alphatransparent(dst, src, x, y, 0xFF000000, 255);
}

namespace {

// The dark skins repeat the panel, strip and highlight colours of the
// menus and boxes; STARS and WHITE take the cards' scroll colours too.
constexpr PanelSkinColours kPanelSkins[4] = {
    {0xFF1E1E1E, 0xFF0F0F0F, 0xFF1E1E1E, 0xFFD7D7CA, 0xFFD7D7CA, 0xFFFCFCFC, 0xFF2A2A26, 0xFF585855,
     0xFF7C7C70, {0xFF626255, 0xFF626255, 0xFF585855}, 0xFF0F0F0F, 0xFF1E1E1E, 0xFF5A5B51},
    {0xFF151612, 0xFF0F0F0F, 0xFF151612, 0xFFEBEBEB, 0xFFEBEBEB, 0xFFFCFCFC, 0xFF242420, 0xFF484944,
     0xFF6C6C64, {0xFF484944, 0xFF484944, 0xFF585855}, 0xFF0F0F0F, 0xFF151612, 0xFF61615C},
    {0xFF0D1B22, 0xFF172931, 0xFF0D1B22, 0xFFEBEBEB, 0xFFEBEBEB, 0xFFFCFCFC, 0xFF192C36, 0xFF284755,
     0xFF41758B, {0xFF243E51, 0xFF243E51, 0xFF2E6092}, 0xFF172931, 0xFF0D1B22, 0xFF356A8D},
    {0xFFFCFCFC, 0xFFEAECED, 0xFFFCFCFC, 0xFF010101, 0xFF010101, 0xFF010101, 0xFFF5F5F5, 0xFFD2D2D2,
     0xFFAAAAAA, {0xFFE2E4E6, 0xFFE2E4E6, 0xFFC9DEF2}, 0xFFEAECED, 0xFFFFFFFF, 0xFFCAC9CD},
};

}  // namespace

// Skins outside 0..3 take the WHITE colours (index 3), as PrefixOf does.
const PanelSkinColours& PanelSkinOf(int skin) { return kPanelSkins[skin >= 0 && skin <= 3 ? skin : 3]; }
