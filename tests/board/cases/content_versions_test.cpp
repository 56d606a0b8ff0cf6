// The versions a copy keeps of each case's content, past each of their
// bounds: a copy that typed on alone for longer than it keeps versions,
// versions as large as a body, more cases than it keeps, and a criss-cross
// with more latest common versions than one base merges. Past each the
// base of a merge still loses nothing either side typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/body/body_merge.h"
#include "board/body/body_unit_cuts.h"
#include "board/cases/content_versions.h"
#include "storage/object_key.h"

namespace {

ObjectKey CaseKey(uint16_t serial) {
  ObjectKey key{};
  key.kind = kKindCaseObject;
  key.serial = serial;
  key.year = 2026;
  key.month = 12;
  key.day = 15;
  return key;
}

ContentAncestry Ancestry(const std::vector<uint64_t>& stamps) {
  ContentAncestry ancestry;
  for (uint64_t s : stamps) ancestry.stamps[ancestry.count++] = s;
  return ancestry;
}

// Each text once in `text`.
void ExpectOnce(const std::string& text, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    const size_t at = text.find(t);
    EXPECT_NE(at, std::string::npos) << t;
    if (at != std::string::npos) {
      EXPECT_EQ(text.find(t, at + 1), std::string::npos) << t << " twice";
    }
  }
}

class ContentVersionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetContentVersions(); }
  void TearDown() override { ForgetContentVersions(); }
};

// A copy that took a peer's version and then saved more versions of its own
// than it keeps, by number or by bytes, before the peer's next one came:
// the version both hold is still found, and the merge keeps both texts.
TEST_F(ContentVersionsTest, ACopyThatTypedOnAlonePastItsVersionsStillFindsTheBase) {
  struct Row {
    const char* name;
    int saves;
    size_t bodyBytes;
  };
  const Row rows[] = {{"more versions than a case keeps", 300, 200},
                      {"more bytes than a case keeps", 30, 60000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ForgetContentVersions();
    const ObjectKey key = CaseKey(1);
    const std::string base = std::string(row.bodyBytes, 'b') + "\n";
    NoteReceivedContentVersion(key, 100, Ancestry({}), base, true);
    std::string mine = base;
    for (int i = 1; i <= row.saves; ++i) {
      mine = "m" + std::to_string(i) + ";" + base;
      NoteContentVersion(key, 100 + static_cast<uint64_t>(i), 99 + static_cast<uint64_t>(i), mine, true, true);
    }
    const uint64_t current = 100 + static_cast<uint64_t>(row.saves);
    EXPECT_FALSE(ContentVersionNoted(key, 101));  // the oldest of its own went
    const std::string theirs = base + "theirs;";
    const std::optional<std::string> found =
        ContentBaseFor(key, current, 100000, Ancestry({100}), mine, theirs);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, base);
    const std::string merged = MergeBodies(*found, mine, theirs, 0, BothChanged::kLesserFirst).text;
    EXPECT_EQ(merged, "m" + std::to_string(row.saves) + ";" + base + "theirs;");
  }
}

// Versions of more cases than are kept: the first case's are let go. A
// peer's version made from the content here still finds it as the base
// once it is noted again (as a received version notes the content here);
// one made from a version let go finds none, and the merge over what both
// texts begin and end with keeps each whole.
TEST_F(ContentVersionsTest, ACaseWhoseVersionsWereLetGoLosesNothing) {
  const ObjectKey first = CaseKey(1);
  NoteContentVersion(first, 10, 0, "old\n", true);
  NoteContentVersion(first, 20, 10, "old mine\n", true, true);
  for (uint16_t i = 2; i <= 70; ++i) NoteContentVersion(CaseKey(i), 10, 0, "other\n", true);
  EXPECT_FALSE(ContentVersionNoted(first, 20));

  NoteContentVersion(first, 20, 0, "old mine\n", true);
  const std::string here = "old mine\n", theirs = "old peer\n";
  EXPECT_EQ(ContentBaseFor(first, 20, 30, Ancestry({20, 10}), here, theirs), "old mine\n");
  EXPECT_FALSE(ContentBaseFor(first, 20, 31, Ancestry({10}), here, theirs).has_value());
  const std::string merged = MergeBodies(CommonBody(here, theirs), here, theirs, 0, BothChanged::kLesserFirst).text;
  ExpectOnce(merged, {"mine", "peer"});
}

// Twenty versions made from one, each merged by both copies: the base of
// the next merge is those twenty merged, at most sixteen merges' worth.
// What the base lacks past them both copies hold alike, and it stands once.
TEST_F(ContentVersionsTest, ACrissCrossPastTheBaseMergesKeepsEachTextOnce) {
  const ObjectKey key = CaseKey(1);
  std::string lines;
  for (int i = 1; i <= 20; ++i) lines += "line" + std::to_string(i) + "\n";
  const std::string start = lines + "\n\n\n";
  NoteContentVersion(key, 10, 0, start, true);
  std::string all = start;  // every line's version merged
  std::vector<std::string> texts;
  for (int i = 1; i <= 20; ++i) {
    const std::string line = "line" + std::to_string(i) + "\n";
    const std::string text = "X" + std::to_string(i) + " ";
    std::string body = start;
    body.insert(body.find(line), text);
    all.insert(all.find(line), text);
    texts.push_back(text + line);
    NoteReceivedContentVersion(key, 100 + static_cast<uint64_t>(i), Ancestry({10}), body, true);
  }
  // Here: the content at 101 took the other nineteen, then was saved.
  for (uint64_t s = 102; s <= 120; ++s) NoteContentMerged(key, 101, s);
  const std::string mine = "mine\n" + all;
  NoteContentVersion(key, 1000, 101, mine, true, true);
  // The peer's: its ancestry lists sixteen, one of those the rest.
  NoteReceivedContentVersion(key, 1500, Ancestry({116, 117, 118, 119, 120, 10}), all, false);
  const std::string theirs = all + "theirs\n";
  const ContentAncestry ancestry =
      Ancestry({1500, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115});

  const std::optional<std::string> found = ContentBaseFor(key, 1000, 2000, ancestry, mine, theirs);
  ASSERT_TRUE(found.has_value());
  // Past the merges one base takes: some line's text is not in it.
  size_t inBase = 0;
  for (int i = 1; i <= 20; ++i) inBase += found->find("X" + std::to_string(i) + " ") != std::string::npos;
  EXPECT_LT(inBase, 20u);
  EXPECT_GT(inBase, 1u);
  for (BothChanged order : {BothChanged::kLesserFirst, BothChanged::kTheirsFirst}) {
    const std::string merged = MergeBodies(*found, mine, theirs, 0, order).text;
    ExpectOnce(merged, texts);
    ExpectOnce(merged, {"mine\n", "theirs\n"});
  }
  EXPECT_EQ(MergeBodies(*found, mine, theirs, 0, BothChanged::kLesserFirst).text,
            MergeBodies(*found, theirs, mine, 0, BothChanged::kLesserFirst).text);
}

// Two latest common versions, "x" and "c0 c1 ", merged for a base: here
// x was erased; the peer holds it typed into another's word before c0
// ("bxc0"). The base puts x where the peer holds it, so its erasure here
// reads as one: placed after c1 (as more whole words matched), x stood
// as a word the peer erased while it changed "c0", and came back. Where
// what the peer typed round x is wider than the merge matches by letters,
// whole words place it, and every text still stands once.
TEST_F(ContentVersionsTest, ACrissCrossBaseStandsAsTheSidesHoldItsLettersInsideWords) {
  struct Row {
    size_t typedBefore;  // bytes the peer typed right before "bxc0"
    const char* base;
    bool erased;  // x is out of the merge
  };
  const Row rows[] = {{0, "xc0 c1 ", true}, {body_merge::kLetterGapBytes, "c0 c1 x", false}};
  uint16_t serial = 2;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typedBefore);
    const ObjectKey key = CaseKey(serial++);
    NoteContentVersion(key, 10, 0, "", true);
    NoteReceivedContentVersion(key, 20, Ancestry({10}), "x", true);
    NoteReceivedContentVersion(key, 30, Ancestry({10}), "c0 c1 ", true);
    NoteContentMerged(key, 20, 30);
    const std::string mine = "a0 a1 c0 c1 ";
    NoteContentVersion(key, 40, 20, mine, true, true);
    const std::string typed = std::string(row.typedBefore, 'y');
    const std::string theirs = "b0 b1 b2 " + typed + "bxc0 c1 c2 c3 c4 ";
    const std::optional<std::string> found = ContentBaseFor(key, 40, 50, Ancestry({30, 20, 10}), mine, theirs);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, row.base);
    const std::string merged = MergeBodies(*found, mine, theirs, 0, BothChanged::kLesserFirst).text;
    EXPECT_EQ(merged.find('x') == std::string::npos, row.erased) << merged;
    ExpectOnce(merged, {"a0", "a1", "b0", "b1", "b2", "c0", "c1", "c2", "c3", "c4"});
  }
}

}  // namespace
