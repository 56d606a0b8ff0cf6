// A merged body longer than a card, cut into pieces that each fit one:
// between lines where it can, else between characters, nothing lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/cases/content_overflow.h"

namespace {

// 中 in GBK.
const std::string kZhong = "\xD6\xD0";

TEST(ContentOverflowSplitTest, PiecesFitACardAndJoinToTheText) {
  struct Row {
    const char* name;
    std::string text;
    size_t pieces;
  };
  std::string lines, twoBodies;
  while (lines.size() < 70000) lines += "a line of the body\n";
  for (int i = 0; i < 2; ++i) twoBodies += std::string(kBodyTextLimit - 1, i == 0 ? 'x' : 'y') + "\n";
  const Row rows[] = {
      {"a body that fits", "short\n\n\n", 1},
      {"the body's size exactly", std::string(kBodyTextLimit, 'x'), 1},
      {"lines past the size", lines, 2},
      {"one line of two-byte characters", [] {
         std::string t = "a";  // every pair starts at an odd byte
         while (t.size() < 70000) t += kZhong;
         return t;
       }(),
       2},
      {"two whole bodies with nothing in common", twoBodies, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> pieces = SplitBodyToFit(row.text);
    ASSERT_EQ(pieces.size(), row.pieces);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_LE(pieces[i].size(), size_t{kBodyTextLimit});
      std::string piece = pieces[i];
      if (i + 1 < pieces.size()) {
        // Laid out as a card keeps it; the line feeds added are not the text's.
        ASSERT_GE(piece.size(), 3u);
        EXPECT_EQ(piece.substr(piece.size() - 3), "\n\n\n");
        while (piece.size() > 1 && piece.back() == '\n' && row.text.compare(joined.size(), piece.size(), piece) != 0)
          piece.pop_back();
      }
      joined += piece;
    }
    EXPECT_EQ(joined, row.text);
    // Never inside a two-byte character: each piece after the first starts
    // where a character does.
    if (row.text[1] == kZhong[0]) {
      for (size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].substr(0, 2), kZhong);
    }
  }
}

}  // namespace
