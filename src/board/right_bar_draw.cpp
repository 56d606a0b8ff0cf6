// Drawing of the right bar: problems with the elements of the selected one,
// sentries with their windows and the watch list of the active one.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/board_load_progress.h"
#include "board/case_view.h"
#include "board/case_view_tables.h"
#include "board/panel_skin_image.h"
#include "board/panel_stack.h"
#include "board/right_bar.h"
#include "board/right_bar_links.h"
#include "board/skin_table.h"
#include "board/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "storage/case_grid.h"

namespace {

// One skin's colours: panel fill, header strip, the band under the sentry list, a tab's fill when
// plain or shown, and the active mark (tab underline, floating box).
struct BarColours {
  uint32_t panel, header, band, tabPlain, tabShown, active;
};
// Skin 3 takes kBrightBar; every other skin takes the dark one.
constexpr BarColours kDarkBar{0xFF1C2125, 0xFF15191C, 0xFF15191C, 0xFF15191C, 0xFF1C2125, 0xFF5B86A8};
constexpr BarColours kBrightBar{0xFFF0F1F2, 0xFFE2E4E6, 0xFFE2E4E6, 0xFFE2E4E6, 0xFFF0F1F2, 0xFF1E84D2};
// List text colour per skin, indexed by the skin clamped to 0..3.
constexpr uint32_t kListText[4] = {0xFFD7D7CA, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF010101};
// Tab captions, indexed by tab: problems first, then sentries.
const char* const kCaptions[2] = {"问题", "岗哨"};

// The images of one set; a set of -1 means none loaded yet, so the first call always loads.
struct RightBarImages {
  int set = -1;
  std::unique_ptr<IMAGE> bar, point, sentryPoint, select, line2;
};
RightBarImages g_images;

void LoadImagesFor(int skin) {
  // Skin 3 uses set 3 and every other skin set 2; images load again only when the set changes, so
  // moving between skins 0, 1 and 2 keeps them.
  const int set = skin == 3 ? 3 : 2;
  if (g_images.set == set) return;
  g_images.set = set;
  g_images.bar = LoadPanelSkinImage("RIGHT_BAR_1", set);
  g_images.point = LoadPanelSkinImage("RIGHT_POINT", set);
  g_images.sentryPoint = LoadPanelSkinImage("RIGHT_SENTRY_POINT", set);
  // Only the STARS set has its own row highlight and divider.
  g_images.select = LoadPanelSkinImage("RIGHT_SELECT", set == 2 ? 2 : 3);
  g_images.line2 = LoadPanelSkinImage("RIGHT_LINE2", set == 2 ? 2 : 3);
}

void Fill(PIMAGE t, int x0, int y0, int x1, int y1, uint32_t colour) {
  setfillcolor(colour, t);
  bar(x0, y0, x1, y1, t);
}

// A fixed-size name field read up to its first NUL, or all `size` bytes when it has none, so an
// unterminated field is not read past its end.
std::string Name(const char* field, size_t size) {
  const void* end = std::memchr(field, 0, size);
  return std::string(field, end ? static_cast<size_t>(static_cast<const char*>(end) - field) : size);
}

// The name with its count in parentheses: "A" with 3 gives "A (3)", and a count of 0 gives the
// name alone. snprintf cuts text beyond 95 bytes.
std::string Counted(const std::string& name, int32_t count) {
  char text[96];
  if (count) std::snprintf(text, sizeof text, "%s (%d)", name.c_str(), count);
  else std::snprintf(text, sizeof text, "%s", name.c_str());
  return text;
}

}  // namespace

void CRightBar::Draw(PIMAGE t) {
  // Nothing without a target or with no height; otherwise the panel, header and both tabs, then
  // the list of the current tab.
  if (!t || height <= 0) return;
  const int skin = CurrentSkin();
  // The clamped skin indexes kListText: skin 5 reads entry 3, skin -1 entry 0.
  const int s3 = std::clamp(skin, 0, 3);
  const BarColours& c = skin == 3 ? kBrightBar : kDarkBar;
  // The strong text colour of selected and hovered rows.
  const uint32_t strong = skin == 3 ? 0xFF010101 : 0xFFFCFCFC;
  LoadImagesFor(skin);
  Fill(t, x, y, x + width, y + height, c.panel);
  Fill(t, x, y, x + width, y + 58, c.header);
  setbkmode(TRANSPARENT, t);
  setfont(13, 0, "微软雅黑", t);
  for (int i = 0; i < 2; ++i) {
    const int cy = y + 18;
    Fill(t, captionX[i], cy, captionX[i] + captionW[i], cy + captionH[i], tabState[i] ? c.tabShown : c.tabPlain);
    setcolor(kListText[s3], t);
    outtextxy(captionX[i] + 10, cy + 3, kCaptions[i], t);
    // Only the current tab gets the underline, 24 to 26 pixels below its caption's top.
    if (i == tab) Fill(t, captionX[i] + 10, cy + 24, captionX[i] + captionW[i] - 10, cy + 26, c.active);
  }
  const int32_t top = listTop();
  if (tab == TAB_PROBLEMS) {
    PutKeyed(t, g_images.line2.get(), captionX[0], elementPanelTop() - 20);
    const ListScroll& s = problemScroll;
    // From firstRow (a negative one counts as 0), at most visibleRows rows and never past
    // problemCount, 64 pixels apart: with firstRow 5, row 5 sits at listTop and row 6 at listTop +
    // 64. A row without a record still takes its place, left blank.
    for (int32_t row = std::max(s.firstRow, 0), k = 0; row < problemCount && k < s.visibleRows; ++row, ++k) {
      const ProblemRecord* p = GetProblemRecord(row);
      if (!p) continue;
      const int32_t rowTop = top + 64 * k;
      uint32_t text = kListText[s3];
      if (row == selectedProblem || row == hoverProblem) {
        // The selected row's bar at full alpha, a hovered one at 175; black is keyed out.
        putimage_alphatransparent(t, g_images.bar.get(), x + 12, rowTop, 0xFF000000, row == selectedProblem ? 255 : 175);
        text = strong;
      }
      setcolor(text, t);
      outtextxy(x + 16, rowTop + 7, Name(p->name, sizeof p->name), t);
      // The row's status bar is strongest when selected (255), then hovered (239), then others
      // (223).
      putimage_alphablend(t, problemBars[row].get(), x + 12, rowTop + 37,
                          row == selectedProblem ? 255 : (row == hoverProblem ? 239 : 223));
    }
    DrawListThumb(t, s, thumbHover || thumbDragging, skin);
    // The elements of the selected problem.
    const ProblemRecord* p = GetProblemRecord(selectedProblem);
    const int32_t panelTop = elementPanelTop() - 5;
    setfont(12, 0, "微软雅黑", t);
    for (int e = 0; p && e < kProblemElements; ++e) {
      const ProblemElement& el = p->elements[e];
      // Element rows start 5 pixels above elementPanelTop, 30 pixels apart.
      const int32_t rowTop = panelTop + 30 * e;
      if (e == hoverElement) PutKeyed(t, g_images.select.get(), x + 9, rowTop);
      // Skin 3 draws every element in the strong colour, hovered or not.
      setcolor(e == hoverElement || skin == 3 ? strong : kListText[s3], t);
      outtextxy(x + 16, rowTop + 7, Counted(Name(el.name, sizeof el.name), WithinRange(el.nodeCount, 0, 100)), t);
      // An element's bar is drawn only when it counts some cases.
      if (elementCounts[e].total > 0) putimage(t, x + 151, rowTop + 11, kElementBarWidth, kStatusBarHeight, elementBars[e].get(), 0, 0);
    }
    setcolor(strong, t);
    // The floating box: a 13-pixel square, filled 3 pixels in with the active colour when the
    // problem floats.
    rectangle(x + 203, elementPanelTop() + 40, x + 216, elementPanelTop() + 53, t);
    if (p && p->floating) Fill(t, x + 206, elementPanelTop() + 43, x + 213, elementPanelTop() + 50, c.active);
    // Markers beside the elements the front card links.
    if (g_boardLoadProgress.load() >= 100 && g_caseViewCount > 0 && !RelationExplorerOpen()) {
      const CCaseView* front = g_caseViews[g_caseViewOrder[0]];
      if (front && front->elementProblem == selectedProblem)
        for (int i = 0; i < WithinRange(front->elementCount, 0, kProblemElements); ++i)
          putimage_alphablend(t, g_images.point.get(), x + 200, elementPanelTop() + 30 * front->elements[i] + 8, 240);
    }
    // The problems tab draws none of the sentry parts.
    return;
  }
  const ListScroll& s = sentryScroll;
  // The same row scheme as the problem list.
  for (int32_t row = std::max(s.firstRow, 0), k = 0; row < sentryCount && k < s.visibleRows; ++row, ++k) {
    const SentryRecord* sr = GetSentryRecord(row);
    if (!sr) continue;
    const int32_t rowTop = top + 64 * k;
    uint32_t text = kListText[s3];
    if (row == activeSentry || row == hoverSentry) {
      // Unlike the problem list, active and hovered rows both take the bar at full alpha.
      putimage_alphatransparent(t, g_images.bar.get(), x + 12, rowTop, 0xFF000000, 255);
      text = skin == 3 ? 0xFF000000 : 0xFFFCFCFC;
    }
    setfont(13, 0, "微软雅黑", t);
    setcolor(text, t);
    outtextxy(x + 16, rowTop + 7, Counted(Name(sr->name, sizeof sr->name), WithinRange(sr->watchCount, 0, kSentryWatch)), t);
    int32_t before = 0, after = 0;
    SentryWindowDays(*sr, &before, &after);
    // A sentry's window bar and marker are drawn only when its days before and after don't sum to
    // 0; alpha 255 when active, 175 when hovered, 127 otherwise.
    if (before + after != 0) {
      const int alpha = row == activeSentry ? 255 : (row == hoverSentry ? 175 : 127);
      putimage_alphablend(t, sentryBars[row].get(), x + 12, rowTop + 37, alpha);
      // x + 1 + marker + 11 puts the marker sentryMarkerX pixels from the bar's left edge at x +
      // 12.
      putimage_alphatransparent(t, g_images.sentryPoint.get(), x + 1 + sentryMarkerX[row] + 11, rowTop + 35, 0xFF000000,
                                alpha);
    }
  }
  // Drawn after the rows, so this band covers any part of a row that runs past the list's bottom.
  Fill(t, x + 1, top + sentryListHeight() - 7, x + 207, top + sentryListHeight() + 29, c.band);
  DrawListThumb(t, s, thumbHover || thumbDragging, skin);
  const SentryRecord* active = GetSentryRecord(activeSentry);
  // Without an active sentry there is no window text and no watch list.
  if (!active) return;
  if (g_sentryWindow.valid) {
    char range[96];
    const int64_t a = g_sentryWindow.startDate, b = g_sentryWindow.endDate;
    // Dates are year*10000 + month*100 + day: a / 10000 gives the year, a / 100 % 100 the month
    // and a % 100 the day, printed without zero padding.
    std::snprintf(range, sizeof range, "探测区：%d.%d.%d - %d.%d.%d", static_cast<int>(a / 10000),
                  static_cast<int>(a / 100 % 100), static_cast<int>(a % 100), static_cast<int>(b / 10000),
                  static_cast<int>(b / 100 % 100), static_cast<int>(b % 100));
    setfont(12, 0, "微软雅黑", t);
    setcolor(kListText[s3], t);
    outtextxy(x + 14, y + sentryListHeight() + 72, range, t);
  }
  setfont(12, 0, "微软雅黑", t);
  // Watch rows start 1 pixel below elementPanelTop, 30 pixels apart; a watched case without a
  // record leaves its row blank. Each row shows the case's status icon, then its title.
  for (int i = 0; i < WithinRange(active->watchCount, 0, kSentryWatch); ++i) {
    const NodeRef ref = active->watchRefs[i];
    const CaseRecord* r = GetCaseRecord(ref);
    if (!r) continue;
    const int32_t rowTop = elementPanelTop() + 1 + 30 * i;
    if (i == hoverWatch) PutKeyed(t, g_images.select.get(), x + 9, rowTop);
    setcolor(i == hoverWatch ? strong : kListText[s3], t);
    PutKeyed(t, StatusIconImage(r->status), x + 16, rowTop + 9);
    outtextxy(x + 38, rowTop + 7, Name(r->title, sizeof r->title), t);
  }
}
