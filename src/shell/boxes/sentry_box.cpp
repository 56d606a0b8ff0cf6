// The sentry boxes: a new sentry, or an existing one moved to a new date.
#include <algorithm>
#include <cstdio>

#include "analysis/assessment_window.h"
#include "board/cards/shown_cards.h"
#include "board/panels/right_bar.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/line_editor_draw.h"
#include "platform/text.h"
#include "shell/bars/ticker.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/command_targets.h"
#include "shell/view/skin.h"
#include "storage/date_shift.h"
#include "storage/sentry_store.h"

namespace {

// DaysOf clamps to 0..kMaxDays, so the uint8_t casts into stamp.hour and stamp.minute in
// ConfirmSentryBox never wrap: a typed 300 is stored as 255.
constexpr int kMaxDays = 255;  // the stamp keeps one byte for each count
// Indexed by CurrentSkinColumn() in DrawSentryBox, so it needs one entry for each skin.
constexpr color_t kPreviewColour[kSkinCount] = {0xFFBCA0BE, 0xFFBCA0BE, 0xFF7CC0ED, 0xFF000000};

// This order indexes fields, textPos and kClickAreas, and ResetFields sizes the fields in it;
// kYear, kMonth and kDay must stay consecutive because DrawSentryBox reaches them as kYear + k.
enum SentryField : int { kName = 0, kYear, kMonth, kDay, kBefore, kAfter };

struct ClickArea {
  int left, top, right, bottom;  // around the text position, exclusive
};
// For the name field at text position (px, py), a click counts inside the rectangle from (px - 8,
// py - 8), 232 wide and 30 high; for the year field it is from (px - 14, py - 14), 57 wide and 30
// high.
constexpr ClickArea kClickAreas[kNewBoxFields] = {
    {-8, -8, 224, 22}, {-14, -14, 43, 16}, {-12, -12, 26, 18},
    {-12, -12, 26, 18}, {-8, -8, 30, 22},  {-8, -8, 30, 22},
};

// The three texts are drawn above the year, month and day fields, so they keep showing the stamp's
// date while the fields are edited.
void SetPlaceholders(NEWBOX& b) {
  std::snprintf(b.placeholders[0], sizeof b.placeholders[0], "%d", b.stamp.year);
  std::snprintf(b.placeholders[1], sizeof b.placeholders[1], "%d", b.stamp.month);
  std::snprintf(b.placeholders[2], sizeof b.placeholders[2], "%d", b.stamp.day);
}

void SetNumber(TextField& field, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  field.SetText(text);
}

// FieldNumber gives 0 for an empty field, so empty, "-5" and "0" all give 0 days, and "999" gives
// 255.
int DaysOf(const TextField& field) { return std::clamp(FieldNumber(field), 0, kMaxDays); }

// The stamp with the date the box names: its own date (mode 0), or the
// typed one (mode 1) as remainders, then the defaults: a negative or zero
// part takes its default, never a date outside the calendar.
ObjectKey ChosenDate(const NEWBOX& b) {
  const bool typed = b.dateMode == 1;
  // The remainders keep each typed part below its bound before NormaliseSentryDate runs: a month
  // of 14 becomes 1 and a day of 40 becomes 8, while a month of 13 becomes 0 and then takes the
  // default 1.
  int year = typed ? FieldNumber(b.fields[kYear]) % 9999 : b.stamp.year;
  int month = typed ? FieldNumber(b.fields[kMonth]) % 13 : b.stamp.month;
  int day = typed ? FieldNumber(b.fields[kDay]) % 32 : b.stamp.day;
  NormaliseSentryDate(&year, &month, &day);
  // Starting from the stamp keeps its other parts; only the three date parts are replaced.
  ObjectKey date = b.stamp;
  date.year = static_cast<uint16_t>(year);
  date.month = static_cast<uint8_t>(month);
  date.day = static_cast<uint8_t>(day);
  return date;
}

// The transparent colour of a mode mark: black for the dark set, whose
// marks stand on black; the light set's marks are opaque on the explorer
// panel's grey (the explorer copies them as they are), so that grey, read
// from the corner, is keyed out here and the box's own ground shows.
color_t ModeMarkKey(PCIMAGE mark) {
  // A null or empty mark has no corner pixel to read, so it takes black, the dark set's key.
  if (!mark || mark->width() <= 0 || mark->height() <= 0) return 0xFF000000;
  return getpixel(0, 0, mark);
}

}  // namespace

// A year outside 1..9998 takes the fixed default and a month outside 1..12 becomes 1. The day is
// then cut to the month's last day, so day 31 of month 4 becomes 30. February has 29 days when the
// year divides by 4, so month 2, day 30 of year 5 becomes day 28.
void NormaliseSentryDate(int* year, int* month, int* day) {
  if (*year <= 0 || *year > 9998) *year = 2020;
  if (*month <= 0 || *month > 12) *month = 1;
  if (*day <= 0) *day = 1;
  int last = 31;
  if (*month == 2) last = *year % 4 == 0 ? 29 : 28;
  else if (*month == 4 || *month == 6 || *month == 9 || *month == 11) last = 30;
  *day = std::min(*day, last);
}

// The box is 616 pixels wide and 343 high, centred in the window. Every field and mark position is
// an offset from its top-left corner, so the whole layout moves together when the window size
// changes.
void LayoutSentryBox(NEWBOX& b, int32_t W, int32_t H) {
  b.x0 = W / 2 - 308;
  b.y0 = H / 2 - 171;
  b.x1 = W / 2 + 308;
  b.y1 = H / 2 + 172;
  b.okX = W / 2 - 50;
  b.okY = b.y1 - 55;
  b.closeX = b.x1 - 47;
  b.closeY = b.y0 + 2;
  const int x0 = b.x0, y0 = b.y0;
  b.textPos[kName] = {x0 + 107, y0 + 66};
  b.textPos[kYear] = {x0 + 49, y0 + 230};
  b.textPos[kMonth] = {x0 + 143, y0 + 230};
  b.textPos[kDay] = {x0 + 219, y0 + 230};
  b.textPos[kBefore] = {x0 + 401, y0 + 154};
  b.textPos[kAfter] = {x0 + 517, y0 + 154};
  b.modeMark[0] = {x0 + 28, y0 + 115};
  b.modeMark[1] = {x0 + 28, y0 + 188};
}

void OpenSentryBox(NEWBOX& b, int32_t type, int32_t index) {
  // The limits follow SentryField order: name, year, month, day, days before, days after.
  b.ResetFields({31, 5, 3, 3, 4, 4});
  LayoutSentryBox(b, g_window.width, g_window.height);
  // A new sentry starts with the date of a fresh key (mode 0), zero days on both sides and the
  // caret on the name.
  if (type == BOX_NEW_SENTRY) {
    b.dateMode = 0;
    MakeObjectKey(0, &b.stamp);
    SetNumber(b.fields[kBefore], 0);
    SetNumber(b.fields[kAfter], 0);
    b.current = kName;
  } else {
    // A redeploy starts in typed-date mode on the year field. When no record exists at index, the
    // stamp is an empty key, the fields stay as reset and target stays kNone, so a confirm finds
    // no record and writes nothing.
    const SentryRecord* s = GetSentryRecord(index);
    b.dateMode = 1;
    b.stamp = s ? s->date : ObjectKey{};
    if (s) {
      b.fields[kName].SetText(FieldText(s->name, sizeof s->name));
      SetNumber(b.fields[kBefore], s->daysBefore);
      SetNumber(b.fields[kAfter], s->daysAfter);
      // The sentry's key at opening, so a confirm after a peer has deleted or replaced this sentry
      // writes nothing.
      b.target = MenuTarget::OfSentry(index);
    }
    b.current = kYear;
  }
  // Set only after the stamp is final, because the placeholders are read from it.
  SetPlaceholders(b);
  b.message = kMessageNone;
}

void SentryBoxClick(NEWBOX& b, const PointerFrame& pointer) {
  for (int i = 0; i < kNewBoxFields; ++i) {
    const ClickArea& a = kClickAreas[i];
    const Point p = b.textPos[i];
    // The first field whose area holds the click takes the caret and ends the click, so a click
    // inside a field never changes the date mode.
    if (ClickedOn({p.x + a.left, p.y + a.top, a.right - a.left, a.bottom - a.top}, pointer)) {
      b.current = i;
      return;
    }
  }
  for (int m = 0; m < 2; ++m) {
    const Point p = b.modeMark[m];
    // Each mark reacts inside 140 by 20 pixels from its top-left; the two marks are 73 pixels
    // apart, so at most one matches.
    if (ClickedOn(AreaFrom(p.x, p.y, 140, 20), pointer)) b.dateMode = m;
  }
}

// Returns false only when creating a new sentry fails. A redeploy returns true even when it writes
// nothing. The day counts travel in the stamp's hour and minute.
bool ConfirmSentryBox(NEWBOX& b) {
  b.stamp = ChosenDate(b);
  const int before = DaysOf(b.fields[kBefore]);
  const int after = DaysOf(b.fields[kAfter]);
  b.stamp.hour = static_cast<uint8_t>(before);
  b.stamp.minute = static_cast<uint8_t>(after);
  // Held as a std::string so CreateSentry and SetSentryName get a NUL-terminated c_str() from the
  // field's text.
  const std::string name(b.fields[kName].Text());

  if (b.type == BOX_NEW_SENTRY) {
    const int index = CreateSentry(name.c_str(), b.stamp);
    if (index < 0) return false;
    // The clock and the right bar list are brought up to date before the creation is queued for
    // peers.
    DrawSentryClock(index);
    RightBarSentriesChanged(false);
    RightBarLayoutList();
    QueueNameEvent(NewProblemEvent(NEW_SENTRY, index), name, &b.stamp);
    return true;
  }

  // Redeploy: only the sentry the box was opened for.
  const int i = b.index;
  // A target that was never set is kNone, for which StillThere answers true; GetSentryRecord then
  // decides.
  if (!b.target.StillThere()) return true;
  SentryRecord* s = GetSentryRecord(i);
  if (!s) return true;
  // An empty name keeps the stored name, while the date and both day counts are always
  // overwritten.
  if (!name.empty()) SetSentryName(i, name.c_str());
  s->date = b.stamp;
  s->daysBefore = before;
  s->daysAfter = after;
  SaveSentry(i);
  RightBarSelection sel;
  const bool selected =
      GetRightBarSelection(&sel) && sel.sentry == i;
  // Only a sentry the right bar has selected gets its window, the timelines, its highlights and
  // the pulse recomputed; any other only has its clock redrawn.
  if (selected) {
    ComputeSentryWindow(i);
    RefreshAssessmentTimelines();
    DrawSentryClock(i);
    ApplySentryHighlights(i);
    RestartWatchPulse();
  } else {
    DrawSentryClock(i);
  }
  // The name is read back from the record, so after an empty entry the event carries the name that
  // was kept.
  QueueNameEvent(NewProblemEvent(RENAME_SENTRY, i), FieldText(s->name, sizeof s->name), &b.stamp);
  return true;
}

// The current field is drawn last through the line editor, so its caret and selection lie above
// the rest.
void DrawSentryBox(NEWBOX& b) {
  const int skin = CurrentSkinColumn();
  for (int m = 0; m < 2; ++m) {
    PCIMAGE mark = b.modeImages[b.dateMode == m ? 1 : 0];
    putimage_alphatransparent(nullptr, mark, b.modeMark[m].x, b.modeMark[m].y, ModeMarkKey(mark),
                              b.dateMode == m ? 255 : 0x5F);
  }
  setbkmode(TRANSPARENT);
  setcolor(NewBoxTitleColour(skin));
  setfont(14, 0, "微软雅黑");
  outtextxy(b.x0 + 11, b.y0 + 8, b.type == BOX_NEW_SENTRY ? "新建「岗哨」" : "重新投放岗哨");
  setfont(14, 0, "宋体");
  setcolor(NewBoxFieldColour(skin));
  // The placeholders share the date fields' x positions, one row above them at y0 + 153.
  for (int k = 0; k < 3; ++k) outtextxy(b.textPos[kYear + k].x, b.y0 + 153, b.placeholders[k]);
  for (int i = 0; i < kNewBoxFields; ++i)
    if (i != b.current) outtextxy(b.textPos[i].x, b.textPos[i].y, b.fields[static_cast<size_t>(i)].Text());

  // The preview: the window a confirm would store.
  const ObjectKey base = ChosenDate(b);
  // ChosenDate and DaysOf are the same calls ConfirmSentryBox makes. The start is the base shifted
  // with -1 by the days-before count, and the end is shifted with 1 by the days-after count.
  const ObjectKey start = ShiftDateKey(-1, DaysOf(b.fields[kBefore]), base);
  const ObjectKey end = ShiftDateKey(1, DaysOf(b.fields[kAfter]), base);
  char preview[80];
  std::snprintf(preview, sizeof preview, "%d. %d. %d - %d. %d. %d", start.year, start.month,
                start.day, end.year, end.month, end.day);
  setfont(14, 0, "微软雅黑");
  setcolor(kPreviewColour[skin]);
  outtextxy(b.x0 + 368, b.y0 + 210, preview);
  // The underline runs the measured width of the preview text, 23 pixels below the text's top.
  line(b.x0 + 368, b.y0 + 233, b.x0 + 368 + textwidth(preview), b.y0 + 233);

  setfont(14, 0, "宋体");
  const FieldLook look{NewBoxFieldColour(skin), NewBoxSelectionText(skin), NewBoxSelectionBack(skin), 15};
  DrawLineEditor(b.Field(), nullptr, b.textPos[b.current], look, g_caretBlink.Shown());
}
