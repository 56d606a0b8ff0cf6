#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <cstring>

// Literals are compiled to GBK, so "中文" here is four GBK bytes.
TEST(Gbk, RoundTripsThroughUtf8) {
  std::string gbk = "新建白板 abc";
  ASSERT_EQ(gbk.size(), 12u);
  std::string utf8 = GbkToUtf8(gbk);
  EXPECT_EQ(utf8, "\xE6\x96\xB0\xE5\xBB\xBA\xE7\x99\xBD\xE6\x9D\xBF abc");
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
}

TEST(Gbk, CharactersWithoutGbkFormBecomeQuestionMarks) {
  // U+1F600 (an emoji) has no GBK form; invalid UTF-8 neither.
  EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");
  EXPECT_EQ(Utf8ToGbk("a\xC3" "b"), "a?b");
}

TEST(Gbk, CutNeverSplitsACharacter) {
  std::string text = "ab中文";  // a b [D6 D0] [CE C4]
  EXPECT_EQ(GbkCutLength(text, 2), 2u);
  EXPECT_EQ(GbkCutLength(text, 3), 2u);  // would split 中
  EXPECT_EQ(GbkCutLength(text, 4), 4u);
  EXPECT_EQ(GbkCutLength(text, 5), 4u);
  EXPECT_EQ(GbkCutLength(text, 100), 6u);
  EXPECT_EQ(GbkPreviousCharStart(text, 6), 4u);
  EXPECT_EQ(GbkPreviousCharStart(text, 4), 2u);
  EXPECT_EQ(GbkPreviousCharStart(text, 2), 1u);
}

TEST(Gbk, CopyToFieldTerminatesAndZeroesTheRest) {
  char field[6];
  std::memset(field, 'x', sizeof field);
  GbkCopyToField(field, sizeof field, "ab中文");
  EXPECT_EQ(std::string(field), "ab中");
  EXPECT_EQ(field[4], 0);
  EXPECT_EQ(field[5], 0);
  EXPECT_EQ(FieldText("abc", 2), "ab");  // unterminated field stops at its end
}

// 0xFE is the last lead byte: stepping, cutting and conversion all take the
// byte after it as its second half; 0x80 and 0xFF stand alone.
TEST(Gbk, LeadBytesRunFrom0x81To0xFE) {
  for (uint8_t lead : {0x81, 0xFE}) {
    std::string text = std::string("a") + static_cast<char>(lead) + "\x50" + "b";
    EXPECT_EQ(GbkCharLength(text, 1), 2u) << +lead;
    EXPECT_EQ(GbkCutLength(text, 2), 1u) << +lead;
    EXPECT_EQ(GbkPreviousCharStart(text, 3), 1u) << +lead;
    char field[3];
    GbkCopyToField(field, sizeof field, text);
    EXPECT_STREQ(field, "a") << +lead;
  }
  for (uint8_t single : {0x80, 0xFF}) {
    std::string text = std::string("a") + static_cast<char>(single) + "\x50";
    EXPECT_EQ(GbkCharLength(text, 1), 1u) << +single;
    EXPECT_EQ(GbkCutLength(text, 2), 2u) << +single;
  }
  // FE 40 has a Unicode form (U+FA0C) and comes back; FE 5C has none and
  // becomes one '?', its second byte (a backslash) going with it.
  EXPECT_EQ(GbkToUtf8("\xFE\x40"), "\xEF\xA8\x8C");
  EXPECT_EQ(Utf8ToGbk("\xEF\xA8\x8C"), "\xFE\x40");
  EXPECT_EQ(GbkToUtf8("\xFE\x5C" "a"), "?a");
  // A lead byte whose next byte cannot end a pair stands alone: that byte
  // is kept (a quote must survive into a JSON body, a line feed into a line).
  const struct {
    const char* gbk;
    const char* utf8;
  } lone[] = {
      {"x\x81\"y", "x?\"y"}, {"\x81\n", "?\n"}, {"\xFE\x7F", "?\x7F"}, {"\x81\x3F", "??"}, {"\x81", "?"},
  };
  for (const auto& c : lone) EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.gbk;
}
