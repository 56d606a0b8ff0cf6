// The options panel: five of the nine option switches and the two themes.
#include <cstring>

#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/command_targets.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/product_config.h"

namespace {

// Panel width. Clicks at x 440 or beyond close the panel, and LoadNewBoxImages allocates the
// canvas at this width.
constexpr int kPanelWidth = 440;
constexpr color_t kPanelColour[kSkinCount] = {0xFF080A07, 0xFF080A07, 0xFF0D1B22, 0xFFE5E6E7};

// One switch row. y is the top of the switch image drawn at x 310; the caption is drawn 5 pixels
// above y and the description 30 pixels below.
struct PanelRow {
  int y;
  OptionSwitch option;
  const char* caption;
  const char* description;
};

// Five rows spaced 87 pixels apart (100, 187, 274, 361, 448). Drawing and hit-testing both walk
// this one table, so they stay aligned.
constexpr PanelRow kRows[] = {
    {100, OptionSwitch::GLOBAL_COORDINATES, "全局坐标", "显示白板上的全局坐标。"},
    {187, OptionSwitch::COLOUR_BOX_TITLES, "颜色框模式", "case 标题设置为颜色框模式。"},
    {274, OptionSwitch::QUICK_NOTE, "快速建立便签", "立即建立便签，省去标题。"},
    {361, OptionSwitch::REMAINING_COUNTS, "剩余显示", "显示各项可创建内容的剩余数。"},
    {448, OptionSwitch::SCAN_LIST, "协作扫描增强", "使用 scan.txt 中的网段追加扫描。"},
};

// Stores the choice in the top bar first, then applies the skin.
void ChooseTheme(int skin) {
  SetTopBarSkinField(skin);
  SetSkin(skin);
}

}  // namespace

// Makes the box cover the panel's strip from the top to the window height, and copies every one of
// the kOptionCount switch values into the box so the panel toggles its own copy.
void OpenOptionsPanel(NEWBOX& b) {
  b.editable = 0;
  b.x0 = 0;
  b.y0 = 0;
  b.x1 = kPanelWidth;
  b.y1 = g_window.height;
  for (int i = 0; i < kOptionCount; ++i) b.options[i] = OptionSwitchByte(static_cast<OptionSwitch>(i));
}

void RenderOptionsPanel(NEWBOX& b) {
  // With no canvas loaded, nothing is rendered.
  if (!b.optionsPanel) return;
  const int skin = CurrentSkinColumn();
  PIMAGE panel = b.optionsPanel;
  setbkcolor(kPanelColour[skin], panel);
  cleardevice(panel);
  putimage_alphatransparent(panel, b.themeImages[0], 45, 45, 0xFF000000, 255);
  putimage_alphatransparent(panel, b.themeImages[1], 85, 45, 0xFF000000, 255);
  setbkmode(TRANSPARENT, panel);
  setcolor(NewBoxTitleColour(skin), panel);
  for (const PanelRow& row : kRows) {
    setfont(16, 0, "微软雅黑", panel);
    outtextxy(45, row.y + 30, row.description, panel);
    setfont(24, 0, "微软雅黑", panel);
    outtextxy(45, row.y - 5, row.caption, panel);
    // Only the byte 1 counts as on; any other value draws the off image.
    const bool on = b.options[static_cast<int>(row.option)] == 1;
    putimage(panel, 310, row.y, b.switchImages[on ? 1 : 0]);
  }
}

// Handles a release and returns true when it hit something. The area right of the panel is tested
// first, then the two theme swatches, then the row switches.
bool OptionsPanelRelease(NEWBOX& b, const PointerFrame& p) {
  // Everything right of the panel closes it.
  if (ClickedOn({kPanelWidth, -1, 1 << 20, 1 << 20}, p)) {
    CloseNewBox();
    return true;
  }
  // The swatch hit areas are 26×15 at the swatch image positions. The left swatch picks skin 2 and
  // the right swatch skin 3.
  if (ClickedOn(AreaFrom(45, 45, 26, 15), p)) {
    ChooseTheme(2);
    return true;
  }
  if (ClickedOn(AreaFrom(85, 45, 26, 15), p)) {
    ChooseTheme(3);
    return true;
  }
  for (const PanelRow& row : kRows) {
    if (ClickedOn({310, row.y, 44, 20}, p)) {
      uint8_t& copy = b.options[static_cast<int>(row.option)];
      // Toggles the copy: 1 becomes 0, and any other value becomes 1. The new value is then
      // written through SetOptionSwitch.
      copy = copy == 1 ? 0 : 1;
      SetOptionSwitch(row.option, copy);
      return true;
    }
  }
  return false;
}
