// The shared skin table: card style values and the skin images that the
// cards and several panels draw (pull handles, page tabs, card buttons,
// frame corners, status caps, panel frame pieces, map-marker images), and
// the small card icons (status, person and task marks, relation marks,
// importance stars, pin). Loaded on the main thread; drawn from every frame.
#pragma once

#include <cstdint>

#include "board/cards/case_view.h"
#include "platform/image.h"

struct SkinTable {
  int32_t intTables[3][10] = {};
  int32_t textSizeSteps[10] = {};
  color_t schemeColours[4][10] = {};  // by a card's colour scheme
  ImagePtr pullHandles[4];            // by skin value, loaded once
  ImagePtr tabs[5][2];                // properties, links, values, body, task links; normal, shown
  ImagePtr viewButtons[4][2];         // link, explore, assess, assistant
  ImagePtr sizeButtons[2][2];         // value add, value subtract
  ImagePtr marginCorners[4];          // top-left, bottom-left, top-right, bottom-right
  ImagePtr statusFrames[4][4];        // by CaseStatus: box-style caps 0/1, filled-style caps 2/3
  ImagePtr boardFrames[4];
  ImagePtr panelCorners[4];
  ImagePtr menuCorners[4];
  ImagePtr markerImages[3];           // mark, unmark (delete cursor), position (add cursor)
  ImagePtr taci;
};
extern SkinTable g_skinTable;

// Constants and the once-loaded images.
void InitSkinTable();
// Frees and reloads the skin images for the header's skin byte.
void LoadSkinImages();

// Icons the cards draw in their rows and corners, by the current skin.
enum class CardIcon : uint8_t {
  kStatusNone, kStatusGood, kStatusSerious, kStatusWarning,
  kPerson, kTask, kNexusNear, kNexusFar, kPin,
  kCount,
};
struct CardIcons {
  ImagePtr icons[static_cast<int>(CardIcon::kCount)];
  ImagePtr stars[5];  // importance 0..4: one to five stars filled
  int skin = -1;      // the skin they were loaded for
};
extern CardIcons g_cardIcons;

// Loads the card icons when the skin changed since the last load.
void LoadCardIcons();
PCIMAGE CardIconImage(CardIcon icon);
PCIMAGE StatusIconImage(int status);

// Draws a skin image keyed on black (the set's transparent colour); a null
// or blank image draws nothing.
void PutKeyed(PIMAGE dst, PCIMAGE src, int x, int y);

// The colours of the side panels (board manager, right bar, search panel)
// by skin value 0..3; skins 0 and 1 are the dark BLACK and WORKDAY looks,
// 2 STARS, 3 WHITE. A list's background is also the colour its image is
// keyed on when it is laid over the panel.
struct PanelSkinColours {
  color_t panel;         // panel and list background
  color_t header;        // the header band and a plain tab
  color_t tabShown;      // a hovered or shown tab
  color_t tabText;
  color_t listText;      // rows neither current nor hovered
  color_t strongText;    // current and hovered rows
  color_t track, thumb, thumbActive;
  color_t highlight[3];  // row highlights: hover, preview hover, sentry window
  color_t band;          // under the sentry list
  color_t field, fieldBorder;
};
const PanelSkinColours& PanelSkinOf(int skin);
