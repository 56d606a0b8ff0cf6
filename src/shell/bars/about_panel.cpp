/*
 * Keeps the About panel's single instance behind g_aboutPanel and routes drawing and input to it;
 * each entry point does nothing while the panel does not exist. RebuildAboutImages loads the
 * current skin's title image, rebuilds the frame, stamps the title into its background and fills
 * the two text lines, so it must run before DrawAbout shows them. Dragging, toggling and closing
 * go through the shared NoticePanel code.
 */
#include "shell/bars/about_panel.h"

#include <cstring>

#include "board/state/skin_table.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "shell/view/skin.h"

CAboutPanel* g_aboutPanel = nullptr;

namespace {

// One separator colour per skin column, picked with CurrentSkinColumn.
constexpr color_t kSeparator[kSkinCount] = {0xFF585855, 0xFF585855, 0xFF294A5A, 0xFFCAC9CD};
constexpr int kAboutTitleHeight = 136;

}  // namespace

CAboutPanel::CAboutPanel() : NoticePanel(ABOUT, kAboutTitleHeight, 166) { Layout(); }

CAboutPanel::~CAboutPanel() { FreeImage(&title); }

void RebuildAboutImages() {
  if (!g_aboutPanel) return;
  CAboutPanel& p = *g_aboutPanel;
  FreeImage(&p.title);
  LoadSkinImage(&p.title, SkinImageName(NoticeImageSkin(CurrentSkinColumn()), "ABOUT_TITLE"));
  p.RebuildFrame();
  putimage(p.background, 30, 50, p.title);
  // Copies at most size minus one bytes; the zeroed last byte from the initializer keeps each line
  // terminated even when cut short.
  std::strncpy(p.productLine, "  Tessaly 关系型问题管理软件", sizeof p.productLine - 1);
  std::strncpy(p.modelLine, "  讯飞星火大模型 V4.0 Turbo", sizeof p.modelLine - 1);
}

void DrawAbout() {
  if (!g_aboutPanel) return;
  const CAboutPanel& p = *g_aboutPanel;
  const int tx = p.textX, ty = p.textY;
  p.DrawFrame();
  setfont(-15, 0, "微软雅黑");
  outtextxy(tx, ty, "Tessaly 4");
  outtextxy(tx, ty + 70, "已安装：");
  setfont(-13, 0, "微软雅黑");
  outtextxy(tx, ty + 100, p.productLine);
  outtextxy(tx, ty + 125, p.modelLine);
  setcolor(kSeparator[CurrentSkinColumn()]);
  // A vertical separator beside the installed-components rows, from 70 to 160 below the text
  // origin.
  line(tx + 240, ty + 70, tx + 240, ty + 160);
}

void AboutOnMouse(InputState& input, int x, int y) {
  if (g_aboutPanel) g_aboutPanel->CloseButtonOnMouse(input, x, y);
}

int AboutOnDrag(InputState& input, int x, int y, int dx, int dy, DragEvent event) {
  return NoticePanel::Drag(input, g_aboutPanel, x, y, dx, dy, event);
}

void AboutOnKey(InputState& input, KeyCode key) {
  if (key == kKeyEsc && g_aboutPanel) g_aboutPanel->Close(input);
}

void AboutOnRelease(InputState& input, int, int) { EndNoticeDrag(input); }

void AboutOnEscClose() {
  // Clears the close button's hover look, so the panel does not reopen with it lit.
  if (g_aboutPanel) g_aboutPanel->closeHover = 0;
}

void ToggleAboutPanel(InputState& input) { NoticePanel::Toggle(input, g_aboutPanel); }
