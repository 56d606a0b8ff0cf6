// The three-way merge of card bodies: what each side changed survives, both
// texts of a span changed on both sides are kept in the order asked for
// (and merges made on two copies end alike),
// the body's units stay whole, and the caret keeps to the typist's text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/body/body_merge.h"
#include "board/body/body_units.h"

namespace {

struct MergeRow {
  const char* name;
  std::string base, mine, theirs;
  size_t mineCaret;
  std::string theirsFirst, mineFirst;  // the merged text for each order
  size_t caretTheirsFirst, caretMineFirst;
};

// 中 文 两 in GBK.
const std::string kZhong = "\xD6\xD0", kWen = "\xCE\xC4", kLiang = "\xC1\xBD";

TEST(BodyMergeTest, EachSidesChangesSurviveInEitherOrder) {
  const MergeRow rows[] = {
      {"insertions at different places", "abc", "aXbc", "abcY", 2, "aXbcY", "aXbcY", 2, 2},
      {"insertions at one place", "ab", "aXYb", "aZb", 3, "aZXYb", "aXYZb", 4, 3},
      {"a deletion here and an insertion elsewhere", "hello big world", "hello world", "hello big world!", 5,
       "hello world!", "hello world!", 5, 5},
      {"an insertion inside a run erased here keeps the erasure", "hello world", "hello", "hello big world", 5,
       "hello big ", "hello big ", 5, 5},
      {"their deletion, nothing changed here", "abcdef", "abcdef", "abef", 6, "abef", "abef", 4, 4},
      {"the same change on both", "abc", "abXc", "abXc", 3, "abXc", "abXc", 3, 3},
      {"one of a run of letters erased on both is one erasure", "helllo", "hello", "hello", 4, "hello", "hello", 4,
       4},
      {"their insertion at the caret goes after it", "ab", "ab", "aQb", 1, "aQb", "aQb", 1, 1},
      {"a span both replaced keeps both", "one two three", "one 2 three", "one II three", 5,
       "one II 2 three", "one 2 II three", 8, 5},
      {"two-byte characters both replaced stay whole", kZhong, kWen, "\xD6\xD1", 2, "\xD6\xD1" + kWen,
       kWen + "\xD6\xD1", 4, 2},
      {"a character replaced there and one written after it here", kZhong, kZhong + kWen, "\xD6\xD1", 4,
       "\xD6\xD1" + kWen, "\xD6\xD1" + kWen, 4, 4},
      {"characters sharing a lead byte", kZhong + kLiang, kZhong + kWen + kLiang, kLiang + kWen, 4,
       kWen + kLiang + kWen, kWen + kLiang + kWen, 2, 2},
      {"an item line is one unit", "a\n**img:01\nb", "a\n**img:02\nb", "a\n**img:01\nbc", 0,
       "a\n**img:02\nbc", "a\n**img:02\nbc", 0, 0},
      {"item lines changed on both stay whole", "a\n**img:01\nb", "a\n**img:02\nb", "a\n**img:03\nb", 11,
       "a\n**img:03\n**img:02\nb", "a\n**img:02\n**img:03\nb", 20, 11},
      {"both empty to begin with", "", "mine", "theirs", 4, "theirsmine", "minetheirs", 10, 4},
      {"a word both changed apart, the caret in it", "the cat sat", "the bat sat", "the cats sat", 5,
       "the bats sat", "the bats sat", 5, 5},
      {"a word both changed in the same letters, the caret in it", "x hello y", "x help y", "x yellow y", 5,
       "x yellow help y", "x help yellow y", 12, 5},
      {"a line's last word both replaced stays two words", "w1 w2\nw3", "w1 m5\nw3", "w1 t9\nw3", 5,
       "w1 t9 m5\nw3", "w1 m5 t9\nw3", 8, 5},
  };
  for (const MergeRow& row : rows) {
    SCOPED_TRACE(row.name);
    const BodyMerge first = MergeBodies(row.base, row.mine, row.theirs, row.mineCaret, BothChanged::kTheirsFirst);
    EXPECT_EQ(first.text, row.theirsFirst);
    EXPECT_EQ(first.caret, row.caretTheirsFirst);
    const BodyMerge second = MergeBodies(row.base, row.mine, row.theirs, row.mineCaret, BothChanged::kMineFirst);
    EXPECT_EQ(second.text, row.mineFirst);
    EXPECT_EQ(second.caret, row.caretMineFirst);
    // The copy on the other side, merging the same two with the order
    // turned round, ends with the same text.
    EXPECT_EQ(MergeBodies(row.base, row.theirs, row.mine, 0, BothChanged::kMineFirst).text, row.theirsFirst);
    EXPECT_EQ(MergeBodies(row.base, row.theirs, row.mine, 0, BothChanged::kTheirsFirst).text, row.mineFirst);
  }
}

// Two copies merging the same texts, each from its own side, the lesser
// text first where both changed: both end with `merged`.
struct SameTextsRow {
  const char* name;
  std::string base, mine, theirs, merged;
};

void ExpectEitherSideGives(const std::vector<SameTextsRow>& rows) {
  for (const SameTextsRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(MergeBodies(row.base, row.mine, row.theirs, 0, BothChanged::kLesserFirst).text, row.merged);
    EXPECT_EQ(MergeBodies(row.base, row.theirs, row.mine, 0, BothChanged::kLesserFirst).text, row.merged);
  }
}

// Typists typing key by key into one another's half-typed words: a word
// three texts ran into ("b0cxa0": b's "b0", c's "c" with a letter "x" it
// later erased, a's "a0"), each side typing in it and erasing in it where
// the other did not. Matched letter by letter, each typist's letters
// stand as it left them: the erased "x" stays out, nothing stands twice.
TEST(BodyMergeTest, TypingInsideAWordTextsRanIntoIsMergedLetterByLetter) {
  ExpectEitherSideGives({
      {"one typed after a piece, the other erased a letter and typed after the word", "b0cxa0", "b0c0 c1 xa0",
       "b0 ca0 a1 x", "b0 c0 c1 a0 a1 x"},
      // b's "x" and a's "xa" ran together; both erased b's "x" and typed
      // where it stood, and after a's "xa": before, each side's word whole
      // with "xa" in both.
      {"both typed where a letter both erased stood, and after the word", "b0 xxa", "b0 b1 xab4", "b0 c0 cxa0 ",
       "b0 b1 c0 cxa0 b4"},
      // c's "x" and a's "xa" ran together; c erased its "x" and typed where
      // it stood, a erased its own "x" and typed after its "a". a's "xa0"
      // is c's "x" with a's "a" typed on, not the "xa" c kept: before, both
      // read as erasing c's "x", and a's came back ("c1 c2 c3 xa0 a1 ").
      {"each erased its own of two equal letters", "c1 xxa", "c1 xa0 a1 ", "c1 c2 c3 xa", "c1 c2 c3 a0 a1 "},
      // c's "xc" and a's "x" ran together; a erased its "x" and typed on,
      // c erased its "xc". c's "x" left could be either: it is the one a
      // kept, as a's erasure could be of no other. Before, both read as
      // erasing a's "x", and the merge kept both words ("x xca0 ").
      {"one erased a letter the other's erasure could stand apart from", "c0 c1 xcx", "c0 c1 xca0 ", "c0 c1 x",
       "c0 c1 a0 "},
      // c typed on from its "c" of "b0c"; b typed inside that word and a
      // after it: before, b's change of the word, then c's typing after
      // it, c's "c0" split round a's word ("b0 b1 ca0 0 c1 ").
      {"one typed on from a word the other only typed inside and after", "b0c", "b0c0 c1 ", "b0 b1 ca0 ",
       "b0 b1 c0 c1 a0 "},
      // b typed "0 xb1" between the letters of "bc0" and a typed right
      // after it; c typed after its "c0": before, the word b changed
      // stood whole with a's text run into it and c's after it
      // ("b0 xb1c0a0 a1  c1 c5 ").
      {"one typed between a word's letters and after it, the other after it", "bc0", "b0 xb1c0a0 a1 ",
       "bc0 c1 c5 ", "b0 xb1c0 c1 c5 a0 a1 "},
      // Each erased letters the other kept and typed: before, the span
      // was merged word by word, and the "xb" one erased stood again
      // ("b0 b1 xba0 a1 "); so too the "xa0" the other erased, with its
      // typing put before the whole line (" cx b0 xbc0xa0").
      {"both typed, each erasing letters the other kept", "b0 xbxa0 ", "b0 b1 xa0 ", "b0 xba0 a1 ",
       "b0 b1 a0 a1 "},
      {"one typed between a word's letters, the other erased its end and typed", "b0c0xa0", "b0 xbc0xa0",
       "b0c0 cx", "b0 xbc0 cx"},
      // b typed "5 " inside "bc0", and a typed right after c's "c" while
      // c typed "1 c2 …" there: the space after "b5" is not the base's
      // after "bc0", and the "c" a typed on is that of "ca0". Before, the
      // base's "c" was read as that of "c0", c's word split round a's
      // text ("b4 b5 c0 ca0 a1 a2 a3 a41 c2 c3 c4 ").
      {"both typed on from a word, a space matched elsewhere", "b4 bc0 c", "b4 bc0 c1 c2 c3 c4 ",
       "b4 b5 c0 ca0 a1 a2 a3 a4", "b4 b5 c0 c1 c2 c3 c4 a0 a1 a2 a3 a4"},
      // c typed "xc" right before a's "xa0" and a erased its "x": typing
      // that could stand before the word or inside it ("x" + "cx" +
      // "a0") stands before it. Inside, a's erasure took c's "x" and left
      // its own ("cxa0 ").
      {"one typed before a word what began with its letter, the other erased that letter", "c0 c1 xa0",
       "c0 c1 a0 ", "c0 c1 xcxa0", "c0 c1 xca0 "},
  });
}

// Only typing next to typing is matched so: a span one side wrote past 64
// words and marks, or past 256 bytes, is merged word by word, each side's
// text whole (the erased "x" back with it), every word kept, alike from
// either side.
TEST(BodyMergeTest, TypingInsideARunTogetherWordIsMatchedByLettersUpToABound) {
  const struct {
    int words;
    size_t letters;  // of each word typed
    bool byLetters;
  } rows[] = {{20, 4, true}, {30, 4, false}, {8, 28, true}, {10, 28, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.words << " words of " << row.letters + 1 << " bytes");
    std::string words;
    for (int i = 0; i < row.words; ++i) words += "m" + std::string(row.letters - 3, 'q') + std::to_string(100 + i) + " ";
    const std::string mine = "b0c0 c1 " + words + "xa0", theirs = "b0 ca0 a1 x";
    const std::string merged = row.byLetters ? "b0 c0 c1 " + words + "a0 a1 x" : theirs + " " + mine;
    ExpectEitherSideGives({{"typing after a piece of the word", "b0cxa0", mine, theirs, merged}});
  }
}

// Copies merging the same texts each from its own side, and later merging
// those merges: the lesser text first in a span both changed, an insertion
// placed at the last place it could stand, and a run one merge placed
// elsewhere taken as moved, with the text typed after it. Each row ends
// alike from either side, every text once.
TEST(BodyMergeTest, MergesOfTheSameTextsEndAlikeFromEitherSide) {
  ExpectEitherSideGives({
      {"both put text in at one place", "ab", "aXYb", "aZb", "aXYZb"},
      // Taken alone, ";c0" could stand before the last ';': then c0 would
      // go before b2 here and after it on a copy without a1.
      {"an insertion that could stand at two places", "a0;b0;b1;", "a0;a1;b0;b1;c0;", "a0;b0;b1;b2;b3;",
       "a0;a1;b0;b1;b2;b3;c0;"},
      {"the same without the other insertion", "a0;b0;b1;", "a0;b0;b1;c0;", "a0;b0;b1;b2;b3;",
       "a0;b0;b1;b2;b3;c0;"},
      // c2, typed after c1, goes with c0 and c1 where the merge moved them,
      // not to their old place after b3.
      {"a merge that put two texts the other way round", "a0;a1;b0;b1;b2;b3;c0;c1;",
       "a0;a1;a2;c0;c1;b0;b1;b2;b3;", "a0;a1;b0;b1;b2;b3;c0;c1;c2;", "a0;a1;a2;c0;c1;c2;b0;b1;b2;b3;"},
      {"a deletion with an insertion in its span keeps both changes", "hello world", "hello", "hello big world",
       "hello big "},
      // c0 and c1 moved after b3 by one merge, while b4.. and c6.. were
      // typed there on the other side: c2..c5, typed after c1, go with the
      // run, and the run goes first, so that c6 still follows c5.
      {"a run moved to where the other side typed", "a0;a1;a2;c0;c1;b0;b1;b2;b3;",
       "a0;a1;a2;a3;a4;a5;b0;b1;b2;b3;c0;c1;", "a0;a1;a2;c0;c1;c2;c3;c4;c5;b0;b1;b2;b3;b4;b5;b6;c6;c7;c8;",
       "a0;a1;a2;a3;a4;a5;b0;b1;b2;b3;c0;c1;c2;c3;c4;c5;b4;b5;b6;c6;c7;c8;"},
      // Both sides moved b0 before c0 (each had merged the same versions
      // alike) and typed round it: b0 stands once.
      {"a run both sides moved to one place", "a0;a1;a2;a3;c0;c1;b0;", "a0;a1;a2;a3;b0;b1;b2;b3;c0;c1;",
       "a0;a1;a2;a3;a4;b0;c0;c1;c2;c3;c4;", "a0;a1;a2;a3;a4;b0;b1;b2;b3;c0;c1;c2;c3;c4;"},
      // Typed on the last line, before the last closing line feed; the
      // layout added two after the typing on each side: each side's
      // typing went on a line of its own.
      {"typing on the last line, the layout's line feeds added after it", "abc\n\n\n", "abc\n\na0 \n\n\n",
       "abc\n\nb0 \n\n\n", "abc\n\na0 b0 \n\n\n"},
      {"the same from the body's end, before its closing line feeds", "a0;c0;c1;b0;\n\n\n",
       "a0;b0;b1;b2;c0;c1;\n\n\n", "a0;b0;c0;c1;c2;\n\n\n", "a0;b0;b1;b2;c0;c1;c2;\n\n\n"},
      // Each side typed right after a run of the base that the other
      // moved, and the two texts carried with their runs land at one
      // place: the lesser stands first, whichever side carried it (in the
      // order carried, each copy put its own first).
      {"texts both sides carried to one place", "d g h;e f\ne fe fef", "cg e fh;e f", "e f;d g h;;e fe fef",
       "e f;cg ;h;e f"},
      // The run stands at two places: no place is the run's, b2 stays once.
      {"text after a moved run found twice stays in its span", "a0;b0;b1;c0;", "a0;a1;c0;b0;b1;c1;b0;b1;",
       "a0;b0;b1;b2;c0;", "a0;a1;c0;b0;b1;b2;c1;b0;b1;"},
      // A word three typists ran into: one side erased its last "0 ", the
      // other typed inside it; each side's pieces of it tell a cut. From
      // mine's side first it was cut before the last "0" (held at the end
      // of "b0c0"), and the typing inside the word and the erasure were
      // both lost ("b0cxa0 ").
      {"a word both changed, cut where either side tells it", "bc0xa0 ", "bc0xa", "b0c0 xa0 ", "b0c0 xa"},
      // The "0" that ends a's "xa0" is not c's "0" of "c0" for a cut.
      {"digits a word ends with tell no cut", "b0 c0xa0", "b0 c0 c1 xc2xa0", "b0 c0xa", "b0 c0 c1 xc2xa"},
  });
}

// Words run into one another from a few shared pieces ("b0", "xa", "c"),
// each side keeping a head or a tail of the base word, typing words of its
// own, or both: wherever the pieces tell a word was cut, the merge does
// not depend on which side is mine.
TEST(BodyMergeTest, WordsRunTogetherMergeAlikeFromEitherSide) {
  static const char* const kPieces[] = {"ab", "bc", "c0", "xa", "a0", "b0", "x", "0", "c", "ab0", "bcx"};
  std::mt19937 draw(1);
  const auto word = [&] {
    std::string w;
    for (size_t n = 1 + draw() % 3; n > 0; --n) w += kPieces[draw() % std::size(kPieces)];
    return w;
  };
  for (int i = 0; i < 3000; ++i) {
    const std::string baseWord = word();
    const auto side = [&] {
      std::string text;
      for (size_t n = 1 + draw() % 3; n > 0; --n) {
        const size_t at = draw() % (baseWord.size() + 1);
        const uint32_t kind = static_cast<uint32_t>(draw() % 3);
        std::string w = kind == 0 ? baseWord.substr(0, at) : kind == 1 ? baseWord.substr(at) : word();
        if (draw() % 2 == 0) w += word();
        text += w + " ";
      }
      return text;
    };
    const std::string base = baseWord + " ", mine = side(), theirs = side();
    SCOPED_TRACE("base [" + base + "] mine [" + mine + "] theirs [" + theirs + "]");
    EXPECT_EQ(MergeBodies(base, mine, theirs, 0, BothChanged::kLesserFirst).text,
              MergeBodies(base, theirs, mine, 0, BothChanged::kLesserFirst).text);
  }
}

// Changes of the two sides that only meet are each kept as made: what one
// side took out stays out though the other wrote right before or after it.
// A word both changed is merged character by character only where the two
// changes stand apart; else both words are kept whole, never mixed.
TEST(BodyMergeTest, ChangesThatMeetKeepEachSidesWordsWhole) {
  ExpectEitherSideGives({
      {"text written after what the other took out", "x;a0;", "x;a0;b1;", "x;", "x;b1;"},
      {"text written before what the other took out", "x;a0;y;", "x;b1;a0;y;", "x;y;", "x;b1;y;"},
      {"two deletions that meet", "a1;a0;b10;", "a1;a0;", "a1;b10;", "a1;"},
      {"text written before what the other replaced", "c1;", "b1;c1;", "a2;", "b1;a2;"},
      {"a word both changed in the same letters", "x hello y", "x help y", "x yellow y", "x help yellow y"},
      {"a word whose first letter both replaced", "x a5 y", "x b5 y", "x c5 y", "x b5 c5 y"},
      {"a line's last word both replaced", "w1 w2\nw3", "w1 m5\nw3", "w1 t9\nw3", "w1 m5 t9\nw3"},
      {"a word both changed apart", "the cat sat", "the bat sat", "the cats sat", "the bats sat"},
      // Each typed right after a4, into it: a4 was kept twice.
      {"a word both typed on, one with more words after it", "a3;a4;", "a3;a4a7;;", "a3;a4b7;b6;;",
       "a3;a4a7;b7;b6;;"},
      {"a word one replaced and another written after it", "the cat sat", "the dog sat", "the cat lazily sat",
       "the dog lazily sat"},
      {"two words replaced here, the second there too", "c0;c1;", "c5;c4;", "c0;a3;", "c5;a3;c4;"},
      // The line feed is the line's, not the word's: the stop written
      // before it meets the replaced word and is kept with it.
      {"a word replaced at a line's end and a stop written after it", "hello world\n", "hello world!\n",
       "hello earth\n", "hello earth!\n"},
      {"a word replaced on a line where the other wrote after it", "one two\n", "one four\n",
       "one two three\n", "one four three\n"},
      {"text written after a mark that follows a replaced word", "c; y", "d; y", "c;a; y", "d;a; y"},
      // A version sent before its typist typed a mark after "xy"; the other
      // typed right after it, and the first erased it: "xyb1" was taken
      // for a word the other changed, and xy came back.
      {"a word erased that the other typed right after", "a0 xy", "a0 ", "a0 xyb1 ", "a0 b1 "},
      {"words erased, the other typing right after the last", "a0 xy z", "a0 ", "a0 xy zb1 ", "a0 b1 "},
      // a000 went out before its typist typed a mark; one side typed a1
      // right after it, the other's merge ran c's word into it: a000
      // stood twice.
      {"a word both typed right after, one with text before it", "a000", "c0;a000c001", "a000a1;",
       "c0;a000a1;c001"},
      // A merge put a000 right before b000, which b then erased.
      {"a word erased that a merge ran another's word into", "b000", "a000b000", "", "a000"},
      {"the end of a run-together word erased, the other typing right after it", "a000b000", "a000",
       "a000b000c000", "a000c000"},
      // A word at a line's end, replaced where the other typed right after
      // it: the replaced word was kept whole beside the replacement.
      {"a word replaced, the other typing right after it", "b000", "b1;", "b000c000", "b1;c000"},
      {"a word's end replaced, the other typing right after it", "x cat", "x cow", "x cats", "x cows"},
      {"a word replaced by more words, the other typing right after it", "b000", "c0;b001", "b000a2;",
       "c0;b001a2;"},
      // Words typed at a line's end with no mark between them, each sent
      // before the next ran into it: both sides' changes of the one word
      // they make stand, as they would for words apart.
      {"typing inside a run-together word whose end the other erased", "a000c001", "a000a1;c001", "a000",
       "a000a1;"},
      {"each side erased one piece of a run-together word", "c000a0;", "c000", "a0;", ""},
      {"each side erased one piece, another word before them", "c0;c001b000", "c0;b000", "c0;c001", "c0;"},
      {"one piece erased, text typed before the other's erasure", "b000a0;", "c0;b000", "a0;", "c0;"},
      {"a piece replaced, the other typing inside and right after the word", "b000b001", "b000b002",
       "b000a0;b001c000", "b000a0;b002c000"},
      {"a piece erased, the other typing before and after the word", "a000a001", "a000", "c0;a000a001b000",
       "c0;a000b000"},
      {"a piece erased, the other erasing the rest and typing on it", "b000c000", "b000", "c000b001", "b001"},
      {"a word erased before one the other typed on, that one erased", "a0;c000", "c000a001", "a0;", "a001"},
      {"a word erased, the other replacing the word before it with one run into it", "a0;c000", "a0;",
       "a001c000", "a001"},
      {"a word replaced, the other's merge running a word into it from before", "c000", "c1;c2;", "b000c000",
       "b000c1;c2;"},
      {"a word erased whose ';' the other kept, the other typing on the next", "a0;c000", "c000a1;", "a0;",
       "a1;"},
      {"a mark erased between words, the other replacing the first", "b000c0;a000", "b000a000", "b1;c0;a000",
       "b1;a000"},
      // A word changed in part is the letters erased or typed, not a
      // word replaced: c erased the x of "c0x" (a's letter typed onto it)
      // and typed on; b, whose screen ran its own word into "c0x", typed
      // before it. Taken whole, b's copy of "c0x" stood, the x back.
      {"a word changed in part, the other typing right before it", "b0 c0x", "b0 b1 bc0x", "b0 c0 ca0",
       "b0 b1 bc0 ca0"},
      // One side only erased where the changes meet: no typing mixes,
      // both changes stand.
      {"a word's start erased, its end replaced", "x hello y", "x lo y", "x help y", "x p y"},
  });
}

// A word run on from a word of the base is looked for among the words
// near it only: past that reach (a side that erased many words before the
// one it typed on) the merge goes word by word: nothing is lost, the
// copies end alike, and the word the other erased stands with the typing.
TEST(BodyMergeTest, ARunOnWordIsLookedForNearTheWordItRanOnFrom) {
  struct Row {
    int erased;  // words the typing side erased before the word it typed on
    bool cut;
  };
  for (const Row& row : {Row{20, true}, Row{40, false}}) {
    SCOPED_TRACE(row.erased);
    std::string words;
    for (int i = 0; i < row.erased; ++i) words += "w" + std::to_string(i) + ";";
    const std::string merged = row.cut ? "a001" : "c000a001";
    ExpectEitherSideGives({{"erased words before it", words + "c000", "c000a001", words, merged}});
    // So too for the pieces of a run-together word the sides hold apart,
    // with words typed before them.
    // Past reach each side replaced the word: their texts stand apart.
    const std::string pieces = words + (row.cut ? "b001" : "b000 c000b001");
    ExpectEitherSideGives({{"words typed before the pieces", "b000c000", "b000", words + "c000b001", pieces}});
  }
}

// Words are matched before the marks between them, and line feeds before
// the marks within lines: a ';' of one text matched with another's drew
// typing onto the wrong line, brought back words taken out and glued
// texts.
TEST(BodyMergeTest, MarksNeverOutweighTheWordsRoundThem) {
  ExpectEitherSideGives({
      {"a word kept, the word after it replaced", "z1;z2;", "z1;m1;", "t0;z1;", "t0;z1;m1;"},
      {"text written before one word on both", "z1;z2;", "m0;z1;", "t0;z1;", "m0;t0;z1;"},
      {"marks of taken-out words and of typed ones", "b;a;c;\n", "b;a;c;d;\n", "c;e;\nf;\n", "c;d;e;\nf;\n"},
      {"a word taken out of a line, another typed on the line before", "x;\nc;\n", "x;a;\n\n", "x;\nb;c;\n",
       "x;a;\nb;\n"},
      {"a word typed on a line whose word was taken out", "x;\nc;\n", "x;\nc;a;\n", "x;b;\n\n", "x;b;\na;\n"},
  });
}

// The typist's caret, at the end of text typed after a run the peer's merge
// moved, follows the text to the run's new place.
TEST(BodyMergeTest, TheCaretGoesWithTextCarriedAfterAMovedRun) {
  const std::string mine = "a0;a1;b2;b3;b4;c0;c1;c2;";
  const BodyMerge merge = MergeBodies("a0;a1;b2;b3;c0;c1;", mine, "a0;a1;a2;c0;c1;b2;b3;",
                                      mine.find("c0;"), BothChanged::kLesserFirst);
  EXPECT_EQ(merge.text, "a0;a1;a2;c0;c1;b2;b3;b4;c2;");
  EXPECT_EQ(merge.caret, merge.text.find("c2;"));
  // A run both sides moved, merged once with the text round it: the caret
  // after the text typed here stays after it.
  const std::string typed = "a0;a1;b0;b1;b2;c0;";
  const BodyMerge both = MergeBodies("a0;a1;c0;b0;", typed, "a0;a1;a2;b0;c0;c1;", typed.find("c0;"),
                                     BothChanged::kLesserFirst);
  EXPECT_EQ(both.text, "a0;a1;a2;b0;b1;b2;c0;c1;");
  EXPECT_EQ(both.caret, both.text.find("c0;"));
}

// Typing here that could stand at several places (the units round it
// repeat its own) stands where it ends at the typist's caret, as it was
// typed: the typist's caret follows what it typed. Taken at the last
// place, "xb" typed before another's "x" read as "bx" after it, and the
// peer's text at that "x" split the typist's word ("b0 xa0cb|x"). Line
// feeds stay at the last place: the layout keeps them at a body's end,
// and a line the peer typed on stays before them.
TEST(BodyMergeTest, TypingThatCouldStandAtSeveralPlacesEndsAtTheTypistsCaret) {
  struct Row {
    const char* name;
    std::string base, mine, theirs;
    size_t mineCaret;
    std::string merged;
    size_t caret;
    BothChanged order = BothChanged::kLesserFirst;
  };
  const Row rows[] = {
      {"a word typed before an equal word the peer typed on", "x", "x x", "xy", 2, "x xy", 2,
       BothChanged::kTheirsFirst},
      {"letters typed before an equal letter, the peer typing after it", "b0 x", "b0 xbx", "b0 xa0c", 5,
       "b0 xbxa0c", 5},
      {"the same typing with the caret after the last of them", "b0 x", "b0 xbx", "b0 xa0c", 6, "b0 xa0cbx", 9},
      {"letters typed before an equal letter of a word the peer typed into", "b0x", "b0 xbx", "b0c0 xa", 5,
       "b0 xbc0 xa", 5},
      {"a word typed before an equal letter another typed on from", "x", "c0 c1 xcxa", "xb0 xb1 ", 8,
       "c0 c1 xcxab0 xb1 ", 8},
      {"letters typed inside a word where the caret stands, not at the word's edge", "xay", "xaxay", "xQay", 3,
       "xQaxay", 4},
      {"line feeds before the caret", "\n\n\n", "\n\n\nc\n\n\n", "\nb\n\n\n", 4, "\nb\n\n\nc\n\n\n", 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BodyMerge merge = MergeBodies(row.base, row.mine, row.theirs, row.mineCaret, row.order);
    EXPECT_EQ(merge.text, row.merged);
    EXPECT_EQ(merge.caret, row.caret);
  }
}

// Texts that several typists put in at one place reach copies in
// different groups: one copy merges b's with c's, another b's with a text
// that holds a's and c's already. Each copy must end with one order of
// them, whatever the groups: compared whole, "b1;" went before "c1;" on
// the first and after "a0;c1;c3;" on the second.
TEST(BodyMergeTest, TextsPutInAtOnePlaceEndInOneOrderWhateverTheirGroups) {
  const auto text = [](const std::string& typed) { return "x;" + typed + "\n"; };
  const auto merge = [](const std::string& a, const std::string& b) {
    return MergeBodies("x;\n", a, b, 0, BothChanged::kLesserFirst).text;
  };
  EXPECT_EQ(merge(text("c1;"), text("b1;")), text("b1;c1;"));
  EXPECT_EQ(merge(text("a0;c1;c3;"), text("b1;")), text("a0;b1;c1;c3;"));
  const std::string typed[] = {"c1;c3;", "b1;", "a0;", "b4;a9;", "M1", "T2 and more.", "z;\n"};
  for (const std::string& a : typed)
    for (const std::string& b : typed)
      for (const std::string& c : typed) {
        if (a == b || b == c || a == c) continue;
        SCOPED_TRACE("[" + a + "] [" + b + "] [" + c + "]");
        EXPECT_EQ(merge(merge(text(a), text(b)), text(c)), merge(text(a), merge(text(b), text(c))));
      }
}

TEST(BodyMergeTest, WithoutACommonVersionEveryInsertionOfBothIsKept) {
  const std::string mine = "the quick fox\n", theirs = "the brown fox jumps\n";
  const std::string common = CommonBody(mine, theirs);
  EXPECT_EQ(common, "the \n");
  EXPECT_EQ(MergeBodies(common, mine, theirs, 0, BothChanged::kTheirsFirst).text, "the brown fox jumpsquick fox\n");
  // Units only: a character's bytes are never taken apart.
  EXPECT_EQ(CommonBody(kZhong + kWen, "\xD6\xD1" + kWen), kWen);
  EXPECT_EQ(CommonBody("same", "same"), "same");
}

TEST(BodyMergeTest, TextsFarApartMergeAsOneSpan) {
  std::string base(20000, 'a'), mine, theirs;
  for (int i = 0; i < 20000; ++i) {
    mine.push_back(static_cast<char>('a' + i % 7));
    theirs.push_back(static_cast<char>('a' + i % 5));
  }
  const BodyMerge merge = MergeBodies(base, mine, theirs, mine.size(), BothChanged::kMineFirst);
  EXPECT_NE(merge.text.find(mine), std::string::npos);
  EXPECT_NE(merge.text.find(theirs), std::string::npos);
}


// A body of numbered lines of numbered words ("b12x3"), each line ending
// with a two-byte character, an item line now and then and, with
// `paragraph`, an empty line after every so many lines; and the same body
// as a side made it: the words it replaced in the lines it changed, each
// by its own ("m12x3").
struct Lines {
  int lines = 0, words = 0, paragraph = 0;
  std::string Text(const std::function<bool(int line, int word)>& replaced, char who) const {
    std::string text;
    for (int i = 0; i < lines; ++i) {
      if (i % 97 == 50) text += "**img:07\n";
      for (int j = 0; j < words; ++j)
        text += (replaced(i, j) ? std::string(1, who) : "b") + std::to_string(i) + "x" + std::to_string(j) + " ";
      text += kZhong + "\n";
      if (paragraph > 0 && i % paragraph == paragraph - 1) text += "\n";
    }
    return text + "end\n";
  }
};

// Two sides each replacing some 1,500 words or more of a 60 KB body, too
// many to match word by word: matched by lines, or where too many lines
// changed by paragraphs, each side's changes stand once and nothing else
// is written twice, from either side.
TEST(BodyMergeTest, PastTheBoundOnEditsEachSidesChangesStandOnce) {
  struct Row {
    const char* name;
    Lines body;
    std::function<bool(int, int)> mine, theirs;
  };
  const Row rows[] = {
      {"lines, each side's in lines of its own", {1000, 8, 0},
       [](int i, int j) { return i % 2 == 0 && j < 3; }, [](int i, int j) { return i % 2 == 1 && j >= 5; }},
      {"lines both changed, in words apart", {1000, 8, 0},
       [](int i, int j) { return i % 4 != 3 && j < 2; }, [](int i, int j) { return i % 4 != 0 && j >= 6; }},
      // 2,000 short lines changed a side: too many lines for the bound.
      {"paragraphs, each side's in paragraphs of its own", {4000, 2, 10},
       [](int i, int j) { return (i / 10) % 2 == 0 && j == 0; },
       [](int i, int j) { return (i / 10) % 2 == 1 && j == 1; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto none = [](int, int) { return false; };
    const std::string base = row.body.Text(none, 'b');
    const std::string mine = row.body.Text(row.mine, 'm'), theirs = row.body.Text(row.theirs, 't');
    ASSERT_GT(base.size(), 55000u);
    // Every word either side replaced, as that side wrote it: each
    // replaced word is as long as the base's, so the texts line up.
    std::string expected = row.body.Text([&](int i, int j) { return row.mine(i, j) || row.theirs(i, j); }, 't');
    for (size_t k = 0; k < expected.size(); ++k)
      if (mine[k] == 'm') expected[k] = 'm';
    const std::string merged = MergeBodies(base, mine, theirs, 0, BothChanged::kLesserFirst).text;
    EXPECT_EQ(merged, expected);
    EXPECT_EQ(MergeBodies(base, theirs, mine, 0, BothChanged::kLesserFirst).text, merged);
  }
}


// Random bodies of words, marks, line feeds, two-byte characters and item
// lines, and random edits of each side: insertions of words of its own
// ("M4", "T17"), deletions and replacements of runs of units.
class RandomBodies {
 public:
  explicit RandomBodies(uint32_t seed) : draw_(seed) {}

  std::string Base() {
    static const char* const kUnits[] = {"cat", "dog", "a", "the", " ", " ", ";", ",", "\n", "\xD6\xD0", "42"};
    std::string text;
    const int n = static_cast<int>(draw_() % 60);
    for (int i = 0; i < n; ++i) {
      if (draw_() % 25 == 0 && (text.empty() || text.back() == '\n')) text += "**img:07\n";
      text += kUnits[draw_() % std::size(kUnits)];
    }
    return text + "\n\n\n";
  }

  // The side's text; the words it put in and kept are added to `inserted`.
  std::string Edit(const std::string& base, char who, std::vector<std::string>& inserted) {
    body_units::Units units = body_units::Words(base);
    std::vector<std::string> text(units.begin(), units.end());
    const int edits = static_cast<int>(draw_() % 5);
    for (int e = 0; e < edits; ++e) {
      const size_t at = draw_() % (text.size() + 1);
      const uint32_t kind = draw_() % 4;
      if (kind == 3) {
        Move(text, at, who);
        continue;
      }
      if (kind != 0 && at < text.size()) {  // a run taken out, or replaced
        const size_t end = std::min(text.size(), at + 1 + draw_() % 4);
        text.erase(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(end));
      }
      if (kind != 1) {
        const std::string word = Word(who);
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), {" ", word, ";"});
      }
    }
    std::string joined;
    for (const std::string& unit : text) joined += unit;
    // Those a later edit left, whole.
    for (std::string_view unit : body_units::Words(joined))
      if (unit.size() > 1 && unit[0] == who) inserted.emplace_back(unit);
    return joined;
  }

 private:
  // A run of whole words from `at` on taken out and put in at another
  // place between two words (a merge that ordered texts its own way moves
  // them so), sometimes with a word typed right after it there.
  void Move(std::vector<std::string>& text, size_t at, char who) {
    while (at < text.size() && !body_units::IsWord(text[at])) ++at;
    size_t end = std::min(text.size(), at + 2 + draw_() % 4);
    while (end < text.size() && body_units::IsMark(text[end]) && text[end] != " ") ++end;
    if (end - at < 2) return;
    std::vector<std::string> run(text.begin() + static_cast<std::ptrdiff_t>(at),
                                 text.begin() + static_cast<std::ptrdiff_t>(end));
    text.erase(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(end));
    size_t to = draw_() % (text.size() + 1);
    while (to < text.size() && !body_units::IsWord(text[to])) ++to;
    if (draw_() % 2 == 0) {
      const std::string word = Word(who);
      run.insert(run.end(), {" ", word, ";"});
    }
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(to), run.begin(), run.end());
  }

  // "M4m": the letter after the number keeps it apart from "M41m" and
  // from a number the merge put right after it.
  std::string Word(char who) {
    return std::string(1, who) + std::to_string(next_++) + static_cast<char>(std::tolower(who));
  }

  std::mt19937 draw_;
  int next_ = 0;
};

// The places `word` ("M4") stands in `text`, not as the head of a longer
// number ("M41"): a word the merge put next to another stays findable.
size_t WordCount(const std::string& text, const std::string& word) {
  size_t count = 0;
  const bool number = std::isdigit(static_cast<unsigned char>(word.back()));
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    count += !number || at + word.size() == text.size() ||
             !std::isdigit(static_cast<unsigned char>(text[at + word.size()]));
  return count;
}

// A side's change between two words both hold is matched letter by letter
// up to 256 bytes of each text: a word changed in part there is the letters
// erased or typed, and the other side's copy of it goes. Past that bound
// the word counts as replaced whole, and the other side's copy stands
// beside the change (the erased letter back), every word typed kept.
TEST(BodyMergeTest, AWordChangedInPartIsFoundAmongTheTypingUpToABound) {
  for (const int typed : {20, 60}) {  // words of five bytes typed before it
    SCOPED_TRACE(typed);
    std::string words;
    for (int i = 0; i < typed; ++i) words += "m" + std::to_string(100 + i) + " ";
    const std::string merged = typed == 20 ? "b0 " + words + "bc0 ca0" : "b0 c0 ca0 " + words + "bc0x";
    ExpectEitherSideGives({{"a word changed in part among the typing", "b0 c0x", "b0 " + words + "bc0x",
                            "b0 c0 ca0", merged}});
  }
}

// A line too far apart to match word by word, with no lines in it (one
// line of 1,200 words mine rewrote, one of them theirs replaced too): that
// line alone is one changed span, where each side's text stands with what
// the other took out left out; every other line merges word by word.
TEST(BodyMergeTest, PastEveryBoundOnlyTheLineTooFarApartIsOneSpan) {
  const Lines body{1000, 8, 0};
  const auto withLongLine = [&](const std::function<bool(int, int)>& replaced, char who, const std::string& longLine) {
    std::string text = body.Text(replaced, who);
    return text.insert(text.size() - 4, longLine + "\n");
  };
  const auto longLine = [](const std::function<bool(int)>& replaced, char who) {
    std::string line;
    for (int j = 0; j < 1200; ++j) line += (replaced(j) ? std::string(1, who) : "b") + "L" + std::to_string(j) + " ";
    return line;
  };
  const auto none = [](int, int) { return false; };
  const auto mineLines = [](int i, int j) { return i % 2 == 0 && j < 3; };
  const auto theirLines = [](int i, int j) { return i % 2 == 1 && j >= 5; };
  const std::string mineLong = longLine([](int) { return true; }, 'm');
  const std::string base = withLongLine(none, 'b', longLine([](int) { return false; }, 'b'));
  const std::string mine = withLongLine(mineLines, 'm', mineLong);
  const std::string theirs = withLongLine(theirLines, 't', longLine([](int j) { return j == 600; }, 't'));
  std::string expected = body.Text([&](int i, int j) { return mineLines(i, j) || theirLines(i, j); }, 't');
  for (size_t k = 0; k < expected.size() - 4; ++k)
    if (mine[k] == 'm') expected[k] = 'm';
  const std::string merged = MergeBodies(base, mine, theirs, 0, BothChanged::kLesserFirst).text;
  EXPECT_EQ(MergeBodies(base, theirs, mine, 0, BothChanged::kLesserFirst).text, merged);
  // The other lines as both sides made them, the long line in its place.
  const size_t at = expected.size() - 4;
  ASSERT_GE(merged.size(), expected.size());
  EXPECT_EQ(merged.substr(0, at), expected.substr(0, at));
  EXPECT_EQ(merged.substr(merged.size() - 5), "\nend\n");
  const std::string middle = merged.substr(at, merged.size() - 5 - at);
  EXPECT_EQ(middle.size(), mineLong.size() + std::string("tL600 ").size());
  EXPECT_EQ(WordCount(middle, mineLong), 1u);
  EXPECT_EQ(WordCount(middle, "tL600"), 1u);
}


// Texts past the bound in words, lines and paragraphs alike (each side
// changed a word in every other line of a body whose paragraphs are two
// lines long): the whole middle is one changed span. Each word either
// side put in still stands once, from either side.
TEST(BodyMergeTest, PastEveryBoundTheMiddleIsOneSpanLosingNothing) {
  const Lines body{4000, 2, 2};
  const auto mineWords = [](int i, int j) { return i % 2 == 0 && j == 0; };
  const auto theirWords = [](int i, int j) { return i % 2 == 1 && j == 1; };
  const std::string base = body.Text([](int, int) { return false; }, 'b');
  const std::string mine = body.Text(mineWords, 'm'), theirs = body.Text(theirWords, 't');
  const std::string merged = MergeBodies(base, mine, theirs, 0, BothChanged::kLesserFirst).text;
  EXPECT_EQ(MergeBodies(base, theirs, mine, 0, BothChanged::kLesserFirst).text, merged);
  std::map<std::string, int, std::less<>> count;
  for (std::string_view unit : body_units::Words(merged)) ++count[std::string(unit)];
  for (int i = 0; i < body.lines; ++i) {
    const std::string put = i % 2 == 0 ? "m" + std::to_string(i) + "x0" : "t" + std::to_string(i) + "x1";
    EXPECT_EQ(count[put], 1) << put;
  }
}

// What every merge keeps, over random bodies and edits (runs moved among
// them, some with a word typed after them: a merge takes a run as moved in
// a few dozen of the seeds; the test after this one does in each of its
// merges): a side that changed nothing takes the other's text as it is;
// with the lesser first,
// the merge does not depend on which side is which (two copies merging
// the same versions end alike); each word either side put in stands once.
TEST(BodyMergeTest, RandomMergesKeepWhatEveryMergeMust) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    RandomBodies bodies(seed);
    const std::string base = bodies.Base();
    std::vector<std::string> inserted;
    const std::string mine = bodies.Edit(base, 'M', inserted), theirs = bodies.Edit(base, 'T', inserted);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\nbase [" + base + "]\nmine [" + mine + "]\ntheirs [" + theirs +
                 "]");
    for (BothChanged order : {BothChanged::kTheirsFirst, BothChanged::kMineFirst, BothChanged::kLesserFirst}) {
      EXPECT_EQ(MergeBodies(base, base, theirs, 0, order).text, theirs);
      EXPECT_EQ(MergeBodies(base, mine, base, mine.size(), order).text, mine);
    }
    const std::string merged = MergeBodies(base, mine, theirs, 0, BothChanged::kLesserFirst).text;
    EXPECT_EQ(MergeBodies(base, theirs, mine, 0, BothChanged::kLesserFirst).text, merged);
    for (const std::string& word : inserted) EXPECT_EQ(WordCount(merged, word), 1u) << word << " in [" << merged << "]";
  }
}

// A run of words one side moved elsewhere (a merge that ordered texts its
// own way moves them so) while the other typed right after it where it
// stood, over random bodies of distinct words, runs and places: every
// merge meets a moved run and a text carried with it. The run stands
// once, where it was moved, with the typing right after it, from either
// side; text the mover typed where it put the run stands once.
TEST(BodyMergeTest, RandomMovedRunsStandOnceWithTheTextTypedAfterThem) {
  int reached = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 draw(seed);
    std::vector<std::string> words;  // a word and the mark after it
    const size_t n = 6 + draw() % 20;
    for (size_t i = 0; i < n; ++i) words.push_back("w" + std::to_string(i) + (draw() % 4 == 0 ? ";\n" : " "));
    const auto join = [](const std::vector<std::string>& units) {
      std::string text;
      for (const std::string& unit : units) text += unit;
      return text + "\n\n\n";
    };
    const size_t from = draw() % (n - 2), to = from + 2 + draw() % std::min<size_t>(3, n - from - 1);
    const std::vector<std::string> run(words.begin() + static_cast<std::ptrdiff_t>(from),
                                       words.begin() + static_cast<std::ptrdiff_t>(to));
    std::vector<std::string> moved = words;
    moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(from), moved.begin() + static_cast<std::ptrdiff_t>(to));
    // Past more words than it holds: else the words it passed read as
    // the run moved, the other way.
    size_t place = from;
    for (int tries = 0; tries < 8 && (place > from ? place - from : from - place) <= run.size() + 1; ++tries)
      place = draw() % (moved.size() + 1);
    if ((place > from ? place - from : from - place) <= run.size() + 1 || words[to - 1].back() == '\n') continue;
    ++reached;
    moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(place), run.begin(), run.end());
    if (draw() % 2 == 0) moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(place), "T0t ");
    std::vector<std::string> typed = words;
    typed.insert(typed.begin() + static_cast<std::ptrdiff_t>(to), "M0m ");
    const std::string base = join(words), mine = join(typed), theirs = join(moved);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\nbase [" + base + "]\nmine [" + mine + "]\ntheirs [" + theirs +
                 "]");
    const std::string merged = MergeBodies(base, mine, theirs, 0, BothChanged::kLesserFirst).text;
    EXPECT_EQ(MergeBodies(base, theirs, mine, 0, BothChanged::kLesserFirst).text, merged);
    std::string runText;
    for (const std::string& unit : run) runText += unit;
    EXPECT_EQ(WordCount(merged, runText), 1u) << merged;
    EXPECT_NE(merged.find(runText + "M0m "), std::string::npos) << merged;
    EXPECT_EQ(WordCount(merged, "M0m"), 1u) << merged;
    EXPECT_EQ(WordCount(merged, "T0t"), WordCount(theirs, "T0t")) << merged;
  }
  EXPECT_GT(reached, 150);
}

// One side moved many lines of the base to its end (a merge that ordered
// them its own way), the other typed after each of them or at the end:
// more moved runs, carried texts and bytes searched than one merge follows.
// Past each bound the merge follows no more of them, and still loses
// nothing, keeps what each side typed once, and is the same from either
// side.
TEST(BodyMergeTest, PastItsBoundsOnMovedRunsAMergeLosesNothingAndEndsAlike) {
  struct Row {
    const char* name;
    int lines;
    bool typedAfterEach;  // mine typed right after each run, else at the end
    bool reversed;        // theirs put the runs back last first
    size_t theirsTyped;   // bytes theirs also typed, searched for each run
  };
  const Row rows[] = {
      {"texts carried after moved runs", 70, true, false, 0},
      {"runs taken out", 70, false, true, 0},
      {"bytes searched for moved runs", 100, true, false, 55000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string base, mine, moved, stayed;
    std::vector<std::string> once, kept;
    for (int i = 0; i < row.lines; ++i) {
      const std::string run = "r" + std::to_string(i) + "a r" + std::to_string(i) + "b;";
      // A line both keep between two runs, longer than a run: each run
      // taken out is one, and the lines kept match before the runs.
      const std::string n = std::to_string(i);
      const std::string stays = "k" + n + " s" + n + " t" + n + "\n";
      base += run + "\n" + stays;
      const std::string typed = row.typedAfterEach ? " m" + std::to_string(i) + ";" : "";
      mine += run + typed + "\n" + stays;
      stayed += stays;
      if (!typed.empty()) once.push_back(typed);
      kept.push_back(run);
      moved = row.reversed ? run + "\n" + moved : moved + run + "\n";
    }
    base += "end\n";
    mine += row.typedAfterEach ? "end\n" : "end\nmine typed;\n";
    if (!row.typedAfterEach) once.push_back("mine typed;");
    std::string theirs = stayed + "end\n";
    for (size_t k = 0; k < row.theirsTyped / 10; ++k) theirs += "w" + std::to_string(100000 + k) + ";\n";
    theirs += moved;
    const std::string merged = MergeBodies(base, mine, theirs, 0, BothChanged::kLesserFirst).text;
    EXPECT_EQ(MergeBodies(base, theirs, mine, 0, BothChanged::kLesserFirst).text, merged);
    for (const std::string& text : once) EXPECT_EQ(WordCount(merged, text), 1u) << text << " in " << merged;
    for (const std::string& run : kept) EXPECT_GE(WordCount(merged, run), 1u) << run << " in " << merged;
  }
}

}  // namespace
