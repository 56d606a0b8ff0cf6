// Where the typist's caret stands once a merge lands under it.
#include <gtest/gtest.h>

#include <string>

#include "board/body/body_landing.h"

namespace {

TEST(BodyLandingTest, ACaretAtTheEndOfAWordItDidNotTypeGoesPastAPeersTextCarryingItOn) {
  struct Row {
    const char* what;
    std::string mine;
    size_t caret, typed;
    std::string merged;
    size_t mergedCaret;
    size_t caretAfter, typedAfter;
  };
  const Row rows[] = {
      // The typist erased its own word back to a peer's half-typed "c":
      // the peer's "0 " carries that word on, and the typist's next word
      // stands after it, not inside it.
      {"the peer's word carried on, with its space", "b0 c\n", 4, 0, "b0 c0 \n", 4, 6, 0},
      {"the peer's word carried on, no space yet", "b0 c\n", 4, 0, "b0 c0\n", 4, 5, 0},
      // Its own typing before the caret: the peer's text after it stays
      // after the caret, as the merge put it.
      {"its own letters before the caret", "b0 xa\n", 5, 2, "b0 xa0 \n", 5, 5, 2},
      {"a caret inside a word", "b0 ca\n", 4, 0, "b0 cxa\n", 4, 4, 0},
      {"a peer's text that is no word's end", "b0 c\n", 4, 0, "b0 c d0\n", 4, 4, 0},
      // A double-byte character whose second byte is a letter's ends no
      // word.
      {"after a double-byte character", "b0 \xB0" "a\n", 5, 0, "b0 \xB0" "a0 \n", 5, 5, 0},
      // What the typist typed still stands before the caret, as far as
      // the merge kept it.
      {"its typing kept, text put in before it", "b0 xy", 5, 2, "a1 b0 xy", 8, 8, 2},
      {"its typing in part changed by the merge", "b0 xy", 5, 2, "b0 zy", 5, 5, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const LandedCaret landed = CaretOnLanding(row.mine, row.caret, row.typed, row.merged, row.mergedCaret);
    EXPECT_EQ(landed.caret, row.caretAfter);
    EXPECT_EQ(landed.typedBefore, row.typedAfter);
  }
}

}  // namespace
