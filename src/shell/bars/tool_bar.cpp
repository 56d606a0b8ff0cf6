/*
 * Lays out and draws the tool bar below the top bar. The start tab shows six panel toggles and
 * items placed from fixed tables, shifted left by scrollX when the window is narrower than the
 * content. The manage tab shows only a password item and one separator. Reset lays out the start
 * tab and loads every skinned image, and the layout functions run again after a resize or tab
 * change. Drawing reads g_topBar's tab, g_leftBar's icon states and the selected node from the
 * case action bar.
 */
#include "shell/bars/tool_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/explorer_state.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/capacities.h"
#include "storage/case_record.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/product_config.h"
#include "storage/sentry_store.h"
#include "storage/workspace_header.h"

CToolBar* g_toolBar = nullptr;

// ---- tables ----------------------------------------------------------------
namespace {

// Holds an item's image stem and its start-tab rectangle in unscrolled content coordinates. Layout
// shifts x by -scrollX but leaves y as it is.
struct ItemPlace {
  const char* stem;
  int32_t x, y, w, h;
};
constexpr ItemPlace kItems[kToolBarItemCount] = {
    {"T_ADD_BOARD", 340, 73, 60, 50},  {"T_ADD_CASE", 540, 73, 60, 50},
    {"T_ADD_WHO", 600, 73, 46, 24},    {"T_ADD_OBJECT", 600, 99, 46, 24},
    {"T_ADD_WHAT", 646, 73, 60, 24},   {"T_ADD_TASK", 646, 99, 60, 24},
    {"T_ADD_PROBLEM", 400, 73, 60, 50}, {"T_ADD_SENTRY", 460, 73, 60, 50},
    {"T_TRIM", 726, 73, 107, 24},      {"T_ZOOM_BAR", 744, 107, 75, 11},
    {"T_PIN", 909, 99, 30, 24},        {"T_SHOW", 939, 99, 30, 24},
    {"T_STATUS", 980, 99, 79, 24},     {"T_MARK", 999, 73, 30, 24},
    {"T_UNMARK", 1029, 73, 30, 24},    {"T_PICK", 909, 73, 30, 24},
    {"T_ASSESS", 939, 73, 30, 24},     {"T_ATTR", 1079, 73, 100, 24},
    {"T_ESS", 1181, 73, 113, 24},      {"T_TARGET", 1079, 99, 100, 24},
    {"T_COG", 1181, 99, 113, 24},      {"T_LINK", 969, 73, 30, 24},
};
// Each toggle stem takes suffix 0 or 1. DrawStart uses 1 for any nonzero icon state.
constexpr const char* kToggleStems[kPanelToggleCount] = {"T_LIST_", "T_PROBLEM_", "T_TIMELINE_",
                                                         "T_PEER_", "T_FIND_",    "T_AI_"};
constexpr int32_t kToggleX[kPanelToggleCount] = {20, 70, 120, 170, 220, 270};
constexpr int32_t kSeparatorX[6] = {330, 530, 716, 899, 1069, 1304};
// Only these four of the six separator positions are painted in the start tab, although all six
// are laid out.
constexpr int kDrawnSeparators[] = {0, 3, 4, 5};
// These are the items that describe the selected node. Each loads a third image, drawn while no
// card is selected, and a hint image drawn below the bar while hovered.
constexpr int kNodeItems[] = {kItemPin, kItemShow, kItemMark, kItemUnmark, kItemPick, kItemAssess,
                              kItemLink};

constexpr color_t kBackground[kSkinCount] = {0xFF424339, 0xFF444440, 0xFF172931, 0xFFEAECED};
constexpr color_t kTopEdge[kSkinCount] = {0xFF5A5C4D, 0xFF61615C, 0xFF24424D, 0xFFE1E5E5};
constexpr color_t kBottomEdge[kSkinCount] = {0xFF5A5C4D, 0xFF61615C, 0xFF24424D, 0xFFC6C9C9};
constexpr color_t kSeparator[kSkinCount] = {0xFF424339, 0xFF3B3B3B, 0xFF0F181C, 0xFFB1B1B1};
constexpr color_t kSeparator2[kSkinCount] = {0xFF5A5C4D, 0xFF61615C, 0xFF2D505E, 0xFFDDDDDD};
constexpr color_t kText[kSkinCount] = {0xFFD7D7CA, 0xFFFCFCFC, 0xFFFCFCFC, 0xFF010101};
constexpr color_t kExplorerStars = 0xFF132635;
constexpr color_t kBadgeText = 0xFFFCFCFC;
constexpr color_t kBlack = 0xFF000000;

// The tool bar's own caption of a difficulty: its third value reads "极难"
// here, unlike the card's and the menu's.
const char* ToolBarDifficultyCaption(int value) {
  static const char* const kCaptions[] = {"简单", "困难", "极难"};
  return value >= 0 && value < 3 ? kCaptions[value] : "";
}

bool IsNodeItem(int k) {
  for (int n : kNodeItems)
    if (n == k) return true;
  return false;
}

// Blits at full alpha with key as the transparent colour. Callers pass black for hover images and
// the skin background for idle ones.
void Keyed(PCIMAGE image, int x, int y, color_t key) {
  putimage_alphatransparent(nullptr, image, x, y, key, 255);
}

void LoadSkinned(PIMAGE* slot, int skin, const std::string& stem) {
  LoadSkinImage(slot, SkinImageName(skin, stem));
}

// The status icons of the popup menu's status rows.
PIMAGE g_statusIcons[4] = {};

}  // namespace

// Example: zoom 1.0 gives 100 + 744 - 25 = 819, and zoom 2.0 gives 769, so the thumb moves left as
// zoom grows.
int32_t ZoomThumbX(float zoom) { return static_cast<int32_t>(100.0f / zoom + 744 - 25); }

// ---- construction and layout -------------------------------------------------

CToolBar::CToolBar() { Reset(); }

CToolBar::~CToolBar() {
  FreeImages();
  FreeImage(&background);
}

// Clears item hover and every left bar icon state before layout, then reloads images. All toggles
// and items end up available.
void CToolBar::Reset() {
  for (int32_t& h : itemHover) h = 0;
  if (g_leftBar)
    for (int32_t& s : g_leftBar->iconStates) s = 0;
  zoomInHover = zoomOutHover = 0;
  nodeInfo = 0;
  LayoutStart();
  LoadImages();
  for (int32_t& a : toggleAvailable) a = 1;
  for (int32_t& a : itemAvailable) a = 1;
}

int32_t CToolBar::MaxScroll() const {
  // The content scrolls by its right edge minus the window width less one cap, and by 0 once the
  // window reaches content right plus cap width.
  return std::max(0, kToolBarContentRight - (g_window.width - kToolBarCapWidth));
}

void CToolBar::LayoutStart() {
  x0 = 0;
  y0 = kToolBarHeight;
  x1 = g_window.width;
  y1 = 2 * kToolBarHeight;
  width = g_window.width;
  height = kToolBarHeight;
  // A window that got wide enough shows everything unscrolled again.
  scrollX = std::clamp(scrollX, 0, MaxScroll());
  const int32_t dx = -scrollX;
  // Toggles sit 7 pixels below the bar's top, while items keep the absolute y from the table.
  for (int t = 0; t < kPanelToggleCount; ++t) toggles[t] = {kToggleX[t] + dx, y0 + 7};
  for (int k = 0; k < kToolBarItemCount; ++k) {
    itemX[k] = kItems[k].x + dx;
    itemY[k] = kItems[k].y;
    itemW[k] = kItems[k].w;
    itemH[k] = kItems[k].h;
  }
  for (int s = 0; s < 6; ++s) separators[s] = {kSeparatorX[s] + dx, 72};
  zoomOut = {726 + dx, 102};
  zoomIn = {824 + dx, 102};
  thumb = {ZoomThumbX(g_boardZoom) + dx, 107};
}

// Returns true whenever the pointer is over a cap that can still scroll, even without a click,
// consuming the event. Only a click jumps all the way to that end and lays the bar out again.
bool CToolBar::OnScrollCap(const PointerFrame& p) {
  const int32_t most = MaxScroll();
  // When nothing overflows, neither cap reacts, even under the pointer.
  if (most == 0) return false;
  // Each cap's pixels from its outer edge, the window's own edge included.
  const Rect left{-1, y0, kToolBarCapWidth + 1, height};
  const Rect right{width - kToolBarCapWidth - 1, y0, kToolBarCapWidth + 1, height};
  int32_t to = -1;
  Rect cap;
  if (left.Contains(p.x, p.y) && scrollX > 0) {
    to = 0;
    cap = left;
  } else if (right.Contains(p.x, p.y) && scrollX < most) {
    to = most;
    cap = right;
  }
  // to stays -1 when the pointer is on neither cap, or on a cap whose end is already reached.
  if (to < 0) return false;
  if (ClickedOn(cap, p)) {
    scrollX = to;
    LayoutStart();
  }
  return true;
}

void CToolBar::LayoutManage() {
  x0 = 0;
  y0 = kToolBarHeight;
  x1 = g_window.width;
  y1 = 2 * kToolBarHeight;
  width = g_window.width;
  height = kToolBarHeight;
  // Only item 0 and separator 0 are placed here. The other items keep their start-tab positions,
  // which Draw does not use in the manage tab.
  itemX[0] = 20;
  itemY[0] = 73;
  itemW[0] = 50;
  itemH[0] = 50;
  separators[0] = {80, 72};
}

void CToolBar::BuildBackground() {
  const int s = CurrentSkinColumn();
  FreeImage(&background);
  // The image leaves 40 pixels for the two 20-pixel caps and stays at least 1 pixel wide for a
  // very narrow window.
  background = newimage(std::max(width - 40, 1), kToolBarHeight);
  // The stars skin takes a different fill while the explorer is open.
  const color_t fill =
      s == SKIN_STARS && ExplorerIsOpen() ? kExplorerStars : kBackground[s];
  setfillcolor(fill, background);
  bar(0, 0, width - 40, kToolBarHeight, background);
}

void CToolBar::FreeImages() {
  FreeImage(&badgeOne);
  FreeImage(&badgeTwo);
  for (auto& pair : toggleImages)
    for (PIMAGE& image : pair) FreeImage(&image);
  for (auto& row : itemImages)
    for (PIMAGE& image : row) FreeImage(&image);
  for (PIMAGE& image : hintImages) FreeImage(&image);
  FreeImage(&capLeft);
  FreeImage(&capRight);
  FreeImage(&activeLine);
  FreeImage(&newRect);
  // Each of these arrays holds an idle image and a hovered image.
  for (PIMAGE* pair : {zoomInImages, zoomOutImages, passwordImages})
    for (int i = 0; i < 2; ++i) FreeImage(&pair[i]);
  for (PIMAGE& icon : g_statusIcons) FreeImage(&icon);
}

void CToolBar::LoadImages() {
  const int s = CurrentSkinColumn();
  BuildBackground();
  // FreeImages runs after BuildBackground but never frees background, so the background just built
  // survives.
  FreeImages();
  // The caps, active line and new-item rectangle load from only the stars or white variant.
  const int capSkin = s == SKIN_STARS ? SKIN_STARS : SKIN_WHITE;
  LoadSkinned(&capLeft, capSkin, "T_0");
  LoadSkinned(&capRight, capSkin, "T_1");
  LoadSkinned(&activeLine, capSkin, "ACT_LINE");
  LoadSkinned(&newRect, capSkin, "T_NEW_RECT");
  LoadSkinImage(&badgeOne, "CNT_00");
  LoadSkinImage(&badgeTwo, "CNT_01");
  for (int t = 0; t < kPanelToggleCount; ++t)
    for (int i = 0; i < 2; ++i)
      LoadSkinned(&toggleImages[t][i], s, std::string(kToggleStems[t]) + std::to_string(i));
  for (int k = 0; k < kToolBarItemCount; ++k) {
    std::string stem = kItems[k].stem;
    // With the intelligence mode option on, the add-case item loads the T_ADD_INFO images instead.
    if (k == kItemAddCase && IsOptionOn(OptionSwitch::INTELLIGENCE_MODE)) stem = "T_ADD_INFO";
    // The zoom bar's two slots hold the track and the thumb, not idle and hover looks.
    if (k == kItemZoomBar) {
      LoadSkinned(&itemImages[k][0], s, "T_ZOOM_BAR");
      LoadSkinned(&itemImages[k][1], s, "T_ZOOM_MOVE");
      continue;
    }
    LoadSkinned(&itemImages[k][0], s, stem + "_0");
    LoadSkinned(&itemImages[k][1], s, stem + "_1");
    if (IsNodeItem(k)) {
      LoadSkinned(&itemImages[k][2], s, stem + "_2");
      // Hint images always load from the white skin, whatever the current skin.
      LoadSkinned(&hintImages[k], SKIN_WHITE, stem + "_REM");
    }
  }
  for (int i = 0; i < 2; ++i) {
    LoadSkinned(&zoomInImages[i], s, "T_ZOOM_IN_" + std::to_string(i));
    LoadSkinned(&zoomOutImages[i], s, "T_ZOOM_OUT_" + std::to_string(i));
    LoadSkinned(&passwordImages[i], s, "T_PASSWD_" + std::to_string(i));
  }
  for (int i = 0; i < 4; ++i) LoadSkinImage(&g_statusIcons[i], "PICK_STATUS_" + std::to_string(i));
}

// ---- drawing -------------------------------------------------------------------

void CToolBar::Draw() {
  const int s = CurrentSkinColumn();
  putimage(x0 + 20, y0, background);
  // Without a top bar, the start tab is assumed.
  const int tab = g_topBar ? g_topBar->currentTab : START_TAB;
  if (tab == MANAGE_TAB) {
    if (itemHover[0]) Keyed(passwordImages[1], itemX[0], itemY[0], kBlack);
    else Keyed(passwordImages[0], itemX[0], itemY[0], kBackground[s]);
    setcolor(kSeparator[s]);
    line(80, 72, 80, 121);
    // A second line in kSeparator2, one pixel to the right, is drawn only for skin columns below
    // 3.
    if (s < 3) {
      setcolor(kSeparator2[s]);
      line(81, 72, 81, 121);
    }
  } else {
    DrawStart();
  }
  setcolor(kTopEdge[s]);
  line(x0 + 20, y0, x0 + width - 20, y0);
  setcolor(kBottomEdge[s]);
  line(x0 + 20, y0 + kToolBarHeight, x0 + width - 20, y0 + kToolBarHeight);
  Keyed(capLeft, x0, y0, kBlack);
  Keyed(capRight, x0 + width - 20, y0, kBlack);
  // The arrows appear only in the start tab, and only when the content overflows.
  if (tab != MANAGE_TAB && MaxScroll() > 0) DrawScrollArrows();
}

// A small arrow on each cap that can scroll the content its way.
void CToolBar::DrawScrollArrows() {
  setcolor(kText[CurrentSkinColumn()]);
  const int cy = y0 + kToolBarHeight / 2;
  const int r = x0 + width;
  // Triangles of vertical strokes, the tip 6 pixels inside the window edge.
  for (int i = 0; i < 7; ++i) {
    // Each stroke grows by one pixel per step away from the tip. At i = 6, the stroke at x0 + 12
    // spans cy - 6 to cy + 7.
    if (scrollX > 0) line(x0 + 6 + i, cy - i, x0 + 6 + i, cy + i + 1);
    if (scrollX < MaxScroll()) line(r - 7 - i, cy - i, r - 7 - i, cy + i + 1);
  }
}

void CToolBar::DrawBadge(int n, int x, int y) {
  const int s = CurrentSkinColumn();
  // badgeOne is used for counts under 10 and badgeTwo from 10 up.
  Keyed(n < 10 ? badgeOne : badgeTwo, x, y, kBlack);
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  setfont(-13, 0, "Consolas");
  setcolor(kBadgeText);
  outtextxy(x + 6, y + 1, text);
  // Restores the font and text colour that DrawStart set for the item captions that follow in its
  // loop.
  setfont(-13, 0, "微软雅黑");
  setcolor(kText[s]);
}

// Returns the limit minus the current count, clamped at 0, so an overfull board gives 0 rather
// than a negative badge. Items other than the four creation items give 0.
int ToolBarRemainingCount(int k) {
  int n = 0;
  switch (k) {
    case kItemAddBoard:
      n = g_maxBoardsPerFrame - static_cast<int>(g_frameTable[0].header.boardCount);
      break;
    case kItemAddCase:
      n = g_maxCasesPerBoard - g_caseViewCount;
      break;
    case kItemAddProblem:
      n = g_maxProblems - static_cast<int>(g_problemTable.root.count);
      break;
    case kItemAddSentry:
      n = g_maxSentries - static_cast<int>(g_sentryTable.root.count);
      break;
    default:
      break;
  }
  return std::max(0, n);
}

std::string ZoomPercentText(float zoom) {
  char percent[16];
  // The percentage is the inverse of g_boardZoom: zoom 0.5 reads 200% and zoom 2.0 reads 50%.
  std::snprintf(percent, sizeof percent, "%.0f%%", 100.0 / zoom);
  return percent;
}

void CToolBar::DrawStart() {
  const int s = CurrentSkinColumn();
  const int32_t dx = -scrollX;
  putimage(530 + dx, 67, newRect);
  for (int t = 0; t < kPanelToggleCount; ++t) {
    const int state = g_leftBar ? g_leftBar->iconStates[t] : 0;
    Keyed(toggleImages[t][state != 0 ? 1 : 0], toggles[t].x, toggles[t].y, kBackground[s]);
    if (state == 2) putimage(toggles[t].x + 14, toggles[t].y + 48, activeLine);
  }
  setfont(-13, 0, "微软雅黑");
  setcolor(kText[s]);
  setbkmode(TRANSPARENT);
  const bool counts = IsOptionOn(OptionSwitch::REMAINING_COUNTS);
  for (int k = 0; k < kToolBarItemCount; ++k) {
    // The zoom bar's track and thumb are drawn after the loop at their own places.
    if (k == kItemZoomBar) continue;
    if (itemHover[k]) {
      Keyed(itemImages[k][1], itemX[k], itemY[k], kBlack);
      const bool creation = k == kItemAddBoard || k == kItemAddCase || k == kItemAddProblem ||
                            k == kItemAddSentry;
      if (creation && counts) DrawBadge(ToolBarRemainingCount(k), itemX[k] + 40, itemY[k] - 5);
      if (IsNodeItem(k)) putimage(itemX[k], 132, hintImages[k]);
    } else {
      Keyed(itemImages[k][0], itemX[k], itemY[k], kBackground[s]);
    }
    // Node information is drawn for every item after its image, so it overlays the idle or hover
    // look.
    DrawNodeInformation(k);
  }
  Keyed(zoomOutImages[zoomOutHover ? 1 : 0], zoomOut.x, zoomOut.y, kBackground[s]);
  Keyed(zoomInImages[zoomInHover ? 1 : 0], zoomIn.x, zoomIn.y, kBackground[s]);
  outtextxy(847 + dx, 102, ZoomPercentText(g_boardZoom));
  putimage(744 + dx, 107, itemImages[kItemZoomBar][0]);
  // The thumb is recomputed from the current zoom on every draw, so a zoom change shows without a
  // new layout.
  thumb = {ZoomThumbX(g_boardZoom) + dx, 107};
  putimage(thumb.x, thumb.y, itemImages[kItemZoomBar][1]);
  for (int i : kDrawnSeparators) {
    setcolor(kSeparator[s]);
    line(separators[i].x, 72, separators[i].x, 121);
    if (s < 3) {
      setcolor(kSeparator2[s]);
      line(separators[i].x + 1, 72, separators[i].x + 1, 121);
    }
  }
}

void CToolBar::DrawNodeInformation(int k) {
  const CaseRecord* record = SelectedNodeRecord();
  // With no selected node, each node item gets its third image and no text is written.
  if (!record) {
    if (IsNodeItem(k)) putimage(itemX[k], itemY[k], itemImages[k][2]);
    return;
  }
  const int x = itemX[k], y = itemY[k];
  // The four attribute items read "<property>：<value>".
  const char* property = nullptr;
  const char* value = "";
  switch (k) {
    case kItemPin:
      if (record->pinned) Keyed(itemImages[k][1], x, y, kBlack);
      break;
    case kItemShow:
      // Only the low two bits of form are compared as the card's form.
      if ((record->form & 3) == FORM_NOTE) Keyed(itemImages[k][1], x, y, kBlack);
      break;
    case kItemStatus:
      // The status byte may come from a peer: only the four known ones
      // have an icon.
      if (record->status <= 3) {
        Keyed(g_statusIcons[record->status], x + 9, y + 6, kBlack);
      }
      outtextxy(x + 30, y + 2, CaseStatusCaption(record->status));
      break;
    case kItemMark:
    case kItemUnmark:
      // The mark items get their third image for any selected card that is not a map.
      if ((record->form & 3) != FORM_MAP) putimage(x, y, itemImages[k][2]);
      break;
    case kItemAttr: property = "类型"; value = NodeTypeCaption(record->nodeType); break;
    case kItemEss: property = "重要性"; value = ImportanceCaption(record->importance); break;
    case kItemTarget: property = "难度"; value = ToolBarDifficultyCaption(record->difficulty); break;
    case kItemCog: property = "认知度"; value = CognitionCaption(record->cognition); break;
    case kItemLink:
      // The link badge shows the links left on the selected case, and only while hovered with
      // remaining counts on.
      if (itemHover[k] && IsOptionOn(OptionSwitch::REMAINING_COUNTS)) {
        const int n = std::max(0, g_maxLinksPerCase - static_cast<int>(record->linkCount));
        DrawBadge(n, x + 14, y - 13);
      }
      break;
    default:
      break;
  }
  if (property) {
    char text[64];
    std::snprintf(text, sizeof text, "%s：%s", property, value);
    outtextxy(x + 11, y + 2, text);
  }
}

// ---- the program's one tool bar -------------------------------------------------

void LayoutToolBarForTab(int tab) {
  if (!g_toolBar) return;
  // Any other tab keeps whatever layout the bar already had.
  if (tab == MANAGE_TAB) g_toolBar->LayoutManage();
  else if (tab == START_TAB) g_toolBar->LayoutStart();
}

void LayoutToolBarForCurrentTab() {
  LayoutToolBarForTab(g_topBar ? g_topBar->currentTab : START_TAB);
}

void RedrawToolbarBackground() {
  if (g_toolBar) g_toolBar->BuildBackground();
}

void DrawToolBar() {
  if (!g_toolBar) return;
  // The left bar's icons are brought in step with the open panels before each draw, so a panel
  // closed from elsewhere loses its shown look.
  if (g_leftBar) g_leftBar->FollowShownFlags();
  g_toolBar->Draw();
}

bool ToolBarContains(int x, int y) {
  if (!g_toolBar) return false;
  const CToolBar& t = *g_toolBar;
  // The test is strict on all four sides, so a point on the bar's border counts as outside.
  return t.x0 < x && x < t.x1 && t.y0 < y && y < t.y1;
}
