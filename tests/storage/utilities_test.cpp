#include "storage/utilities.h"

#include <gtest/gtest.h>

TEST(Utilities, FindSubstring) {
  struct Row {
    const char* text;
    const char* pattern;
    int at;
  } rows[] = {
      {"abcabc", "ca", 2}, {"ab", "abc", -1}, {"abc", "", 0}, {"", "", 0},
      {"abc", "abc", 0},   {"abc", "d", -1},  {"xxab", "ab", 2},
  };
  for (const Row& r : rows) EXPECT_EQ(FindSubstring(r.text, r.pattern), r.at) << r.text;
  // Byte for byte, with no character alignment: the pattern may start on a
  // trail byte. 中 is D6 D0, 文 is CE C4.
  EXPECT_EQ(FindSubstring("中文", "\xD0\xCE"), 1);
}

TEST(Utilities, HasHttpPrefix) {
  for (const char* yes : {"http://a", "HTTPS://b", "hTtP", "httpx"}) EXPECT_EQ(HasHttpPrefix(yes), 1) << yes;
  for (const char* no : {"ftp://a", "htt", "", " http", "h"}) EXPECT_EQ(HasHttpPrefix(no), 0) << no;
  EXPECT_EQ(HasHttpPrefix(nullptr), 0);
}

TEST(Utilities, DayOfWeek) {
  EXPECT_EQ(DayOfWeek(2024, 1, 1), 1);   // Monday
  EXPECT_EQ(DayOfWeek(2024, 2, 29), 4);  // Thursday
  EXPECT_EQ(DayOfWeek(2000, 3, 1), 3);   // Wednesday
  EXPECT_EQ(DayOfWeek(2023, 12, 31), 7); // Sunday
}

TEST(Utilities, StringsEqualAndZeroMemory) {
  EXPECT_EQ(StringsEqual("白板", "白板"), 1);
  EXPECT_EQ(StringsEqual("白板", "白"), 0);
  char buffer[4] = {'a', 'b', 'c', 'd'};
  ZeroMemoryBlock(buffer, 0);
  ZeroMemoryBlock(buffer, -3);
  ZeroMemoryBlock(nullptr, 4);
  EXPECT_EQ(buffer[0], 'a');
  ZeroMemoryBlock(buffer, 3);
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(buffer[3], 'd');
}
