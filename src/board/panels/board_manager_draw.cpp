// Drawing of the board manager: background, tabs, the board list with its
// status bars, the case and preview lists, the scroll thumb, the navigator.
// Each list is drawn into the list image, which is then laid over the panel.
#include <algorithm>
#include <cstdio>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_skin_image.h"
#include "board/panels/right_bar.h"
#include "board/state/board_load_progress.h"
#include "board/state/shown_board.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "platform/window.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/product_config.h"

namespace {

// The three tab captions in tab order (boards, cases, preview); BuildTabImages renders caption i
// at captionW[i] by captionH[i].
const char* const kCaptions[3] = {"白板", "便签", "白板预览"};

// In DrawBoardList a hovered row's label may use at most 98 - 6 - 15 = 77 pixels, from x 15 up to
// a gap before the preview button at x 98.
constexpr int kRowButtonGap = 6;  // pixels between a row's text and its buttons

// Skins 0 to 3.
constexpr color_t kListText[4] = {0xFFD7D7CA, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF010101};

// One cache of the manager's images, keyed on skin and panel size: LoadImages rebuilds it when
// either changes, and skin -1 means nothing is built yet. ClearListImage in Draw makes and clears
// `list`, and the two list painters draw into it.
struct BoardManagerImages {
  int skin = -1, width = 0, height = 0;
  std::unique_ptr<IMAGE> background, list;
  // Each is 206 by 30 pixels, one case row high, in the skin's highlight colour for that use.
  std::unique_ptr<IMAGE> highlight[3];  // case list hover, preview hover, sentry window
  TabCaptionImages tabs[3];
  // The caption sizes the tab images were built at; Draw compares them with captionW and captionH
  // and rebuilds the tabs when a caption is resized.
  int tabWidth[3] = {}, tabHeight[3] = {};
  // bar[1] lies behind the current or hovered board row; preview[0] and preview[1] are the row's
  // preview button, normal and hovered.
  std::unique_ptr<IMAGE> bar[2], preview[2];
  TabLines lines;
  RowButtons buttons;
};
BoardManagerImages g_images;

// Multiplies in size_t so a large width times height cannot overflow int; a 206 by 30 highlight
// fills 6180 pixels.
std::unique_ptr<IMAGE> Filled(int w, int h, color_t colour) {
  auto img = std::make_unique<IMAGE>(w, h);
  std::fill_n(img->pixels(), static_cast<size_t>(w) * h, colour);
  return img;
}

// Leaves t's fill colour set to `colour` after drawing.
void Fill(PIMAGE t, int x0, int y0, int x1, int y1, uint32_t colour) {
  setfillcolor(colour, t);
  bar(x0, y0, x1, y1, t);
}


}  // namespace

// Draws a 10-pixel-wide track of height s.track, framed in the field border colour, then the thumb
// in its active or idle colour. The thumb's four corner pixels are painted back in the track
// colour to round it off. For example, thumbPos 20 and thumbLength 40 give a thumb from s.y + 20
// to s.y + 60.
void DrawListThumb(PIMAGE t, const ListScroll& s, bool active, int skin) {
  const PanelSkinColours& c = PanelSkinOf(skin);
  // A negative track height is drawn as a zero-height track.
  const int32_t track = std::max(s.track, 0);
  Fill(t, s.x, s.y, s.x + 10, s.y + track, c.track);
  setcolor(c.fieldBorder, t);
  rectangle(s.x, s.y, s.x + 10, s.y + track, t);
  // A list that does not scroll, or a thumb of zero length, shows only the track.
  if (!s.Scrolls() || s.thumbLength <= 0) return;
  const int32_t x0 = s.x, y0 = s.y + s.thumbPos, x1 = s.x + 10, y1 = y0 + s.thumbLength;
  Fill(t, x0, y0, x1, y1, active ? c.thumbActive : c.thumb);
  for (int32_t px : {x0, x1 - 1})
    for (int32_t py : {y0, y1 - 1}) putpixel(px, py, c.track, t);
}

// Returns at once while skin and size are unchanged. The four bar and preview images depend only
// on the skin's image set, so they are reloaded only when that set changes. The tab lines, row
// buttons, background, highlights and tab captions follow the exact skin or the size, so they are
// rebuilt on every change.
void CBoardManager::LoadImages() {
  const int skin = CurrentSkin();
  BoardManagerImages& m = g_images;
  if (m.skin == skin && m.width == width && m.height == height) return;
  const int set = PanelImageSet(skin);
  // A first load (m.skin still -1) always counts as a set change.
  const bool setChanged = m.skin < 0 || PanelImageSet(m.skin) != set;
  m.skin = skin;
  m.width = width;
  m.height = height;
  const PanelSkinColours& c = PanelSkinOf(skin);
  if (setChanged) {
    m.bar[0] = LoadPanelSkinImage("LEFT_BAR_0", set);
    m.bar[1] = LoadPanelSkinImage("LEFT_BAR_1", set);
    m.preview[0] = LoadPanelSkinImage("LEFT_PREVIEW_0", set);
    m.preview[1] = LoadPanelSkinImage("LEFT_PREVIEW_1", set);
  }
  LoadTabLines(&m.lines, skin);
  LoadRowButtons(&m.buttons, skin);
  // Both halves are used only to build the background and are released at the end of this call.
  auto top = LoadPanelSkinImage("LEFT_BOARD_0", set), bottom = LoadPanelSkinImage("LEFT_BOARD_1", set);
  BuildPanelBackground(&m.background, width, height, skin, top.get(), bottom.get(), width - 8);
  for (int i = 0; i < 3; ++i) m.highlight[i] = Filled(206, 30, c.highlight[i]);
  BuildTabImages();
}

void CBoardManager::BuildTabImages() {
  const int skin = CurrentSkin();
  for (int i = 0; i < 3; ++i) {
    BuildTabCaption(&g_images.tabs[i], kCaptions[i], captionW[i], captionH[i], skin);
    g_images.tabWidth[i] = captionW[i];
    g_images.tabHeight[i] = captionH[i];
  }
}

// Board rows are 64 pixels apart in the list image. They run from firstRow (a negative value
// counts as 0) for at most visibleRows rows or up to the board count. The current row gets the bar
// opaque and the hovered row gets it at alpha 224; both switch to the strong text colour. A
// deleted or missing board shows a placeholder in grey, or in the row's text colour when hovered.
// A live row shows its name, its case count when nonzero, and its status bar 37 pixels down. The
// hovered live row also gets its preview and assistant buttons.
void CBoardManager::DrawBoardList() {
  // The list image is made by the panel's first drawing: a manager never
  // shown yet (a case jump ending with it closed) has nothing to draw into,
  // and its first drawing draws the list whole.
  if (!g_images.list) return;
  const int skin = CurrentSkin();
  IMAGE& list = *g_images.list;
  setfont(13, 0, "微软雅黑", &list);
  setbkmode(TRANSPARENT, &list);
  const ListScroll& s = scroll[TAB_BOARDS];
  const int32_t boards = FrameZeroBoardCount();
  const int32_t current = g_boardOfFrame[0];
  // Skin 3 is the light skin, so its emphasised text is black; every other skin uses near-white.
  const color_t strong = skin == 3 ? 0xFF000000 : 0xFFFCFCFC;
  // k counts drawn rows, so the row's top is 64 * k: with firstRow 3, row 5 is drawn at y 128.
  for (int32_t row = std::max(s.firstRow, 0), k = 0; row < boards && k < s.visibleRows; ++row, ++k) {
    const int32_t top = 64 * k;
    const BoardRecord* board = GetBoardRecord(0, row);
    const bool deleted = g_frameTable[0].header.boardKeys[row].kind == kKindDeletedBoard;
    // An out-of-range skin is clamped so that it still picks one of the four entries.
    color_t text = kListText[std::clamp(skin, 0, 3)];
    if (row == current || row == hoverRow) {
      putimage_alphatransparent(&list, g_images.bar[1].get(), 11, top, 0xFF000000, row == current ? 255 : 224);
      text = strong;
    }
    if (deleted || !board) {
      setcolor(row == hoverRow ? text : 0xFF585855, &list);
      outtextxy(15, top + 7, "***「可在此新建」***", &list);
      continue;
    }
    char label[64];
    const std::string name(FieldText(board->name, sizeof board->name));
    const int32_t cases = FrameZeroCaseCount(row);
    // snprintf cuts the label to 63 bytes, so a long name loses its count first.
    if (cases) std::snprintf(label, sizeof label, "%s (%d)", name.c_str(), cases);
    else std::snprintf(label, sizeof label, "%s", name.c_str());
    setcolor(text, &list);
    // The hovered row's buttons stand at x 98: the text ends a gap before.
    const bool buttons = row == hoverRow && !deleted;
    outtextxy(15, top + 7, buttons ? FitTextToWidth(label, 98 - kRowButtonGap - 15, &list) : label, &list);
    // The status bar is opaque on the current row, alpha 239 on the hovered row and 223 elsewhere;
    // statusBars is indexed by board row.
    putimage_alphablend(&list, statusBars[row].get(), 11, top + 37,
                        row == current ? 255 : (row == hoverRow ? 239 : 223));
    if (buttons) {
      putimage_alphatransparent(&list, g_images.preview[previewButtonHover ? 1 : 0].get(), 98, top + 6, 0xFF000000,
                                255);
      putimage(&list, 140, top + 6, g_images.buttons.assistant[assistantButtonHover ? 1 : 0].get());
    }
  }
}

// Draws nothing until the board load reaches 100. The board shown is frame 0's current board on
// the cases tab and previewBoard on the preview tab. Rows are 30 pixels apart; a missing record
// leaves its slot blank, because `continue` still advances k. Icons and titles are placed from tx
// 20 and ry = top + 8: the status icon at (18, top + 9), a person icon at (5, top + 7), a task
// icon at (6, top + 8) and the title at (37, top + 7).
void CBoardManager::DrawCaseList() {
  if (g_boardLoadProgress.load() < 100 || !g_images.list) return;
  const int skin = CurrentSkin();
  IMAGE& list = *g_images.list;
  setfont(12, 0, "微软雅黑", &list);
  setbkmode(TRANSPARENT, &list);
  const ListScroll& s = scroll[tab];
  const int32_t board = tab == TAB_CASES ? g_boardOfFrame[0] : previewBoard;
  const int32_t count = FrameZeroCaseCount(board);
  for (int32_t row = std::max(s.firstRow, 0), k = 0; row < count && k < s.visibleRows; ++row, ++k) {
    const CaseRecord* r = g_caseGrid.Record(0, board, row);
    if (!r) continue;
    const int32_t top = 30 * k;
    if (row == hoverRow) {
      putimage(&list, 0, top, g_images.highlight[tab == TAB_CASES ? 0 : 1].get());
    } else if (tab == TAB_CASES && row < g_caseViewCount && g_caseViews[row]) {
      const CCaseView* view = g_caseViews[row];
      // A card whose view has inWindow == 1 is marked faintly, at alpha 111.
      if (view->inWindow == 1) putimage_alphablend(&list, g_images.highlight[2].get(), 0, top, 111);
      if (RowPulses(row)) {
        // The pulse blend draws over the inWindow mark, at the alpha that StepRowPulse moves each
        // frame.
        putimage_alphablend(&list, g_images.highlight[2].get(), 0, top, static_cast<int>(pulseAlpha));
        RequestRedraw();  // the row pulses frame by frame
      }
    }
    const int32_t tx = 20, ry = top + 8;
    PutKeyed(&list, StatusIconImage(r->status), tx - 2, ry + 1);
    if (r->nodeType == NODE_PERSON) PutKeyed(&list, CardIconImage(CardIcon::kPerson), tx - 15, ry - 1);
    else if (r->nodeType == NODE_TASK) PutKeyed(&list, CardIconImage(CardIcon::kTask), tx - 14, ry);
    // The hovered row uses near-black text on skin 3 and near-white on the others; other rows use
    // the skin's list colour.
    setcolor(row == hoverRow ? (skin == 3 ? 0xFF010101 : 0xFFFCFCFC) : kListText[std::clamp(skin, 0, 3)], &list);
    outtextxy(tx + 17, ry - 1, FieldText(r->title, sizeof r->title), &list);
  }
}

// Uses the same test as DrawCaseList's pulse branch, so ListedRowPulses and the drawing agree on
// which rows animate. A hovered row never pulses, and the preview tab never does.
bool CBoardManager::RowPulses(int32_t row) const {
  return tab == TAB_CASES && row != hoverRow && row < g_caseViewCount && g_caseViews[row] &&
         g_caseViews[row]->watched == 1;
}

// Walks the same visible rows as DrawCaseList without drawing them. Draw uses it to keep asking
// for frames while the panel lies outside the part of the frame being composed.
bool CBoardManager::ListedRowPulses() const {
  if (tab == TAB_BOARDS || g_boardLoadProgress.load() < 100) return false;
  const ListScroll& s = scroll[tab];
  const int32_t board = tab == TAB_CASES ? g_boardOfFrame[0] : previewBoard;
  const int32_t count = FrameZeroCaseCount(board);
  for (int32_t row = std::max(s.firstRow, 0), k = 0; row < count && k < s.visibleRows; ++row, ++k)
    if (g_caseGrid.Record(0, board, row) && RowPulses(row)) return true;
  return false;
}

// Moves pulseAlpha back and forth between 32 and 255, once per Draw, by 2.6 a frame, or 1.3 with
// HIGH_PERFORMANCE on. Rising from 32 it passes 239 after 80 steps (240.0) and jumps to 255. It
// then falls for 86 steps to 31.4, which is clamped to 32.
void CBoardManager::StepRowPulse() {
  if (tab != TAB_CASES || g_boardLoadProgress.load() < 100) return;
  const float stepSize = IsOptionOn(OptionSwitch::HIGH_PERFORMANCE) ? 1.3f : 2.6f;
  if (!pulseFalling) {
    pulseAlpha += stepSize;
    if (pulseAlpha > 239) pulseAlpha = 255, pulseFalling = 1;
  } else {
    pulseAlpha -= stepSize;
    if (pulseAlpha < 32) pulseAlpha = 32, pulseFalling = 0;
  }
}

// The order of drawing is: background, tab captions and their lines, the active tab's list
// (cleared, filled, then laid over the panel), the thumb, and the navigator last so that it lies
// on top. The pulse is stepped on every call, drawn or not, so its speed stays per frame.
void CBoardManager::Draw(PIMAGE t) {
  if (!t || height <= 0) return;
  const int skin = CurrentSkin();
  const PanelSkinColours& c = PanelSkinOf(skin);
  LoadImages();
  // Outside the part of the frame composed again nothing is drawn, but
  // what pulses moves on and asks for its frames as it would have.
  int32_t right = x + width, bottom = y + height;
  // Tab captions start 18 pixels below the panel and may reach past its right or bottom edge, so
  // the bounds tested for skipping include them.
  for (int i = 0; i < 3; ++i) {
    right = std::max(right, captionX[i] + captionW[i]);
    bottom = std::max(bottom, y + 18 + captionH[i]);
  }
  if (OutsideDrawingLimit(t, x, y, right, bottom)) {
    if (ListedRowPulses()) RequestRedraw();
    StepRowPulse();
    // The navigator does its own limit test, so it is still asked to draw.
    if (g_navigator) g_navigator->Draw(t);
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (g_images.tabWidth[i] != captionW[i] || g_images.tabHeight[i] != captionH[i]) BuildTabImages();
  putimage_alphatransparent(t, g_images.background.get(), x, y, 0xFF000000, 255);
  for (int i = 0; i < 3; ++i) {
    const int cy = y + 18;
    putimage(t, captionX[i], cy, g_images.tabs[i].image[tabState[i] ? 1 : 0].get());
    DrawTabLines(t, g_images.lines, captionX[i], cy, captionW[i], tabState[i] == 1, i == tab);
  }
  // The list image is 2 pixels narrower than the panel because it is laid at x + 1, and it is at
  // least 1 pixel high so it never has zero size.
  ClearListImage(&g_images.list, width - 2, std::max(listHeight(), 1), c.panel);
  if (tab == TAB_BOARDS) {
    DrawBoardList();
  } else {
    DrawCaseList();
  }
  PutListImage(t, g_images.list.get(), x + 1, listTop(), c.panel, 247);
  // The thumb shows as active while hovered or being dragged.
  DrawListThumb(t, scroll[tab], thumbHover || thumbDragging, skin);
  StepRowPulse();
  if (g_navigator) g_navigator->Draw(t);
}
