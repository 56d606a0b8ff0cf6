/*
 * Small C-string and date helpers, each checking for null input before touching memory.
 */
#include "storage/utilities.h"

#include <cstring>

int StringsEqual(const char* a, const char* b) {
  if (!a || !b) return a == b ? 1 : 0;
  return std::strcmp(a, b) == 0 ? 1 : 0;
}

int FindSubstring(const char* text, const char* pattern) {
  if (!text || !pattern) return kNotFound;
  size_t n = std::strlen(text);
  size_t m = std::strlen(pattern);
  if (m > n) return kNotFound;
  // Tries each start i from 0 to n - m. For example, "ab" in "xab" matches at i = 1.
  for (size_t i = 0; i + m <= n; ++i)
    if (std::memcmp(text + i, pattern, m) == 0) return static_cast<int>(i);
  return kNotFound;
}

int HasHttpPrefix(const char* text) {
  if (!text) return 0;
  const char* want = "http";
  for (int i = 0; i < 4; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != want[i]) return 0;  // also stops at the terminator
  }
  return 1;
}

void ZeroMemoryBlock(void* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(size));
}

int DayOfWeek(int year, int month, int day) {
  // January and February count as months 13 and 14 of the year before.
  if (month == 1 || month == 2) {
    month += 12;
    year -= 1;
  }
  // Example: year 2024, month 1, day 1 becomes month 13 of 2023. The sum is 1 + 26 + 8 + 2023 +
  // 505 - 20 + 5 = 2548, which is 0 mod 7, so the result is 1.
  int w = (day + 2 * month + 3 * (month + 1) / 5 + year + year / 4 - year / 100 + year / 400) % 7;
  return w + 1;
}
