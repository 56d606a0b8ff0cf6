/*
 * Builds and draws the borderless window's top bar. Layout places the window buttons from the
 * right edge and makes a new background in the skin's colour. LoadImages then loads the skin's
 * button rows and renders each tab in three looks, sized from the tab rectangles Layout set, so
 * Layout must run first; the constructor does this. Draw puts together the background, tabs,
 * buttons and centred caption each frame from the state fields the mouse handling sets, and lays
 * out again while the grip is dragged.
 */
#include "shell/bars/top_bar.h"

#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/input_state.h"
#include "collab/change_event_builders.h"
#include "collab/joined_host.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shell/bars/left_bar.h"
#include "shell/start/start_window.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/utilities.h"
#include "storage/workspace_header.h"

int32_t g_closeRequested = 0;
CTopBar* g_topBar = nullptr;

namespace {

constexpr int kHeight = 65;
// Each table is indexed by skin column; the tab fills hold the normal, hovered and current looks
// in that order.
constexpr color_t kBackground[kSkinCount] = {0xFF080A07, 0xFF080A07, 0xFF2D393E, 0xFFFFFFFF};
constexpr color_t kCaption[kSkinCount] = {0xFFD7D7CA, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF000000};
constexpr color_t kTabFill[kSkinCount][3] = {{0xFF080A07, 0xFF33342C, 0xFF424339},
                                             {0xFF080A07, 0xFF333331, 0xFF444440},
                                             {0xFF2D393E, 0xFF2D393E, 0xFF2D393E},
                                             {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
constexpr color_t kTabText[kSkinCount] = {0xFFFCFCFC, 0xFFFCFCFC, 0xFFFCFCFC, 0xFF000000};
constexpr const char* kTabCaptions[3] = {"选项", "开始", "管理"};
constexpr int kTabCaptionX[3] = {17, 12, 12};

// Each name is the skin's name for the stem with the index appended, from 0 to count - 1: TOP_MAX_
// with count 6 ends in 0 through 5.
void LoadRow(PIMAGE* images, int count, int skin, const char* stem) {
  for (int i = 0; i < count; ++i) {
    std::string name = SkinImageName(skin, stem);
    name += std::to_string(i);
    LoadSkinImage(&images[i], name);
  }
}

void FreeRow(PIMAGE* images, int count) {
  for (int i = 0; i < count; ++i) FreeImage(&images[i]);
}

// Pure black pixels are skipped, so what lies under the button shows through.
void Keyed(const CTopBar::Point& at, PCIMAGE image) {
  putimage_alphatransparent(nullptr, image, at.x, at.y, 0xFF000000, 255);
}

}  // namespace

color_t TopBarColour(int skin) { return kBackground[SkinColumn(skin)]; }

CTopBar::CTopBar() {
  Layout(g_window.width);
  // The tool bar's start layout comes with the tool bar; the maximised
  // state follows the header's saved size.
  int32_t workW = 0, workH = 0;
  GetWorkAreaSize(&workW, &workH);
  const int savedW = g_workspaceHeader.windowWidth, savedH = g_workspaceHeader.windowHeight;
  // The window starts maximised when the header holds no saved size, or when its saved size equals
  // the work area; look 3 is the maximise button's normal look while maximised.
  if (savedW == 0 || savedH == 0 || (savedW == workW && savedH == workH)) {
    maximised = 1;
    maximiseState = 3;
  }
  savedX = g_window.x;
  savedY = g_window.y;
  // A joined copy whose host has gone stays off after a new window.
  collabState = g_peerCount > 0 && !JoinedHostLost() ? 1 : 0;
}

CTopBar::~CTopBar() {
  FreeImages();
  FreeImage(&background);
}

// Every button except the menu is placed from the right edge: at width 1920 the close button sits
// at x 1875 and the collaboration indicator at 1602. Each call frees the old background and makes
// a new one.
void CTopBar::Layout(int width) {
  collabIndicator = {width - 318, 9};
  lockButton = {width - 238, 0};
  minimiseButton = {width - 180, 0};
  sizeButton = {width - 135, 0};
  maximiseButton = {width - 90, 0};
  closeButton = {width - 45, 0};
  menuButton = {10, 5};
  tabs[OPTIONS_TAB] = {1, 35, 59, 29};
  tabs[START_TAB] = {62, 35, 49, 30};
  tabs[MANAGE_TAB] = {113, 35, 49, 30};
  FreeImage(&background);
  background = newimage(width, kHeight);
  setfillcolor(TopBarColour(CurrentSkinColumn()), background);
  bar(0, 0, width, kHeight, background);
}

void CTopBar::FreeImages() {
  FreeRow(lockImages, 3);
  FreeRow(minimiseImages, 3);
  FreeRow(sizeImages, 3);
  FreeRow(maximiseImages, 6);
  FreeRow(closeImages, 3);
  FreeRow(collabImages, 2);
  FreeRow(menuImages, 3);
  FreeImage(&tabLineHover);
  FreeImage(&tabLineCurrent);
  for (auto& row : tabImages) FreeRow(row, 3);
}

// Freeing first lets a skin change reload without leaking the old rows. The tab lines come from
// the stars skin only when that skin is current, and from the white skin otherwise.
void CTopBar::LoadImages() {
  FreeImages();
  const int s = CurrentSkinColumn();
  LoadRow(lockImages, 3, s, "TOP_LOCK_");
  LoadRow(minimiseImages, 3, s, "TOP_MIN_");
  LoadRow(sizeImages, 3, s, "TOP_REWIN_");
  LoadRow(maximiseImages, 6, s, "TOP_MAX_");
  LoadRow(closeImages, 3, s, "TOP_CLOSE_");
  LoadRow(collabImages, 2, s, "TOP_P2P_");
  LoadRow(menuImages, 3, s, "TOP_OP_");
  const int lineSkin = s == SKIN_STARS ? SKIN_STARS : SKIN_WHITE;
  LoadSkinImage(&tabLineHover, SkinImageName(lineSkin, "TOP_TAB_LINE_0"));
  LoadSkinImage(&tabLineCurrent, SkinImageName(lineSkin, "TOP_TAB_LINE_1"));
  for (int t = 0; t < 3; ++t) {
    for (int state = 0; state < 3; ++state) {
      PIMAGE image = newimage(tabs[t].w, tabs[t].h);
      setbkmode(TRANSPARENT, image);
      setfillcolor(kTabFill[s][state], image);
      bar(0, 0, tabs[t].w, tabs[t].h, image);
      setcolor(kTabText[s], image);
      setfont(-12, 0, "微软雅黑", image);
      outtextxy(kTabCaptionX[t], 6, kTabCaptions[t], image);
      tabImages[t][state] = image;
    }
  }
}

void CTopBar::Draw(const InputState& input) {
  const int s = CurrentSkinColumn();
  // While the grip is dragged, the layout is redone every frame so the right-anchored buttons
  // follow the changing width.
  if (input.dragRegion == kDragGrip) Layout(g_window.width);
  putimage(0, 0, background);
  const bool locked = input.viewLocked == 1;
  // A locked view draws no lock button, tabs or menu, only the window buttons, the indicator and
  // the caption.
  if (!locked) {
    putimage(lockButton.x, lockButton.y, lockImages[lockState % 3]);
    for (int t = 0; t < 3; ++t) putimage(tabs[t].x, tabs[t].y, tabImages[t][tabHover[t] ? 1 : 0]);
    // Only the first hovered tab in this order gets the hover line, 16 pixels in on the options
    // tab and 11 on the others.
    for (int t : {START_TAB, MANAGE_TAB, OPTIONS_TAB}) {
      if (!tabHover[t]) continue;
      putimage(tabs[t].x + (t == OPTIONS_TAB ? 16 : 11), tabs[t].y + 24, tabLineHover);
      break;
    }
    // Any current tab other than MANAGE is drawn as if START were current, over its normal look.
    const int current = currentTab == MANAGE_TAB ? MANAGE_TAB : START_TAB;
    putimage(tabs[current].x, tabs[current].y, tabImages[current][2]);
    putimage(tabs[current].x + 11, tabs[current].y + 24, tabLineCurrent);
    Keyed(menuButton, menuImages[menuState % 3]);
    if (g_updateAvailable.load() == 1 && g_leftBar)
      putimage_alphatransparent(nullptr, g_leftBar->badge, menuButton.x + 16, menuButton.y + 5,
                                0xFF000000, 255);
  }
  putimage(minimiseButton.x, minimiseButton.y, minimiseImages[minimiseState % 3]);
  putimage(sizeButton.x, sizeButton.y, sizeImages[sizeState % 3]);
  putimage(maximiseButton.x, maximiseButton.y, maximiseImages[maximiseState % 6]);
  Keyed(closeButton, closeImages[closeState % 3]);
  Keyed(collabIndicator, collabImages[collabState == 1 ? 1 : 0]);
  setcolor(kCaption[s]);
  setfont(-22, 0, "微软雅黑");
  outtextxy(g_window.width / 2 - textwidth(g_windowCaption) / 2, 16, g_windowCaption);
}
