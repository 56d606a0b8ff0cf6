// The properties, links and values pages of a note card, the card-side link
// list, removing a link, and the scroll model of the links and values pages.
#include <algorithm>
#include <cstdio>

#include "board/body/body_layout.h"
#include "board/cards/card_palette.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cases/case_links.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/entry_list.h"
#include "storage/object_key.h"

namespace {

// The delta that ScrollPage takes as a thumb drag of `pixels`, rather than a one-row wheel step.
constexpr int kWheelDrag = -9999;
// Blend strength for the highlight bar behind the selected row on the properties and values pages;
// the links page draws its bar opaque.
constexpr int kSelectedAlpha = 208;

struct Row {
  int code;
  const char* text;
};
// Maps a node-type code to the text of the type row; TypeRow searches it in order.
constexpr Row kTypeRows[] = {{0, "类型：   无"}, {101, "类型：   物"}, {103, "类型：   人"},
                             {106, "类型：   事件"}, {110, "类型：   任务"}};
// Indexed directly by the importance value 0 .. 4 through Pick.
constexpr const char* kImportanceRows[] = {"重要性： 普通", "重要性： 注意", "重要性： 关注",
                                           "重要性： 重要", "重要性： 要命"};
constexpr const char* kDifficultyRows[] = {"难度：   简单", "难度：   困难", "难度：   无法完成"};
constexpr const char* kCognitionRows[] = {"认知：   未知", "认知：   了解", "认知：   存疑"};
// Bar colours indexed by difficulty and by cognition, 0 .. 2, matching the rows above.
constexpr color_t kDifficultyBars[] = {0xFF00A800, 0xFFFF7F27, 0xFFA80000};
constexpr color_t kCognitionBars[] = {0xFF5E5F5F, 0xFF00A800, 0xFFA80000};
constexpr color_t kStackedColour = 0xFF76B9ED;

// A code outside its table shows the row's label alone.
const char* TypeRow(int code) {
  // A code missing from the table, for example 102, falls through to the bare label.
  for (const Row& r : kTypeRows)
    if (r.code == code) return r.text;
  return "类型：";
}
template <size_t N>
const char* Pick(const char* const (&rows)[N], int code, const char* label) {
  // Both bounds are checked: difficulty 3 with a 3-row table, or any negative code, gives the
  // label.
  return code >= 0 && code < static_cast<int>(N) ? rows[code] : label;
}

// Every page renderer calls this first: it wipes the whole page image, so nothing from the
// previous draw is left. Text then draws without a background box over the highlight bar.
void BeginTextPage(PIMAGE page, const CardPalette& p) {
  setfillcolor(p.pageFill, page);
  bar(0, 0, page->width(), page->height(), page);
  setbkmode(TRANSPARENT, page);
  setcolor(p.pageText, page);
  setfont(-12, 0, "宋体", page);
}

// Capped at kNamedValues, so loops over valueNames, values and overlayValues stay inside the
// arrays even when the stored count is larger.
int32_t ValueCount(const CaseRecord& record) {
  return std::min<int32_t>(record.valueCount, kNamedValues);
}

}  // namespace

// Dispatches on the record's current page. The body page is drawn only when forced (force == 1) or
// when this is the top card; the other pages always redraw. Always returns 0.
int32_t CCaseView::RenderPage(uint8_t force) {
  switch (record->page) {
    case kPageProperties: RenderPropertiesPage(); break;
    case kPageLinks: RenderLinksPage(); break;
    case kPageValues: RenderValuesPage(); break;
    case kPageBody:
      if (force == 1 || IsTopCard()) RenderCaseBodyPage(*this);
      break;
    default: break;
  }
  return 0;
}

void CCaseView::RenderPageIfTop() {
  if (IsTopCard()) RenderPage(0);
}

void CCaseView::RenderPropertiesPage() {
  const CardPalette p = Palette();
  PIMAGE page = pageImage.get();
  BeginTextPage(page, p);
  // selectedRow holds one selection per page: [0] properties, [1] links, [2] values.
  const int selected = selectedRow[0];
  // Text baselines 30 pixels apart; the highlight bar starts 9 pixels above each.
  const int rowY[4] = {15, 45, 75, 105};
  const char* texts[4] = {
      TypeRow(record->nodeType),
      Pick(kImportanceRows, record->importance, "重要性："),
      Pick(kDifficultyRows, record->difficulty, "难度："),
      Pick(kCognitionRows, record->cognition, "认知："),
  };
  for (int row = 0; row < 4; ++row) {
    const int y0 = rowY[row];
    if (row == selected) putimage_alphablend(page, highlightBar[0].get(), 0, y0 - 9, kSelectedAlpha);
    outtextxy(15, y0, texts[row], page);
    // `% 5` keeps the star index in 0 .. 4 even when the row text fell back to the label. For
    // example, importance 7 shows stars[2].
    if (row == 1 && record->importance >= 0) {
      PutKeyed(page, g_cardIcons.stars[record->importance % 5].get(), 103, y0);
    } else if (row == 2 && record->difficulty >= 0 && record->difficulty <= 2) {
      setfillcolor(kDifficultyBars[record->difficulty], page);
      // The impossible difficulty's bar sits 24 pixels further right than the other bars.
      if (record->difficulty == kDifficultyImpossible)
        bar(127, y0 + 3, 157, y0 + 9, page);
      else
        bar(103, y0 + 3, 133, y0 + 9, page);
    } else if (row == 3 && record->cognition >= 0 && record->cognition <= 2) {
      setfillcolor(kCognitionBars[record->cognition], page);
      bar(103, y0 + 3, 133, y0 + 9, page);
    }
  }
  // The properties page fills the scroll track but draws no thumb.
  FillScrollTrack(width - 11, titleBarHeight + 32);
  RestoreBoardCanvas();
}

void CCaseView::RenderLinksPage() {
  const CardPalette p = Palette();
  PIMAGE page = pageImage.get();
  BeginTextPage(page, p);
  const PageScroll& s = pageScroll[kPageLinks];
  int y0 = 6;
  // Drawing starts at firstRow and stops after visibleRows rows. `continue` still runs the
  // increments, so a row whose target is missing keeps its slot.
  for (int i = std::max(0, s.firstRow), drawn = 0; i < links.count && drawn < s.visibleRows;
       ++i, ++drawn, y0 += kPageRowHeight) {
    if (i == selectedRow[1]) putimage(page, 0, y0, highlightBar[0].get());
    // Bit 0 of closeness picks the near or far icon. The record's attributes are read with the
    // card's index i, so the card's link mirror must keep the record's order.
    const bool close = (record->links.attributes[i].closeness & 1) != 0;
    PutKeyed(page, CardIconImage(close ? CardIcon::kNexusNear : CardIcon::kNexusFar), 5, y0 + 9);
    // With no target record, only the closeness icon is drawn: no type icon and no title.
    const CaseRecord* target = LinkTargetRecord(i);
    if (!target) continue;
    if (target->nodeType == NODE_PERSON)
      PutKeyed(page, CardIconImage(CardIcon::kPerson), 20, y0 + 8);
    else if (target->nodeType == NODE_TASK)
      PutKeyed(page, CardIconImage(CardIcon::kTask), 22, y0 + 9);
    else
      PutKeyed(page, StatusIconImage(target->status), 22, y0 + 9);
    outtextxy(35, y0 + 9, FieldText(target->title, sizeof target->title), page);
  }
  FillScrollTrack(width - 11, titleBarHeight + 32);
  DrawScrollThumb(s.thumbPosition, kPageLinks);
  RestoreBoardCanvas();
}

void CCaseView::RenderValuesPage() {
  const CardPalette p = Palette();
  PIMAGE page = pageImage.get();
  BeginTextPage(page, p);
  const PageScroll& s = pageScroll[kPageValues];
  const int count = ValueCount(*record);
  int y0 = 13;
  // Unlike the links page, rows are not limited to visibleRows here; the loop runs to the capped
  // value count.
  for (int i = std::max(0, s.firstRow); i < count; ++i, y0 += kPageRowHeight) {
    char text[64];
    // `%.*s` prints only the name's text within its 16 bytes, so a name without a terminator is
    // not over-read. The 64-byte buffer truncates longer lines. For example, name "HP" with value
    // 12 prints "HP： 12".
    std::snprintf(text, sizeof text, "%.*s： %d",
                  static_cast<int>(FieldText(record->valueNames[i], 16).size()),
                  record->valueNames[i], record->values[i]);
    const bool selected = i == selectedRow[2];
    if (selected) putimage_alphablend(page, highlightBar[0].get(), 0, y0 - 7, kSelectedAlpha);
    // Font and colour are reset on each row, because the stacked amount below switches both.
    setfont(-12, 0, "宋体", page);
    setcolor(p.pageText, page);
    outtextxy(15, y0 + 2, text, page);
    if (selected) {
      // The two size buttons appear only on the selected row; each state value picks between the
      // button's two images.
      PutKeyed(page, g_skinTable.sizeButtons[0][valueButtonStates[0] ? 1 : 0].get(), pageWidth - 57, y0);
      PutKeyed(page, g_skinTable.sizeButtons[1][valueButtonStates[1] ? 1 : 0].get(), pageWidth - 35, y0);
    }
    const int32_t stacked = record->overlayValues[i].amount;
    if (stacked != 0) {
      // The amount follows the measured text. For example, text 80 pixels wide puts " (n)" at x =
      // 95.
      const int textWidth = textwidth(text, page);
      char amount[24];
      std::snprintf(amount, sizeof amount, " (%d)", stacked);
      setfont(-12, 0, "Tahoma", page);
      setcolor(kStackedColour, page);
      outtextxy(textWidth + 15, y0 + 3, amount, page);
    }
  }
  FillScrollTrack(width - 11, titleBarHeight + 32);
  DrawScrollThumb(s.thumbPosition, kPageValues);
  RestoreBoardCanvas();
}

CaseRecord* CCaseView::LinkTargetRecord(int32_t i) const {
  // Gives null for an index outside the mirror, as well as for a target GetCaseRecord cannot
  // resolve.
  if (i < 0 || i >= links.count) return nullptr;
  return GetCaseRecord(links.targets[i]);
}

void CCaseView::LoadLinks() {
  // The stored count is capped at kLinkSlots, so the mirror arrays are not overrun.
  links.count = static_cast<int32_t>(CapAt<uint32_t>(record->linkCount, kLinkSlots));
  for (int i = 0; i < links.count; ++i) {
    links.timeKeys[i] = ObjectTimeKey(record->links.keys[i]);
    links.targets[i] = record->links.targets[i];
  }
  // Both scroll models are recomputed and return to the top, since link and value counts may have
  // changed.
  UpdatePageScroll(kPageLinks);
  UpdatePageScroll(kPageValues);
}

void CCaseView::RemoveLink(int32_t code) {
  // A link code is kLinkCode + index; kLinkCode + 3, for example, removes index 3. Codes whose
  // quotient is not 1 change nothing, but the page is still repainted.
  if (code / kLinkCode == 1) {
    const int32_t i = code % kLinkCode;
    // The mirror shrinks only for an index it holds; the record-side removal runs either way.
    if (i < links.count) {
      const uint32_t count = static_cast<uint32_t>(links.count);
      // The same count and index are used on both arrays, so time keys and targets stay paired.
      RemoveEntryAt(links.timeKeys, count, static_cast<uint32_t>(i));
      RemoveEntryAt(links.targets, count, static_cast<uint32_t>(i));
      --links.count;
    }
    ::RemoveLink(record, code);
  }
  RenderPage(0);
}

void CCaseView::UpdatePageScroll(int32_t page) {
  // Only the links and values pages have a scroll model here.
  if (page != kPageLinks && page != kPageValues) return;
  PageScroll& s = pageScroll[page];
  const int32_t n = page == kPageLinks ? links.count : ValueCount(*record);
  const int32_t t = pageHeight;
  s.thumbPosition = 0;
  s.visibleRows = editorHeight / kPageRowHeight;
  if (n <= 0 || s.visibleRows <= 0) {
    // No rows: nothing scrolls, and no step is ever divided by a row count.
    s.thumbLength = t;
    s.pixelsPerRow = t;
  } else {
    // For example, n = 20, visibleRows = 5, t = 200 gives rowsPerView 4, thumbLength 50 and
    // pixelsPerRow 10. With n = 2, thumbLength would be 500; it is clamped to t, which ScrollPage
    // reads as nothing to scroll.
    const float rowsPerView = static_cast<float>(n) / static_cast<float>(s.visibleRows);
    s.thumbLength = static_cast<int32_t>(static_cast<float>(t) / rowsPerView);
    s.pixelsPerRow = static_cast<int32_t>(static_cast<float>(t) / static_cast<float>(n));
    if (s.thumbLength > t || s.thumbLength < 0) s.thumbLength = t;
  }
  // Every update returns the page to its first row, matching thumbPosition 0.
  s.firstRow = 0;
}

// The scroll model shared by the links, values and body pages.
void ScrollPage(PageScroll& s, int32_t n, int32_t t, int32_t delta, int32_t pixels) {
  const int32_t l = s.thumbLength;
  // Nothing scrolls when all rows fit. The pixelsPerRow check also keeps the division below from
  // dividing by zero.
  if (l == t || s.pixelsPerRow <= 0) return;
  if (delta == kWheelDrag) {
    s.dragDistance += pixels;
    const int32_t k = s.dragDistance / s.pixelsPerRow;
    s.thumbPosition = s.thumbAtDragStart + s.pixelsPerRow * k;
    // For example, with t = 200, l = 50 and pixelsPerRow 10, a 37-pixel drag from the start gives
    // k = 3: thumb 30, first row 3. Once the thumb reaches the track's end, the first row is
    // pinned to n - visibleRows.
    s.firstRow = s.thumbPosition < t - l ? k + s.firstRowAtDragStart : n - s.visibleRows;
  } else if (delta >= 1 && s.firstRow >= 1) {
    s.firstRow -= 1;
    s.thumbPosition -= s.pixelsPerRow;
  } else if (delta < 0 && s.firstRow < n && s.thumbPosition < t - l) {
    s.firstRow += 1;
    s.thumbPosition += s.pixelsPerRow;
  } else {
    // An ignored step snaps the thumb to the end that matches the first row.
    if (s.firstRow == 0) s.thumbPosition = 0;
    if (s.firstRow + 1 >= n) s.thumbPosition = t - l;
  }
  // The thumb is clamped to the track; a thumb pushed above 0 also resets the first row.
  if (s.thumbPosition < 0) {
    s.thumbPosition = 0;
    s.firstRow = 0;
  } else if (s.thumbPosition > t - l) {
    s.thumbPosition = t - l;
  }
}

// The middle parameter is ignored.
void CCaseView::ScrollLinksPage(int32_t delta, int32_t, int32_t pixels) {
  ScrollPage(pageScroll[kPageLinks], links.count, pageHeight, delta, pixels);
}

void CCaseView::ScrollValuesPage(int32_t delta, int32_t, int32_t pixels) {
  ScrollPage(pageScroll[kPageValues], ValueCount(*record), pageHeight, delta, pixels);
}

// The links and values pages scroll and are redrawn at once; the body page has its own scroll; the
// properties page does not scroll.
void CCaseView::OnWheel(int32_t delta, int32_t, int32_t pixels) {
  switch (record->page) {
    case kPageLinks:
      ScrollLinksPage(delta, -1, pixels);
      RenderLinksPage();
      break;
    case kPageValues:
      ScrollValuesPage(delta, -1, pixels);
      RenderValuesPage();
      break;
    case kPageBody: ScrollCaseBody(*this, delta, pixels); break;
    default: break;
  }
}
