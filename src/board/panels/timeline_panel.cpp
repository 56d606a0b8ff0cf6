// The timeline panel: its list, layout, link curves, drawing and input, and
// the rebinding of a month after a deletion.
//
//   list       SelectCase, Refresh, FindEntry, highlights
//   layout     Layout, Resize, BuildLinkCurves
//   drawing    LoadImages, Draw
//   input      OnHover, OnDrag, OnWheel
//   rebinding  RebindTimelineMonth
#include "board/panels/timeline_panel.h"

#include <algorithm>
#include <cstdio>

#include "board/cards/case_view_tables.h"
#include "board/panels/panel_skin_image.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_load_progress.h"
#include "board/state/explorer_state.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "platform/window.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/random.h"

// The free functions at the end of the file forward to this object and do nothing while it is
// null.
CTimelinePanel* g_timelinePanel = nullptr;

namespace {

// Horizontal pixels between neighbouring entries of the same day.
constexpr int32_t kEntryStep = 24;
// Extra pixels before a new day's group, used only when the previous group is already wider than a
// date label.
constexpr int32_t kGroupGap = 16;
// Every row in rowY is set to this, so all entries currently share one y whatever their hour.
constexpr int32_t kRowY = kTimelineHeight / 2 + 31;

// The list, refresh, painting and case selection all do nothing until the board load progress
// reaches 100.
bool Loaded() { return g_boardLoadProgress.load() >= 100; }

// Layout and Paint walk the entries in order and start a new day group, with its own date label,
// whenever this comparison fails.
bool SameDay(const TimelineBinding& e, const int32_t keys[3]) {
  return e.year == keys[0] && e.month == keys[1] && e.day == keys[2];
}

struct TimelineColours {
  uint32_t band, bandTop, label, strokes, ticks, plainCurve, closeCurve;
};
constexpr TimelineColours kDark{0xff172931, 0xff1d323b, 0xff77abd3, 0xff77abd3, 0xff4f83ab, 0xff7f7f7f, 0xff366b8f};
constexpr TimelineColours kBright{0xffeaeced, 0xffdcdee0, 0xff000000, 0xff000000, 0xff93937f, 0xff505050, 0xff1e84d2};
// Skin 3 takes the bright set; any other skin number takes the dark one.
const TimelineColours& ColoursOf(int skin) { return skin == 3 ? kBright : kDark; }

}  // namespace

// labelWidth is the pixel width of a sample date in the label font plus 10, so a day group never
// starts inside the previous group's label.
CTimelinePanel::CTimelinePanel() {
  IMAGE probe(1, 1);
  setfont(13, 0, "微软雅黑", &probe);
  labelWidth = textwidth("2888.12.28", &probe) + 10;
  for (int32_t& r : rowY) r = kRowY;
  // A 1x1 rectangle at (-1, -1) stands until Resize passes the real one.
  PlacePanel(TIMELINE, -1, -1, 1, 1);
}

// ---- list -------------------------------------------------------------------

void CTimelinePanel::SelectCase(int32_t kind, int32_t frame, int32_t board, int32_t slot) {
  if (!Loaded() || g_caseViewCount <= 0) return;
  // Only frame, board and slot are compared, so selecting the same case again keeps scroll and
  // highlights; Refresh sets selected to -1 so the next call always rebuilds.
  if (selected[1] == frame && selected[2] == board && selected[3] == slot) return;
  selected[0] = kind;
  selected[1] = frame;
  selected[2] = board;
  selected[3] = slot;
  entries.clear();
  importance.clear();
  // Years by index and months 1 to 12 are walked in order, so entries come out month by month and
  // stop at kTimelineListCap; years whose flag is zero are skipped.
  for (int year = 0; year < kTimelineYears && entries.size() < kTimelineListCap; ++year) {
    if (!g_timelineIndex.root.yearFlags[year]) continue;
    for (int month = 1; month <= 12 && entries.size() < kTimelineListCap; ++month) {
      const TimelineBindings* b = GetTimelineBindings(year, month);
      if (!b) continue;
      // The stored count is clamped to the slot vector, so a count larger than the vector reads no
      // further than its end.
      const size_t n = std::min<size_t>(b->count, b->slots.size());
      for (size_t i = 0; i < n && entries.size() < kTimelineListCap; ++i) {
        if (b->slots[i].boundFlag != 0) continue;
        TimelineBinding e = b->slots[i];
        // The record is cached for Paint, and importance runs parallel to entries, 0 when a
        // binding has no record.
        e.record = GetCaseRecord(e.ref);
        entries.push_back(e);
        importance.push_back(e.record ? static_cast<float>(e.record->importance) : 0.0f);
      }
    }
  }
  highlight.assign(entries.size(), 0.0f);
  // Layout must run before BuildLinkCurves, which reads entryX and entryY, and before the centring
  // below, because Layout resets scroll to 0.
  selectedEntry = FindEntry(frame, board, slot);
  Layout();
  LoadImages();
  BuildLinkCurves();
  // Clearing animStepsLeft stops a pending wheel animation from moving the view away from the
  // centred entry.
  drawingEnabled = 1;
  animStepsLeft = 0;
  // Centres the selected entry: with width 1000 and entryX 1400, scroll becomes 500 - 1400 = -900
  // and the entry is drawn at x 500.
  if (selectedEntry >= 0) scroll = width / 2 - entryX[selectedEntry];
}

void CTimelinePanel::Refresh() {
  if (!Loaded()) return;
  entries.clear();
  importance.clear();
  highlight.clear();
  entryX.clear();
  entryY.clear();
  curves.clear();
  // A selection of -1 matches no real case, so the next SelectCase rebuilds the list even for the
  // case that was shown before.
  for (int32_t& s : selected) s = -1;
  selectedEntry = -1;
  hoveredEntry = -1;
  drawingEnabled = 1;
}

// Linear search that returns the first entry with that frame, board and slot, or -1.
int32_t CTimelinePanel::FindEntry(int32_t frame, int32_t board, int32_t slot) const {
  for (size_t i = 0; i < entries.size(); ++i) {
    const NodeRef& r = entries[i].ref;
    if (r.frame == frame && r.board == board && r.slot == slot) return static_cast<int32_t>(i);
  }
  return -1;
}

// Paint makes an entry whose weight is 3 or more tremble and pulse; returns the entry index, or -1
// when the case is not listed.
int32_t CTimelinePanel::SetHighlight(float weight, const NodeRef& ref) {
  const int32_t i = FindEntry(ref.frame, ref.board, ref.slot);
  if (i >= 0) highlight[i] = weight;
  return i;
}

void CTimelinePanel::SetEntryHighlight(int32_t entry, float weight) {
  if (entry >= 0 && entry < static_cast<int32_t>(highlight.size())) highlight[entry] = weight;
}

void CTimelinePanel::ClearHighlights() { std::fill(highlight.begin(), highlight.end(), 0.0f); }

// ---- layout -----------------------------------------------------------------

void CTimelinePanel::Resize() {
  // The panel spans the full window width along the bottom kTimelineHeight pixels.
  x0 = 0;
  y0 = g_window.height - kTimelineHeight;
  width = g_window.width;
  height = kTimelineHeight;
  // The hit rectangle starts 17 pixels above the middle; above it the board
  // keeps the pointer.
  const int32_t hitTop = y0 + kTimelineHeight / 2 - 17;
  // The registered height is the lower half plus 17: with a height of 160, hitTop is y0 + 63 and
  // the height 97.
  PlacePanel(TIMELINE, x0, hitTop, width, y0 + kTimelineHeight - hitTop);
}

void CTimelinePanel::Layout() {
  // Resize runs first so width and y0 match the current window before entries are placed.
  Resize();
  scroll = 0;
  for (int32_t& r : rowY) r = kRowY;
  entryX.assign(entries.size(), 0);
  entryY.assign(entries.size(), 0);
  if (entries.empty()) return;
  int32_t x = 0, groupStart = 0;
  int32_t keys[3] = {entries[0].year, entries[0].month, entries[0].day};
  for (size_t i = 0; i < entries.size(); ++i) {
    const TimelineBinding& e = entries[i];
    if (!SameDay(e, keys)) {
      keys[0] = e.year;
      keys[1] = e.month;
      keys[2] = e.day;
      // On a new day, x jumps to the end of the previous label if it has not reached it, else
      // moves on by kGroupGap: with labelWidth 80, a two-entry group from 0 ends at 48 and the
      // next starts at 80, while a five-entry group ends at 120 and the next starts at 136.
      x = x < groupStart + labelWidth ? groupStart + labelWidth : x + kGroupGap;
      groupStart = x;
    }
    entryX[i] = x;
    // The hour, capped at 23, picks the row.
    entryY[i] = rowY[std::min<int>(e.hour, 23)];
    x += kEntryStep;
  }
}

void CTimelinePanel::BuildLinkCurves() {
  curves.clear();
  if (entries.empty() || selectedEntry < 0 || selectedEntry >= static_cast<int32_t>(entries.size())) return;
  const int32_t s = selectedEntry;
  const CaseRecord* r = GetCaseRecord(entries[s].ref);
  if (!r) return;
  // At most kLinkSlots links are read, even when linkCount is larger.
  const int n = static_cast<int>(std::min<uint32_t>(r->linkCount, kLinkSlots));
  const float xs = static_cast<float>(entryX[s]), ys = static_cast<float>(entryY[s]);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (static_cast<int32_t>(i) == s) continue;
    const NodeRef& target = entries[i].ref;
    for (int j = 0; j < n; ++j) {
      const NodeRef& t = r->links.targets[j];
      if (t.frame != target.frame || t.board != target.board || t.slot != target.slot) continue;
      TimelineCurve c;
      c.attribute = r->links.attributes[j].closeness;
      // Entries are laid out with x increasing by index, so an earlier index lies to the left of
      // the selected entry.
      const bool left = static_cast<int32_t>(i) < s;
      const int32_t xi = entryX[i], yi = entryY[i];
      const int32_t half = left ? (entryX[s] - xi) / 2 : (xi - entryX[s]) / 2;
      // The curve runs from 6 pixels right of the selected entry's x to 6 pixels right of the
      // target's x; the middle control points sit at y -10 and -20, above the panel top, so the
      // arc rises over the band.
      const float p0x = xs + 6, p0y = ys;
      const float p1x = static_cast<float>(left ? xi + half : xi - half), p1y = -10;
      const float p2x = static_cast<float>(left ? xi - 6 : xi + 6), p2y = -20;
      const float p3x = static_cast<float>(xi + 6), p3y = static_cast<float>(yi);
      // Power-basis coefficients of the cubic Bézier, so each sample is a*t^3 + b*t^2 + c*t + p0.
      const float cx = 3 * (p1x - p0x), cy = 3 * (p1y - p0y);
      const float bx = 3 * (p2x - p1x) - cx, by = 3 * (p2y - p1y) - cy;
      const float ax = p3x - p0x - cx - bx, ay = p3y - p0y - cy - by;
      for (int k = 0; k < kTimelineCurveSamples; ++k) {
        // t grows by about 1/74 per sample, so the sample at k = 74 lands on the end point.
        const float t = static_cast<float>(k) * 0.013513514f;
        c.x[k] = ax * t * t * t + bx * t * t + cx * t + p0x;
        c.y[k] = ay * t * t * t + by * t * t + cy * t + p0y;
      }
      // Points are kept unscrolled and relative to the panel origin; Paint adds scroll + x0 and
      // y0.
      curves.push_back(c);
    }
  }
}

// ---- drawing ----------------------------------------------------------------

void CTimelinePanel::LoadImages() {
  const int skin = CurrentSkin();
  const TimelineColours& c = ColoursOf(skin);
  // A new band image is made when the width changes, and loadedSkin_ = -1 forces it to be filled
  // even if the skin is the same; max(width, 1) keeps a zero width from giving an empty image.
  if (!band_ || band_->width() != std::max(width, 1)) {
    band_ = std::make_unique<IMAGE>(std::max(width, 1), 80);
    loadedSkin_ = -1;
  }
  // The fill and the image loads below run only when the skin changed: the top 32 of 80 rows take
  // bandTop, the rest band.
  if (loadedSkin_ == skin) return;
  loadedSkin_ = skin;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < band_->width(); ++x) band_->row(y)[x] = y < 32 ? c.bandTop : c.band;
  // These serve every skin under their plain names.
  more_ = LoadPanelImage("TL_MORE");
  actNull_ = LoadPanelImage("TL_ACT_NULL");
  actBlack_ = LoadPanelImage("TL_ACT_BLACK");
}

void CTimelinePanel::Draw(PIMAGE target) {
  if (!drawingEnabled || ExplorerIsOpen() || !Loaded() || !target) return;
  Paint(target);
  // Each drawn frame moves scroll by animStep while steps remain, so one wheel notch scrolls 8 ×
  // 48 = 384 pixels over 8 frames.
  if (animStepsLeft > 0) {
    RequestRedraw();  // the scroll moves on in the next frame
    scroll += animStep;
    --animStepsLeft;
  }
  // The pulse alpha rises by 16 until it reaches 240, jumps to 255, then falls by 10 until 47 or
  // below and restarts from 48.
  if (!pulseFalling) {
    if (pulseAlpha < 240) pulseAlpha += 16;
    else pulseAlpha = 255, pulseFalling = 1;
  } else {
    if (pulseAlpha > 47) pulseAlpha -= 10;
    else pulseAlpha = 48, pulseFalling = 0;
  }
}

void CTimelinePanel::Paint(PIMAGE target) {
  if (!drawingEnabled || ExplorerIsOpen() || !Loaded() || !target) return;
  // Called on every paint so a width or skin change rebuilds the band before it is drawn.
  LoadImages();
  const int skin = CurrentSkin();
  const TimelineColours& c = ColoursOf(skin);
  const int32_t mid = kTimelineHeight / 2;
  // The band and the entries stay inside the panel; the curves and the
  // tooltip below reach above it.
  const IMAGE::Viewport saved = target->viewport;
  IMAGE::Viewport& clip = target->viewport;
  clip.left = saved.left + x0;
  clip.top = saved.top + y0;
  clip.right = std::min(clip.left + width, saved.clip ? saved.right : target->width());
  clip.bottom = std::min(clip.top + height, saved.clip ? saved.bottom : target->height());
  clip.clip = true;
  // The band is drawn 16 pixels above the middle line with alpha 175.
  putimage_alphablend(target, band_.get(), 0, mid - 16, 175);
  setfont(13, 0, "微软雅黑", target);
  setbkmode(TRANSPARENT, target);
  int32_t keys[3] = {-1, -1, -1};
  for (size_t i = 0; i < entries.size(); ++i) {
    const TimelineBinding& e = entries[i];
    const int32_t X = entryX[i] + scroll;
    const int32_t ex = X, ey = entryY[i];
    // An icon is drawn only when its 12-pixel box can overlap the panel.
    if (X > -12 && X <= width) {
      const CaseRecord* record = e.record ? e.record : GetCaseRecord(e.ref);
      // The low two status bits choose the status icon; a person node takes the person icon
      // instead.
      const int status = record ? record->status & 3 : 0;
      const bool person = record && record->nodeType == NODE_PERSON;
      PCIMAGE icon = person ? CardIconImage(CardIcon::kPerson) : StatusIconImage(status);
      int dx = 0, dy = 0, alpha = 255;
      if (highlight[i] >= 3) {
        dx = NextRandom() & 1;
        dy = NextRandom() & 1;
        alpha = pulseAlpha;
        RequestRedraw();  // the entry trembles and pulses frame by frame
      }
      // The icons are keyed on black, the set's transparent colour.
      if (icon)
        putimage_alphatransparent(target, icon, ex + dx + (person ? 1 : 0), ey + dy - (person ? 2 : 0), 0xFF000000,
                                  alpha);
      // Skin 2 marks the selected entry with actNull_, every other skin with actBlack_.
      if (static_cast<int32_t>(i) == selectedEntry)
        PutKeyed(target, skin == 2 ? actNull_.get() : actBlack_.get(), ex - 5, ey - 4);
    }
    const int32_t cy = mid;
    if (SameDay(e, keys)) {
      // The day keys are updated before these range checks, so entries off screen still keep the
      // grouping right for later ones; a skipped entry also gets no tick pixels.
      if (X < 0 || X > width) continue;
      setcolor(c.strokes, target);
      line(ex, cy - 16, ex, cy - 12, target);
      line(ex, cy + 15, ex, cy + 12, target);
    } else {
      keys[0] = e.year;
      keys[1] = e.month;
      keys[2] = e.day;
      // A label may start up to 50 pixels left of the panel so a partly visible date is still
      // drawn.
      if (X < -50 || X > width) continue;
      char label[32];
      // Month and day are padded with spaces, not zeros: 2020, 3, 7 gives "2020. 3. 7".
      std::snprintf(label, sizeof label, "%d.%2d.%2d", e.year, e.month, e.day);
      setcolor(c.label, target);
      outtextxy(ex, cy - 10, label, target);
      setcolor(c.strokes, target);
      line(ex, cy - 16, ex, cy - 8, target);
      line(ex, cy + 15, ex, cy + 7, target);
    }
    for (int32_t tx : {ex + 8, ex + 15}) {
      putpixel(tx, cy - 16, c.ticks, target);
      putpixel(tx, cy - 15, c.ticks, target);
      putpixel(tx, cy + 15, c.ticks, target);
      putpixel(tx, cy + 14, c.ticks, target);
    }
  }
  // After the restore, the skin 3 lines, curves, tooltip and arrows use window coordinates, which
  // is why x0 and y0 are added to them.
  target->viewport = saved;
  if (skin == 3) {
    setcolor(0xffd0d1d2, target);
    line(x0, g_window.height - 79, x0 + width, g_window.height - 79, target);
    line(x0, g_window.height - 47, x0 + width, g_window.height - 47, target);
  }
  for (const TimelineCurve& curve : curves) {
    // Links with closeness 1 take the close colour; all others the plain one.
    setcolor(curve.attribute == 1 ? c.closeCurve : c.plainCurve, target);
    const float ox = static_cast<float>(scroll + x0), oy = static_cast<float>(y0);
    for (int k = 0; k + 1 < kTimelineCurveSamples; ++k)
      line(static_cast<int>(curve.x[k] + ox), static_cast<int>(curve.y[k] + oy), static_cast<int>(curve.x[k + 1] + ox),
           static_cast<int>(curve.y[k + 1] + oy), target);
  }
  if (hoveredEntry >= 0 && hoveredEntry < static_cast<int32_t>(entries.size()) && tooltip_)
    putimage_alphablend(target, tooltip_.get(), entryX[hoveredEntry] + scroll + x0, y0 + entryY[hoveredEntry] - 30, 208);
  if (selectedEntry >= 0) {
    const int32_t X = entryX[selectedEntry] + scroll;
    // When the selected entry is scrolled out of view, an arrow beside the left or right edge
    // points to it.
    if (X < 0) PutKeyed(target, more_.get(), x0 - 13, y0 + entryY[selectedEntry]);
    else if (X > width) PutKeyed(target, more_.get(), x0 + width + 7, y0 + entryY[selectedEntry]);
  }
}

// ---- input ------------------------------------------------------------------

void CTimelinePanel::OnHover(int32_t x, int32_t y) {
  if (!hoverEnabled) return;
  const int32_t before = hoveredEntry;
  hoveredEntry = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t ex = x0 + scroll + entryX[i], ey = y0 + entryY[i];
    // The last entry whose 12x12 box holds the point wins; leaving every box sets -1, and Paint
    // then skips the tooltip.
    if (ex <= x && x < ex + 12 && ey <= y && y < ey + 12) hoveredEntry = static_cast<int32_t>(i);
  }
  // The tooltip is rebuilt only when the hovered entry changes, so moving inside one icon reuses
  // it.
  if (hoveredEntry < 0 || hoveredEntry == before) return;
  IMAGE probe(1, 1);
  setfont(17, 0, "微软雅黑", &probe);
  const char* title = entries[hoveredEntry].title;
  // Text width plus 16 gives 8 pixels of padding on each side of the title.
  tooltip_ = std::make_unique<IMAGE>(textwidth(title, &probe) + 16, 27);
  IMAGE& t = *tooltip_;
  for (int yy = 0; yy < t.height(); ++yy)
    for (int xx = 0; xx < t.width(); ++xx) t.row(yy)[xx] = 0xff050505;
  setfont(17, 0, "微软雅黑", &t);
  setbkmode(TRANSPARENT, &t);
  setcolor(0xfffcfcfc, &t);
  outtextxy(8, 5, title, &t);
  const int w = t.width() - 1, h = t.height() - 1;
  t.row(0)[0] = t.row(0)[w] = t.row(h)[0] = t.row(h)[w] = 0xff000000;
}

bool CTimelinePanel::OnDrag(InputState& input, int32_t x, int32_t y, int32_t dx, DragEvent event) {
  // The end releases the drag only if this panel held it, and clears input.dragRegion only then;
  // the return tells the caller whether the release was taken.
  if (event == kDragEnd) {
    const bool had = dragState == 1;
    dragState = 0;
    dragActive = 0;
    if (had) input.dragRegion = kDragNone;
    return had;
  }
  // Once held, every step scrolls, even when the pointer has left the panel.
  if (dragState == 1) {
    scroll += dx;
    return true;
  }
  // A drag is taken only when it starts inside the panel's full rectangle and no drag is active.
  if (!dragActive && x0 <= x && x < x0 + width && y0 <= y && y < y0 + height) {
    scroll += dx;
    dragState = 1;
    dragActive = 1;
    input.dragRegion = TIMELINE;
    return true;
  }
  return false;
}

void CTimelinePanel::OnWheel(int32_t delta) {
  // Ignored while an animation runs; only the sign of delta counts, so every notch scrolls the
  // same distance.
  if (animStepsLeft > 0) return;
  animStep = delta < 0 ? -48 : 48;
  animStepsLeft = 8;
}

// ---- rebinding --------------------------------------------------------------

void RebindTimelineMonth(const ObjectKey& monthKey) {
  // Only the upper bound of the year is checked; the month must lie in 1 to 12.
  if (monthKey.year >= kTimelineYears || monthKey.month < 1 || monthKey.month > 12) return;
  TimelineBindings* b = GetTimelineBindings(monthKey.year, monthKey.month);
  const TimelineMonth* month = GetTimelineMonth(monthKey.year, monthKey.month);
  if (!b || !month) return;
  CriticalSectionGuard guard(g_caseStoreLock);
  const uint32_t n = std::min<uint32_t>(month->entryCount, kTimelineEntries);
  // Every slot, old ones included, is reset to a default binding, and the vector grows to at least
  // n but never shrinks.
  b->slots.assign(std::max<size_t>(b->slots.size(), n), TimelineBinding{});
  b->count = n;
  // Frames, boards and cases are walked in index order, each count clamped to its table size, and
  // every case whose own key has this year and month is bound again.
  const uint32_t frames = std::min<uint32_t>(g_frameRoot.image.frameCount, kFrameNames);
  for (uint32_t f = 0; f < frames; ++f) {
    const uint32_t boards = std::min<uint32_t>(g_frameTable[f].header.boardCount, kBoardSlots);
    for (uint32_t bd = 0; bd < boards; ++bd) {
      const BoardRecord* board = GetBoardRecord(static_cast<int>(f), static_cast<int>(bd));
      if (!board) continue;
      const uint32_t cases = std::min<uint32_t>(board->caseCount, kCaseSlots);
      for (uint32_t s = 0; s < cases; ++s) {
        const CaseRecord* r = g_caseGrid.Record(static_cast<int>(f), static_cast<int>(bd), static_cast<int>(s));
        if (!r || r->ownKey.year != monthKey.year || r->ownKey.month != monthKey.month) continue;
        BindCaseToTimeline(NodeRef{kNodeCase, static_cast<int32_t>(f), static_cast<int32_t>(bd), static_cast<int32_t>(s)});
      }
    }
  }
}

void BuildTimelineLinkCurves() {
  if (g_timelinePanel) g_timelinePanel->BuildLinkCurves();
}

void TimelineSelectCase(const NodeRef& ref) {
  if (g_timelinePanel) g_timelinePanel->SelectCase(ref.kind, ref.frame, ref.board, ref.slot);
}

void TimelineRefresh() {
  if (g_timelinePanel) g_timelinePanel->Refresh();
}

void TimelineRebuildAround(const NodeRef& ref) {
  if (!g_timelinePanel) return;
  // Refresh resets the selection first so SelectCase's same-case check cannot skip the rebuild.
  g_timelinePanel->Refresh();
  g_timelinePanel->SelectCase(ref.kind, ref.frame, ref.board, ref.slot);
}
