// Drawing of the board manager: background, tabs, the board list with its
// status bars, the case and preview lists, the scroll thumb, the navigator.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/board_load_progress.h"
#include "board/board_manager.h"
#include "board/case_view.h"
#include "board/case_view_tables.h"
#include "board/navigator.h"
#include "board/panel_skin_image.h"
#include "board/right_bar.h"
#include "board/shown_board.h"
#include "board/skin_table.h"
#include "board/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/product_config.h"

namespace {

// One colour for each drawn part of the panel. PanelColoursOf picks the bright set for skin 3 and
// the dark set for every other skin.
struct PanelColours {
  uint32_t panel, header, list, track, thumb, active, highlight, tabPlain, tabShown, caption;
};
constexpr PanelColours kDarkPanel{0xFF1C2125, 0xFF15191C, 0xFF1C2125, 0xFF252B30, 0xFF48545C, 0xFF5B86A8,
                                  0xFF2B3A46, 0xFF15191C, 0xFF1C2125, 0xFFD7D7CA};
constexpr PanelColours kBrightPanel{0xFFF0F1F2, 0xFFE2E4E6, 0xFFF0F1F2, 0xFFDCDEE0, 0xFFB4B8BC, 0xFF1E84D2,
                                    0xFFD5E6F3, 0xFFE2E4E6, 0xFFF0F1F2, 0xFF010101};
// Text colour by skin. Callers clamp the skin to 0..3 before indexing, so an out-of-range skin
// still reads a valid entry.
constexpr uint32_t kListText[4] = {0xFFD7D7CA, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF010101};

const char* const kCaptions[3] = {"白板", "便签", "白板预览"};

// Images cached for the last loaded set. skin starts at -1, so the first LoadImagesFor call always
// loads.
struct BoardManagerImages {
  int skin = -1;
  std::unique_ptr<IMAGE> bar[2], preview[2];
};
BoardManagerImages g_images;

// Skin 3 maps to set 3 and every other skin to set 2, so switching between two non-3 skins reloads
// nothing. The early return keeps each frame from reloading the four images.
void LoadImagesFor(int skin) {
  const int set = skin == 3 ? 3 : 2;
  if (g_images.skin == set) return;
  g_images.skin = set;
  g_images.bar[0] = LoadPanelSkinImage("LEFT_BAR_0", set);
  g_images.bar[1] = LoadPanelSkinImage("LEFT_BAR_1", set);
  g_images.preview[0] = LoadPanelSkinImage("LEFT_PREVIEW_0", set);
  g_images.preview[1] = LoadPanelSkinImage("LEFT_PREVIEW_1", set);
}

void Fill(PIMAGE t, int x0, int y0, int x1, int y1, uint32_t colour) {
  setfillcolor(colour, t);
  bar(x0, y0, x1, y1, t);
}

// The field is a fixed-size char array that may lack a terminating zero. The view stops at the
// first zero byte, or at size when there is none: "ab\0…" gives length 2, and a full 32-byte field
// with no zero gives 32.
std::string_view Title(const char* field, size_t size) {
  const void* end = std::memchr(field, 0, size);
  return {field, end ? static_cast<size_t>(static_cast<const char*>(end) - field) : size};
}

}  // namespace

static const PanelColours& PanelColoursOf(int skin) { return skin == 3 ? kBrightPanel : kDarkPanel; }

// The track is filled even when the list does not scroll, and a negative track length is clamped
// to 0. The thumb is drawn only when Scrolls() holds.
void DrawListThumb(PIMAGE t, const ListScroll& s, bool active, int skin) {
  const PanelColours& c = PanelColoursOf(skin);
  Fill(t, s.x, s.y, s.x + 10, s.y + std::max(s.track, 0), c.track);
  if (!s.Scrolls()) return;
  Fill(t, s.x, s.y + s.thumbPos, s.x + 10, s.y + s.thumbPos + s.thumbLength, active ? c.active : c.thumb);
}

// Layers are painted back to front: background and header, then tabs, then list rows, and the
// thumb and navigator last so they sit on top. A null target or non-positive height draws nothing.
void CBoardManager::Draw(PIMAGE t) {
  if (!t || height <= 0) return;
  const int skin = CurrentSkin();
  const PanelColours& c = PanelColoursOf(skin);
  LoadImagesFor(skin);
  Fill(t, x, y, x + width, y + height, c.panel);
  Fill(t, x, y, x + width, y + 58, c.header);
  setbkmode(TRANSPARENT, t);
  setfont(13, 0, "微软雅黑", t);
  for (int i = 0; i < 3; ++i) {
    const int cy = y + 18;
    Fill(t, captionX[i], cy, captionX[i] + captionW[i], cy + captionH[i], tabState[i] ? c.tabShown : c.tabPlain);
    setcolor(kListText[std::clamp(skin, 0, 3)], t);
    outtextxy(captionX[i] + 10, cy + 3, kCaptions[i], t);
    // Only the selected tab gets the 2 px underline in the active colour.
    if (i == tab) Fill(t, captionX[i] + 10, cy + 24, captionX[i] + captionW[i] - 10, cy + 26, c.active);
  }
  const int32_t top = listTop();
  const int32_t listH = std::max(listHeight(), 0);
  const ListScroll& s = scroll[tab];
  if (tab == TAB_BOARDS) {
    const int32_t boards = FrameZeroBoardCount();
    const int32_t current = g_boardOfFrame[0];
    // Rows run from firstRow (clamped to 0) until the board count or visibleRows is reached. k
    // counts drawn rows, each 64 px tall: with firstRow 3, row 5 has k = 2 and starts at top +
    // 128.
    for (int32_t row = std::max(s.firstRow, 0), k = 0; row < boards && k < s.visibleRows; ++row, ++k) {
      const int32_t rowTop = top + 64 * k;
      const BoardRecord* board = GetBoardRecord(0, row);
      const bool deleted = g_frameTable[0].header.boardKeys[row].kind == kKindDeletedBoard;
      uint32_t text = kListText[std::clamp(skin, 0, 3)];
      // The current row's bar is opaque, while a hovered row's bar uses alpha 224. Both switch the
      // text to the high-contrast colour.
      if (row == current || row == hoverRow) {
        putimage_alphatransparent(t, g_images.bar[1].get(), x + 1 + 11, rowTop, 0xFF000000, row == current ? 255 : 224);
        text = skin == 3 ? 0xFF000000 : 0xFFFCFCFC;
      }
      // A deleted or missing board shows only the placeholder line and skips the name, status bar
      // and preview button.
      if (deleted || !board) {
        setcolor(row == hoverRow ? text : 0xFF585855, t);
        outtextxy(x + 1 + 15, rowTop + 7, "***「可在此新建」***", t);
        continue;
      }
      char label[64];
      const std::string name(Title(board->name, sizeof board->name));
      const int32_t cases = FrameZeroCaseCount(row);
      // The case count is appended only when nonzero, and snprintf truncates the label to 63
      // characters.
      if (cases) std::snprintf(label, sizeof label, "%s (%d)", name.c_str(), cases);
      else std::snprintf(label, sizeof label, "%s", name.c_str());
      setcolor(text, t);
      outtextxy(x + 1 + 15, rowTop + 7, label, t);
      putimage_alphablend(t, statusBars[row].get(), x + 1 + 11, rowTop + 37,
                          row == current ? 255 : (row == hoverRow ? 239 : 223));
      if (row == hoverRow) {
        putimage(t, x + 1 + 98, rowTop + 6, g_images.preview[previewButtonHover ? 1 : 0].get());
      }
    }
  } else if (g_boardLoadProgress.load() >= 100) {
    // The cases tab lists the current board's cases, and the preview tab lists previewBoard's.
    const int32_t board = tab == TAB_CASES ? g_boardOfFrame[0] : previewBoard;
    const int32_t count = FrameZeroCaseCount(board);
    setfont(12, 0, "微软雅黑", t);
    for (int32_t row = std::max(s.firstRow, 0), k = 0; row < count && k < s.visibleRows; ++row, ++k) {
      const CaseRecord* r = g_caseGrid.Record(0, board, row);
      // A missing record still advances k, so it leaves an empty 30 px slot.
      if (!r) continue;
      const int32_t rowTop = top + 30 * k;
      if (row == hoverRow) {
        Fill(t, x + 1, rowTop, x + 207, rowTop + 30, c.highlight);
      } else if (tab == TAB_CASES && row < g_caseViewCount && g_caseViews[row]) {
        const CCaseView* view = g_caseViews[row];
        if (view->inWindow == 1) Fill(t, x + 1, rowTop, x + 207, rowTop + 30, c.highlight);
        if (view->watched == 1)
          putimage_alphablend(t, g_images.bar[0].get(), x + 1, rowTop, static_cast<int>(pulseAlpha));
      }
      const int32_t tx = x + 1 + 20, ry = rowTop + 8;
      PutKeyed(t, StatusIconImage(r->status), tx - 2, ry + 1);
      if (r->nodeType == NODE_PERSON) PutKeyed(t, CardIconImage(CardIcon::kPerson), tx - 15, ry - 1);
      else if (r->nodeType == NODE_TASK) PutKeyed(t, CardIconImage(CardIcon::kTask), tx - 14, ry);
      setcolor(row == hoverRow ? (skin == 3 ? 0xFF010101 : 0xFFFCFCFC) : kListText[std::clamp(skin, 0, 3)], t);
      outtextxy(tx + 17, ry - 1, Title(r->title, sizeof r->title), t);
    }
    if (tab == TAB_CASES) {
      // pulseAlpha steps once per Draw call, so the pulse speed follows the frame rate. It bounces
      // between 32 and 255: rising from 238 by 2.6 gives 240.6, which passes 239, so it snaps to
      // 255 and starts falling.
      const float stepSize = IsOptionOn(OptionSwitch::HIGH_PERFORMANCE) ? 1.3f : 2.6f;
      if (!pulseFalling) {
        pulseAlpha += stepSize;
        if (pulseAlpha > 239) pulseAlpha = 255, pulseFalling = 1;
      } else {
        pulseAlpha -= stepSize;
        if (pulseAlpha < 32) pulseAlpha = 32, pulseFalling = 0;
      }
    }
  }
  (void)listH;
  // The thumb takes the active colour while it is hovered or being dragged.
  DrawListThumb(t, s, thumbHover || thumbDragging, skin);
  if (g_navigator) g_navigator->Draw(t);
}
