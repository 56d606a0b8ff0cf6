#include "shell/bars/about_panel.h"

#include <cstring>

#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "shell/view/skin.h"

uint8_t g_aboutOpen = 0;
CAboutPanel* g_aboutPanel = nullptr;

namespace {

constexpr color_t kBackground[kSkinCount] = {0xFF1E1E1E, 0xFF1E1E1E, 0xFF0D1B22, 0xFFFCFCFC};
constexpr color_t kTitleStrip[kSkinCount] = {0xFF0F0F0F, 0xFF0F0F0F, 0xFF172931, 0xFFEAECED};
constexpr color_t kBorder[kSkinCount] = {0xFF5A5B51, 0xFF5A5B51, 0xFF366B8F, 0xFFCAC9CD};
constexpr color_t kText[kSkinCount] = {0xFFD7D7CA, 0xFFFCFCFC, 0xFFFCFCFC, 0xFF010101};
constexpr color_t kSeparator[kSkinCount] = {0xFF585855, 0xFF585855, 0xFF294A5A, 0xFFCAC9CD};
constexpr int kAboutTitleHeight = 136;
constexpr int kCloseW = 45, kCloseH = 20;

// The panel images take BLACK for skins 0 and 1.
int PanelSkin(int s) { return s <= SKIN_WORKDAY ? SKIN_BLACK : s; }

void CloseAbout() {
  g_aboutOpen = 0;
  if (g_aboutPanel) g_aboutPanel->closeHover = 0;
  ClosePanel(ABOUT);
  RestoreFocus();
}

}  // namespace

color_t AboutBackgroundColour(int skin) { return kBackground[SkinColumn(skin)]; }
color_t AboutTextColour(int skin) { return kText[SkinColumn(skin)]; }

void MovablePanel::Centre() {
  x = g_windowWidth / 2 - kNoticePanelWidth / 2;
  y = g_windowHeight / 2 - 190;
}

int MovablePanel::Drag(int32_t panelId, int titleHeight, int px, int py, int dx, int dy,
                       int event) {
  if (event == kDragEnd) {
    g_input.dragRegion = kDragNone;
    g_input.resizeRegion = REGION_NONE;
    moveFlag = 0;
    g_input.resizing = 0;
    return 1;
  }
  if (moveFlag == 0) {
    if (!(x < px && px < x + kNoticePanelWidth && y < py && py < y + titleHeight)) return 0;
    moveFlag = 1;
    g_input.dragRegion = panelId;
  }
  if (moveFlag != 1) return 0;
  x += dx;
  y += dy;
  return 1;
}

PIMAGE RenderPanelFrame(int skin, int titleHeight) {
  const int s = SkinColumn(skin);
  const int w = kNoticePanelWidth, h = kNoticePanelHeight;
  PIMAGE image = newimage(w, h);
  setbkmode(TRANSPARENT, image);
  setfillcolor(kBackground[s], image);
  bar(0, 0, w, h, image);
  setfillcolor(kTitleStrip[s], image);
  bar(0, 0, w, titleHeight, image);
  setcolor(kBorder[s], image);
  line(0, 0, w - 1, 0, image);
  line(0, 0, 0, h - 1, image);
  line(w - 1, 0, w - 1, h - 1, image);
  line(0, h - 1, w, h - 1, image);
  const int corners[4][2] = {{0, 0}, {0, h - 8}, {w - 8, 0}, {w - 8, h - 8}};
  for (int i = 0; i < 4; ++i) {
    if (const IMAGE* corner = g_skinTable.panelCorners[i].get())
      putimage(image, corners[i][0], corners[i][1], corner);
  }
  return image;
}

CAboutPanel::CAboutPanel() {
  shown = g_aboutOpen;
  place.Centre();
  g_panelTable[ABOUT].open = 0;
  g_panelTable[ABOUT].id = ABOUT;
  Layout();
}

CAboutPanel::~CAboutPanel() {
  FreeImage(&background);
  FreeImage(&title);
  FreeImage(&closeImages[0]);
  FreeImage(&closeImages[1]);
}

void CAboutPanel::Layout() {
  titleBottom = place.y + kAboutTitleHeight;
  closeX = place.x + 553;
  closeY = place.y + 2;
  textX = place.x + 30;
  textY = place.y + 166;
  g_panelTable[ABOUT] = {g_panelTable[ABOUT].open, ABOUT, place.x, place.y,
                         place.x + kNoticePanelWidth, place.y + kNoticePanelHeight};
}

void RebuildAboutImages() {
  if (!g_aboutPanel) return;
  CAboutPanel& p = *g_aboutPanel;
  const int s = CurrentSkinColumn();
  FreeImage(&p.background);
  FreeImage(&p.title);
  LoadSkinImage(&p.title, SkinImageName(PanelSkin(s), "ABOUT_TITLE"));
  FreeImage(&p.closeImages[0]);
  FreeImage(&p.closeImages[1]);
  LoadSkinImage(&p.closeImages[0], SkinImageName(PanelSkin(s), "UPDATE_NO_0"));
  LoadSkinImage(&p.closeImages[1], SkinImageName(PanelSkin(s), "UPDATE_NO_1"));
  p.background = RenderPanelFrame(s, kAboutTitleHeight);
  putimage(p.background, 30, 50, p.title);
  std::strncpy(p.productLine, "  Tessaly 关系型问题管理软件", sizeof p.productLine - 1);
  std::strncpy(p.modelLine, "  讯飞星火大模型 V4.0 Turbo", sizeof p.modelLine - 1);
}

void DrawAbout() {
  if (!g_aboutPanel) return;
  const CAboutPanel& p = *g_aboutPanel;
  const int s = CurrentSkinColumn();
  const int tx = p.textX, ty = p.textY;
  putimage_alphatransparent(nullptr, p.background, p.place.x, p.place.y, 0xFF000000, 255);
  putimage_alphatransparent(nullptr, p.closeImages[p.closeHover ? 1 : 0], p.closeX, p.closeY,
                            0xFF000000, 255);
  setbkmode(TRANSPARENT);
  setcolor(kText[s]);
  setfont(-15, 0, "微软雅黑");
  outtextxy(tx, ty, "Tessaly 4");
  outtextxy(tx, ty + 70, "已安装：");
  setfont(-13, 0, "微软雅黑");
  outtextxy(tx, ty + 100, p.productLine);
  outtextxy(tx, ty + 125, p.modelLine);
  setcolor(kSeparator[s]);
  line(tx + 240, ty + 70, tx + 240, ty + 160);
}

void AboutOnMouse(int x, int y) {
  if (!g_aboutPanel) return;
  CAboutPanel& p = *g_aboutPanel;
  p.closeHover = 0;
  if (p.closeX < x && x < p.closeX + kCloseW && p.closeY < y && y < p.closeY + kCloseH) {
    if (g_input.leftReleased == 1) CloseAbout();
    else p.closeHover = 1;
  }
}

int AboutOnDrag(int x, int y, int dx, int dy, int event) {
  if (!g_aboutPanel) return 0;
  const int handled = g_aboutPanel->place.Drag(ABOUT, kAboutTitleHeight, x, y, dx, dy, event);
  if (handled && event != kDragEnd) g_aboutPanel->Layout();
  return handled;
}

void AboutOnKey(int key) {
  if (key == 27) CloseAbout();
}

void AboutOnRelease(int, int) {
  g_input.resizing = 0;
  g_input.scrollDrag = -1;
  g_input.resizeRegion = REGION_NONE;
}

void ToggleAboutPanel() {
  if (!g_aboutPanel) return;
  if (g_aboutOpen) {
    g_aboutOpen = 0;
    ClosePanel(ABOUT);
    RestoreFocus();
    return;
  }
  g_aboutOpen = 1;
  g_aboutPanel->place.Centre();
  g_aboutPanel->Layout();
  OpenPanelInFront(ABOUT);
}
