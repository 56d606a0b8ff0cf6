// The popup menu's look: one pre-rendered 180 x 23 image per command and
// look, the background of the current rectangle, and drawing once a frame.
#include <algorithm>
#include <string>

#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_targets.h"
#include "shell/view/skin.h"
#include "storage/case_grid.h"

namespace {

// One skin's palette: row and highlighted fill the two row-image looks, caption and
// highlightedCaption colour their text, corner marks the highlighted look's corners, border frames
// the background, and separator is the line Draw puts above a separator row.
struct MenuColours {
  color_t row, highlighted, caption, highlightedCaption, corner, border, separator;
};
// Indexed by the skin column from CurrentSkinColumn or SkinColumn, one entry per skin; every use
// here picks the entry that way.
constexpr MenuColours kColours[kSkinCount] = {
    {0xff242424, 0xff626255, 0xffd7d7ca, 0xfff1f1f1, 0xfffcfcfc, 0xff585855, 0xff424339},
    {0xff151612, 0xff484944, 0xfffcfcfc, 0xfff1f1f1, 0xfffcfcfc, 0xff585855, 0xff444440},
    {0xff0d1b22, 0xff243e51, 0xfffcfcfc, 0xfff1f1f1, 0xff0d1b22, 0xff356a8d, 0xff1d3647},
    {0xfffcfcfc, 0xffeaeced, 0xff000000, 0xff000000, 0xfffcfcfc, 0xffcac9cd, 0xffe5e4e8},
};
// The text colour Draw leaves set when it is done, and the one AutoMenuDefaultTextColour hands
// out.
constexpr color_t kDefaultText[kSkinCount] = {0xff333337, 0xff333337, 0xff1f4056, 0xffa0a0a0};
// Passed as the transparency key to every alpha-transparent blit in this file.
constexpr color_t kKey = 0xFF000000;

// Chooses the icon drawn at the left of a command's row image from those LoadIcons loaded; some
// pairs of commands share one icon, and any command not listed gets nullptr, so its row gets no
// icon.
PIMAGE StatusIconOf(const CAutoMenu& m, int command) {
  switch (command) {
    case 28: case 44: return m.statusIcons[1];
    case 29: case 45: return m.statusIcons[2];
    case 30: case 46: return m.statusIcons[3];
    case 31: case 43: return m.statusIcons[0];
    case 74: return m.nexusFar;
    case 75: return m.nexusNear;
    default: return nullptr;
  }
}

}  // namespace

// Takes a skin rather than a column and maps it through SkinColumn before indexing.
color_t AutoMenuDefaultTextColour(int skin) { return kDefaultText[SkinColumn(skin)]; }

// The status, nexus and star images load by fixed names; the auto-status mark, its buttons and the
// four margins load by names SkinImageName builds from the current skin column.
void CAutoMenu::LoadIcons() {
  const int skin = CurrentSkinColumn();
  for (int i = 0; i < 4; ++i) LoadSkinImage(&statusIcons[i], "PICK_STATUS_" + std::to_string(i));
  LoadSkinImage(&nexusFar, "LINK_NEXUS_FAR");
  LoadSkinImage(&nexusNear, "LINK_NEXUS_NEAR");
  for (int i = 0; i < 5; ++i) LoadSkinImage(&stars[i], "AUTOMENU_STAR" + std::to_string(i));
  LoadSkinImage(&caseAuto, SkinImageName(skin, "CASE_AUTO"));
  for (int i = 0; i < 2; ++i) {
    LoadSkinImage(&caseAutoButton[i], SkinImageName(skin, "CASE_AUTO_" + std::to_string(i)));
    LoadSkinImage(&caseAutoCancel[i], SkinImageName(skin, "CASE_AUTO_CEL_" + std::to_string(i)));
  }
  for (int i = 0; i < 4; ++i)
    LoadSkinImage(&margins[i], SkinImageName(skin, "AUTOMENU_MARGIN_" + std::to_string(i)));
}

// Frees every image the class holds, both looks of every row included; BuildRowImages calls it
// first, so rebuilding for a new skin leaves no old images behind.
void CAutoMenu::FreeImages() {
  for (auto& pair : rowImage)
    for (PIMAGE& image : pair) FreeImage(&image);
  FreeImage(&background);
  for (PIMAGE& i : statusIcons) FreeImage(&i);
  FreeImage(&nexusFar);
  FreeImage(&nexusNear);
  for (PIMAGE& i : stars) FreeImage(&i);
  FreeImage(&caseAuto);
  for (int i = 0; i < 2; ++i) {
    FreeImage(&caseAutoButton[i]);
    FreeImage(&caseAutoCancel[i]);
  }
  for (PIMAGE& i : margins) FreeImage(&i);
}

// Renders kCommandCount x 2 images ahead of time, look 0 plain and look 1 highlighted, so Draw
// only blits rowImage[command][hover]. Colours and icons come from the current skin column, so a
// skin change needs another call.
void CAutoMenu::BuildRowImages() {
  FreeImages();
  LoadIcons();
  const MenuColours& c = kColours[CurrentSkinColumn()];
  for (int command = 0; command < kCommandCount; ++command) {
    for (int look = 0; look < 2; ++look) {
      PIMAGE image = newimage(kRowWidth, kRowHeight);
      rowImage[command][look] = image;
      setbkcolor(look ? c.highlighted : c.row, image);
      cleardevice(image);
      if (look) {
        // Each of the four corners gets three corner-coloured pixels, the corner and its two
        // inward neighbours; for (0,0) these are (0,0), (1,0) and (0,1).
        for (int x : {0, kRowWidth - 1})
          for (int y : {0, kRowHeight - 1}) {
            // dx and dy point inward from the corner: +1 on the left or top edge, -1 on the right
            // or bottom edge.
            const int dx = x == 0 ? 1 : -1, dy = y == 0 ? 1 : -1;
            putpixel(x, y, c.corner, image);
            putpixel(x + dx, y, c.corner, image);
            putpixel(x, y + dy, c.corner, image);
          }
      }
      if (PIMAGE icon = StatusIconOf(*this, command))
        putimage_alphatransparent(image, icon, iconX, 5, kKey, 255);
      setbkmode(TRANSPARENT, image);
      setfont(-12, 0, "微软雅黑", image);
      setcolor(look ? c.highlightedCaption : c.caption, image);
      outtextxy(textX, 3, g_commandCaptions[command], image);
      // Importance rows also get a star, chosen by the command's offset from CMD_IMPORTANCE_FIRST;
      // LoadIcons loads five stars, so the range indexes stars[0] to stars[4].
      if (command >= CMD_IMPORTANCE_FIRST && command <= CMD_IMPORTANCE_LAST)
        putimage_alphatransparent(image, stars[command - CMD_IMPORTANCE_FIRST], 64, 5, kKey, 255);
    }
  }
}

// Sized from the rectangle PlaceRows and ClampToScreen leave, and never below 1 x 1; Build calls
// it after both, so the frame matches the final place.
void CAutoMenu::BuildBackground() {
  FreeImage(&background);
  const int w = std::max(1, right - left), h = std::max(1, bottom - top);
  background = newimage(w, h);
  const MenuColours& c = kColours[CurrentSkinColumn()];
  setbkcolor(c.row, background);
  cleardevice(background);
  setcolor(c.border, background);
  rectangle(0, 0, w, h, background);
  // Margin images are 7 pixels square: 0 top left, 1 bottom left, 2 top right, 3 bottom right.
  putimage(background, 0, 0, margins[0]);
  putimage(background, 0, h - 7, margins[1]);
  putimage(background, w - 7, 0, margins[2]);
  putimage(background, w - 7, h - 7, margins[3]);
}

// Blits the background, then each row's prebuilt image at the position PlaceRows stored for its
// command; hover picks the look.
void CAutoMenu::Draw() {
  const int skin = CurrentSkinColumn();
  const MenuColours& c = kColours[skin];
  putimage_alphatransparent(nullptr, background, left, top, kKey, 255);
  const CaseRecord* node = nullptr;
  // Only a case target has a record whose auto-status marks can be shown; without a record the
  // status rows get none.
  if (target.kind == MenuTarget::Kind::kCase) node = GetCaseRecord(targetNode);
  for (int i = 0; i < rowCount; ++i) {
    const int command = rowCommand[i];
    const int x = rowX[command], y = rowY[command];
    // The 180-pixel line sits 4 pixels above the row, inside the wider gap PlaceRows leaves before
    // a separator row.
    if (rowSeparator[i] == 0) {
      setcolor(c.separator);
      line(x, y - 4, x + 179, y - 4);
    }
    putimage(x, y, rowImage[command][hover[command] ? 1 : 0]);
    if (IsStatusRow(command) && node) {
      // A nonzero autoStatusDate means a status change is pending: the row of its target status
      // gets the caseAuto mark, and a hovered status row shows the cancel button instead of the
      // set button, at x + 117, where OnMouse tests for it.
      const bool pending = node->autoStatusDate != 0;
      if (pending && node->autoStatusTarget == StatusOfRow(command))
        putimage_alphatransparent(nullptr, caseAuto, x + 77, y + 4, kKey, 255);
      if (hover[command]) {
        PIMAGE button = pending ? caseAutoCancel[autoButtonHover ? 1 : 0]
                                : caseAutoButton[autoButtonHover ? 1 : 0];
        putimage(x + 117, y + 1, button);
      }
    }
    // The badge shows only when the atomic update flag is 1 and the badge image exists.
    if (command == CMD_CHECK_UPDATE && g_updateAvailable.load() == 1 && UpdateBadge())
      putimage_alphatransparent(nullptr, UpdateBadge(), x + 6, y + 7, kKey, 255);
  }
  // Restores the skin's default text colour for whatever draws next.
  setcolor(kDefaultText[skin]);
}
