// Drawing of the right bar: problems with the elements of the selected one,
// sentries with their windows and the watch list of the active one. The
// lists are drawn into their images, which are then laid over the panel.
#include <algorithm>
#include <cstdio>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_skin_image.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/state/board_load_progress.h"
#include "board/state/explorer_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "storage/case_grid.h"

namespace {

// Skins 0 to 3.
constexpr color_t kListText[4] = {0xFFD7D7CA, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF010101};
const char* const kCaptions[2] = {"问题", "岗哨"};
constexpr int kListWidth = 208;
constexpr int kLowerListHeight = 300;  // the element and the watch list

struct RightBarImages {
  int skin = -1, height = 0;
  std::unique_ptr<IMAGE> background, band;
  std::unique_ptr<IMAGE> problems, elements, sentries, watches;
  TabCaptionImages tabs[2];
  int tabWidth[2] = {}, tabHeight[2] = {};
  std::unique_ptr<IMAGE> bar, point, sentryPoint, select, line2;
  std::unique_ptr<IMAGE> highlight[3];  // 206 x 30, the skin's three highlight colours
  TabLines lines;
  RowButtons buttons;
  std::unique_ptr<IMAGE> elementCaption;  // "problem：element" of the selected element
};
RightBarImages g_images;

constexpr int kHighlightWidth = 206, kHighlightHeight = 30;
constexpr int kElementCaptionHeight = 30, kElementCaptionMargin = 20;
constexpr color_t kElementCaptionOutline = 0xff797876;

void Fill(PIMAGE t, int x0, int y0, int x1, int y1, uint32_t colour) {
  setfillcolor(colour, t);
  bar(x0, y0, x1, y1, t);
}

std::string Counted(std::string_view name, int32_t count) {
  char text[96];
  const int length = static_cast<int>(name.size());
  if (count) std::snprintf(text, sizeof text, "%.*s (%d)", length, name.data(), count);
  else std::snprintf(text, sizeof text, "%.*s", length, name.data());
  return text;
}

// Selected and hovered rows' text.
color_t StrongText(int skin) { return skin == 3 ? 0xFF010101 : 0xFFFCFCFC; }

void Keyed(PIMAGE t, PCIMAGE img, int x, int y, int alpha) {
  if (img) putimage_alphatransparent(t, img, x, y, 0xFF000000, alpha);
}

// ---- the upper lists: problems and sentries, 64-pixel rows ----

// A row's state, the index into its look's alphas.
enum RowState : int { kRowSelected = 0, kRowHovered = 1, kRowPlain = 2 };

// What the problem and the sentry list draw differently.
struct UpperListLook {
  int highlightAlpha[2];  // the selected and the hovered row's highlight bar
  int barAlpha[3];        // the status or window bar, by row state
  color_t lightSkinText;  // selected and hovered rows' text on skin 3
  int listAlpha;          // the list image over the panel
};
constexpr UpperListLook kProblemRows{{255, 175}, {255, 239, 223}, 0xFF010101, 247};
// The sentries' strong text on skin 3 is pure black, a shade off the
// problems'; their window bars fade further off the active row.
constexpr UpperListLook kSentryRows{{255, 255}, {255, 175, 127}, 0xFF000000, 255};

// One row: the highlight under a selected or hovered row, the name and the
// row's bar. The bar's alpha is returned for what a row lays over it.
int DrawUpperRow(IMAGE& list, const UpperListLook& look, int skin, int32_t top, RowState state,
                 std::string_view name, PCIMAGE bar) {
  color_t text = kListText[std::clamp(skin, 0, 3)];
  if (state != kRowPlain) {
    Keyed(&list, g_images.bar.get(), 11, top, look.highlightAlpha[state]);
    text = skin == 3 ? look.lightSkinText : 0xFFFCFCFC;
  }
  setcolor(text, &list);
  outtextxy(15, top + 7, name, &list);
  putimage_alphablend(&list, bar, 11, top + 37, look.barAlpha[state]);
  return look.barAlpha[state];
}

// The rows the list's scroll shows: each that holds a record is drawn by
// drawRow(list, row, top, state, record) into the list image, which is then
// laid over the panel at (x, y).
template <class Record, class DrawRow>
void DrawUpperList(PIMAGE t, std::unique_ptr<IMAGE>* image, int height, int32_t x, int32_t y,
                   const ListScroll& s, int32_t count, int32_t selected, int32_t hovered,
                   const UpperListLook& look, Record* (*recordAt)(int), DrawRow drawRow) {
  const color_t panel = PanelSkinOf(CurrentSkin()).panel;
  ClearListImage(image, kListWidth, std::max(height, 1), panel);
  IMAGE& list = **image;
  setfont(13, 0, "微软雅黑", &list);
  setbkmode(TRANSPARENT, &list);
  for (int32_t row = std::max(s.firstRow, 0), k = 0; row < count && k < s.visibleRows; ++row, ++k) {
    const Record* record = recordAt(row);
    if (!record) continue;
    const RowState state = row == selected ? kRowSelected : (row == hovered ? kRowHovered : kRowPlain);
    drawRow(list, row, 64 * k, state, *record);
  }
  PutListImage(t, &list, x, y, panel, look.listAlpha);
}

// ---- the lower lists: elements and watched cases, 30-pixel rows ----

// Rows 0 to count - 1, each drawn by drawRow(list, row, top, hovered) into
// the list image, which is then laid over the panel at (x, y).
template <class DrawRow>
void DrawLowerList(PIMAGE t, std::unique_ptr<IMAGE>* image, int32_t x, int32_t y, int alpha, int count,
                   int hovered, DrawRow drawRow) {
  const color_t panel = PanelSkinOf(CurrentSkin()).panel;
  ClearListImage(image, kListWidth, kLowerListHeight, panel);
  IMAGE& list = **image;
  setfont(12, 0, "微软雅黑", &list);
  setbkmode(TRANSPARENT, &list);
  for (int row = 0; row < count; ++row) drawRow(list, row, 30 * row, row == hovered);
  PutListImage(t, &list, x, y, panel, alpha);
}

// A lower row's start: the hovered row's mark, and its text colour (on
// skin 3 the plain text is the strong one already).
void StartLowerRow(IMAGE& list, int32_t top, bool hovered, int skin) {
  if (hovered) Keyed(&list, g_images.select.get(), 8, top, 255);
  setcolor(hovered ? StrongText(skin) : kListText[std::clamp(skin, 0, 3)], &list);
}

}  // namespace

void CRightBar::LoadImages() {
  const int skin = CurrentSkin();
  RightBarImages& m = g_images;
  if (m.skin == skin && m.height == height) return;
  const int set = PanelImageSet(skin);
  m.skin = skin;
  m.height = height;
  const PanelSkinColours& c = PanelSkinOf(skin);
  auto top = LoadPanelSkinImage("RIGHT_BOARD_2", set), bottom = LoadPanelSkinImage("RIGHT_BOARD_3", set);
  BuildPanelBackground(&m.background, width, height, skin, top.get(), bottom.get(), 0);
  m.band = std::make_unique<IMAGE>(206, 36);
  std::fill_n(m.band->pixels(), 206 * 36, c.band);
  for (int i = 0; i < 3; ++i) {
    m.highlight[i] = std::make_unique<IMAGE>(kHighlightWidth, kHighlightHeight);
    std::fill_n(m.highlight[i]->pixels(), kHighlightWidth * kHighlightHeight, c.highlight[i]);
  }
  m.bar = LoadPanelSkinImage("RIGHT_BAR_1", set);
  m.point = LoadPanelSkinImage("RIGHT_POINT", set);
  m.sentryPoint = LoadPanelSkinImage("RIGHT_SENTRY_POINT", set);
  m.select = LoadPanelSkinImage("RIGHT_SELECT", set);
  m.line2 = LoadPanelSkinImage("RIGHT_LINE2", set);
  LoadTabLines(&m.lines, skin);
  LoadRowButtons(&m.buttons, skin);
  BuildTabImages();
}

void CRightBar::BuildElementCaption() {
  const ProblemRecord* p = GetProblemRecord(selectedProblem);
  if (!p || hoverElement < 0 || hoverElement >= kProblemElements) {
    g_images.elementCaption.reset();
    return;
  }
  const int skin = CurrentSkin();
  const PanelSkinColours& c = PanelSkinOf(skin);
  char text[128];
  const std::string_view problem = FieldText(p->name, sizeof p->name);
  const std::string_view element = FieldText(p->elements[hoverElement].name, sizeof p->elements[hoverElement].name);
  std::snprintf(text, sizeof text, "%.*s：%.*s", static_cast<int>(problem.size()), problem.data(),
                static_cast<int>(element.size()), element.data());
  IMAGE measure(1, 1);
  setfont(18, 0, "微软雅黑", &measure);
  const int w = textwidth(text, &measure) + 2 * kElementCaptionMargin;
  auto caption = std::make_unique<IMAGE>(w, kElementCaptionHeight);
  std::fill_n(caption->pixels(), static_cast<size_t>(w) * kElementCaptionHeight, c.panel);
  setcolor(kElementCaptionOutline, caption.get());
  rectangle(0, 0, w, kElementCaptionHeight, caption.get());
  setfont(18, 0, "微软雅黑", caption.get());
  setbkmode(TRANSPARENT, caption.get());
  setcolor(c.strongText, caption.get());
  outtextxy(kElementCaptionMargin, (kElementCaptionHeight - textheight(text, caption.get())) / 2, text, caption.get());
  g_images.elementCaption = std::move(caption);
}

const IMAGE* RightBarElementCaption() { return g_images.elementCaption.get(); }

const IMAGE* RightBarHighlight(int i) { return i >= 0 && i < 3 ? g_images.highlight[i].get() : nullptr; }

void CRightBar::BuildTabImages() {
  for (int i = 0; i < 2; ++i) {
    BuildTabCaption(&g_images.tabs[i], kCaptions[i], captionW[i], captionH[i], CurrentSkin());
    g_images.tabWidth[i] = captionW[i];
    g_images.tabHeight[i] = captionH[i];
  }
}

bool CRightBar::OutsideLimit(PCIMAGE t) const {
  // The front card's element markers stand 7 px left of the bar, the
  // floating label's box ends 8 px right of it.
  int32_t right = x + width + 9, bottom = y + height;
  for (int i = 0; i < 2; ++i) {
    right = std::max(right, captionX[i] + captionW[i]);
    bottom = std::max(bottom, y + 18 + captionH[i]);
  }
  return OutsideDrawingLimit(t, x - 8, y, right, bottom);
}

void CRightBar::DrawBackgroundAndTabs(PIMAGE t) {
  Keyed(t, g_images.background.get(), x, y, 255);
  for (int i = 0; i < 2; ++i) {
    const int cy = y + 18;
    putimage(t, captionX[i], cy, g_images.tabs[i].image[tabState[i] ? 1 : 0].get());
    DrawTabLines(t, g_images.lines, captionX[i], cy, captionW[i], tabState[i] == 1, i == tab);
  }
}

void CRightBar::DrawProblemList(PIMAGE t) {
  const int skin = CurrentSkin();
  Keyed(t, g_images.line2.get(), captionX[0], elementPanelTop() - 20, 255);
  DrawUpperList(t, &g_images.problems, problemListHeight(), x + 1, listTop(), problemScroll, problemCount,
                selectedProblem, hoverProblem, kProblemRows, GetProblemRecord,
                [&](IMAGE& list, int32_t row, int32_t top, RowState state, const ProblemRecord& p) {
                  DrawUpperRow(list, kProblemRows, skin, top, state, FieldText(p.name, sizeof p.name),
                               problemBars[row].get());
                  if (row != hoverProblem) return;
                  putimage(&list, 98, top + 6, g_images.buttons.assess[assessHover ? 1 : 0].get());
                  putimage(&list, 140, top + 6, g_images.buttons.assistant[assistantHover ? 1 : 0].get());
                });
  DrawListThumb(t, problemScroll, thumbHover || thumbDragging, skin);
}

// The elements of the selected problem, and the box that floats its label.
void CRightBar::DrawElementList(PIMAGE t) {
  const int skin = CurrentSkin();
  const PanelSkinColours& c = PanelSkinOf(skin);
  const ProblemRecord* p = GetProblemRecord(selectedProblem);
  DrawLowerList(t, &g_images.elements, x + 1, elementPanelTop() - 5, 255, p ? kProblemElements : 0, hoverElement,
                [&](IMAGE& list, int e, int32_t top, bool hovered) {
                  const ProblemElement& el = p->elements[e];
                  StartLowerRow(list, top, hovered, skin);
                  outtextxy(15, top + 7, Counted(FieldText(el.name, sizeof el.name), WithinRange(el.nodeCount, 0, 100)),
                            &list);
                  if (elementCounts[e].total > 0)
                    putimage(&list, 150, top + 11, kElementBarWidth, kStatusBarHeight, elementBars[e].get(), 0, 0);
                });
  setcolor(StrongText(skin), t);
  rectangle(x + 203, elementPanelTop() + 40, x + 216, elementPanelTop() + 53, t);
  if (p && p->floating) Fill(t, x + 206, elementPanelTop() + 43, x + 213, elementPanelTop() + 50, c.thumbActive);
}

// Markers beside the elements the front card links.
void CRightBar::DrawElementMarkers(PIMAGE t) {
  if (g_boardLoadProgress.load() < 100 || g_caseViewCount <= 0 || ExplorerIsOpen()) return;
  const CCaseView* front = g_caseViews[g_caseViewOrder[0]];
  const int32_t markerX = elementLineSide == 1 ? x - 7 : x + 200;
  if (!front || front->elementProblem != selectedProblem) return;
  for (int i = 0; i < WithinRange(front->elementCount, 0, kProblemElements); ++i)
    putimage_alphatransparent(t, g_images.point.get(), markerX, elementPanelTop() + 30 * front->elements[i] + 8,
                              0xFF000000, 240);
}

void CRightBar::DrawSentryList(PIMAGE t) {
  const int skin = CurrentSkin();
  DrawUpperList(t, &g_images.sentries, sentryListHeight(), x + 1, listTop(), sentryScroll, sentryCount,
                activeSentry, hoverSentry, kSentryRows, GetSentryRecord,
                [&](IMAGE& list, int32_t row, int32_t top, RowState state, const SentryRecord& sr) {
                  // Every sentry shows its window bar: a 0-day window is the
                  // grey bar with the marker in the middle, the sentry's single day.
                  const int alpha = DrawUpperRow(
                      list, kSentryRows, skin, top, state,
                      Counted(FieldText(sr.name, sizeof sr.name), WithinRange(sr.watchCount, 0, kSentryWatch)),
                      sentryBars[row].get());
                  Keyed(&list, g_images.sentryPoint.get(), sentryMarkerX[row] + 11, top + 35, alpha);
                });
  putimage(t, x + 1, listTop() + sentryListHeight() - 7, g_images.band.get());
}

// The dates of the active sentry's window under its list.
void CRightBar::DrawSentryWindowDates(PIMAGE t) {
  if (!GetSentryRecord(activeSentry) || !g_sentryWindow.valid) return;
  char range[96];
  const int64_t a = g_sentryWindow.startDate, b = g_sentryWindow.endDate;
  std::snprintf(range, sizeof range, "探测区：%d.%d.%d - %d.%d.%d", static_cast<int>(a / 10000),
                static_cast<int>(a / 100 % 100), static_cast<int>(a % 100), static_cast<int>(b / 10000),
                static_cast<int>(b / 100 % 100), static_cast<int>(b % 100));
  setfont(12, 0, "微软雅黑", t);
  setbkmode(TRANSPARENT, t);
  setcolor(kListText[std::clamp(CurrentSkin(), 0, 3)], t);
  outtextxy(x + 14, y + sentryListHeight() + 72, range, t);
}

void CRightBar::DrawWatchList(PIMAGE t, const SentryRecord& active) {
  const int skin = CurrentSkin();
  const int count = WithinRange(active.watchCount, 0, kSentryWatch);
  DrawLowerList(t, &g_images.watches, x + 1, elementPanelTop() + 1, 240, count, hoverWatch,
                [&](IMAGE& list, int i, int32_t top, bool hovered) {
                  const CaseRecord* r = GetCaseRecord(active.watchRefs[i]);
                  if (!r) return;
                  StartLowerRow(list, top, hovered, skin);
                  PutKeyed(&list, StatusIconImage(r->status), 15, top + 9);
                  outtextxy(37, top + 7, FieldText(r->title, sizeof r->title), &list);
                });
}

void CRightBar::Draw(PIMAGE t) {
  if (!t || height <= 0) return;
  LoadImages();
  for (int i = 0; i < 2; ++i)
    if (g_images.tabWidth[i] != captionW[i] || g_images.tabHeight[i] != captionH[i]) BuildTabImages();
  // Nothing of the bar changes by itself: outside the part of the frame
  // composed again its lists are not built.
  if (OutsideLimit(t)) return;
  DrawBackgroundAndTabs(t);
  if (tab == TAB_PROBLEMS) {
    DrawProblemList(t);
    DrawElementList(t);
    DrawElementMarkers(t);
    return;
  }
  DrawSentryList(t);
  DrawSentryWindowDates(t);
  DrawListThumb(t, sentryScroll, thumbHover || thumbDragging, CurrentSkin());
  if (const SentryRecord* active = GetSentryRecord(activeSentry)) DrawWatchList(t, *active);
}
