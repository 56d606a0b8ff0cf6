#include "storage/date_shift.h"

#include <cstdlib>

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void StepMonth(ObjectKey* stamp, int direction) {
  if (direction < 0) {
    if (stamp->month <= 1) {
      stamp->month = 12;
      stamp->year = static_cast<uint16_t>(stamp->year - 1);
    } else {
      stamp->month = static_cast<uint8_t>(stamp->month - 1);
    }
  } else {
    if (stamp->month >= 12) {
      stamp->month = 1;
      stamp->year = static_cast<uint16_t>(stamp->year + 1);
    } else {
      stamp->month = static_cast<uint8_t>(stamp->month + 1);
    }
  }
}

}  // namespace

int DaysInMonthOfStamp(const ObjectKey& stamp) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (stamp.month < 1 || stamp.month > 12) return 0;
  if (stamp.month == 2 && IsLeapYear(stamp.year)) return 29;
  return kDays[stamp.month - 1];
}

ObjectKey ShiftDateKey(int direction, int days, const ObjectKey& stamp) {
  ObjectKey out = stamp;
  // A stamp from a file or a peer may hold any bytes: with no month length
  // to count against, the month walk below would never end.
  int length = DaysInMonthOfStamp(out);
  if (length == 0 || out.day < 1 || out.day > length || days < 0) return out;
  // Whole 400-year cycles (146,097 days) move only the year, so a huge day
  // count from a file costs no more than a small one.
  constexpr int kCycleDays = 146097;
  int cycles = days / kCycleDays;
  days -= cycles * kCycleDays;
  out.year = static_cast<uint16_t>(out.year + (direction < 0 ? -400 : 400) * cycles);
  if (direction < 0) {
    int d = out.day - days;
    while (d <= 0) {
      StepMonth(&out, -1);
      d = DaysInMonthOfStamp(out) - std::abs(d);
    }
    out.day = static_cast<uint8_t>(d);
  } else {
    int r = DaysInMonthOfStamp(out) - out.day - days;
    if (r >= 0) {
      out.day = static_cast<uint8_t>(out.day + days);
      return out;
    }
    int remembered;
    do {
      StepMonth(&out, +1);
      remembered = std::abs(r);
      r = DaysInMonthOfStamp(out) - remembered;
    } while (r < 0);
    out.day = static_cast<uint8_t>(remembered);
  }
  return out;
}
