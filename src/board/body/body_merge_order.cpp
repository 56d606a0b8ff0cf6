#include "board/body/body_merge_order.h"

namespace body_merge {

using namespace body_units;

namespace {

// Where a text both sides put in at one place breaks into pieces that
// order apart: after a stop (a mark other than a space, a line feed, an
// item line, a full-width stop) and the stops right after it. Words
// between spaces stay together; a space after a stop goes with the text
// after it, typed before that text.
bool IsStop(std::string_view unit) {
  if (unit.size() > 2 && unit.substr(0, 2) == "**") return true;  // an item line
  if (unit.size() == 2 && IsLead(static_cast<unsigned char>(unit[0])))
    return unit[0] == '\xA1' || unit[0] == '\xA3';  // GBK's punctuation rows
  return unit == "\n" || (IsMark(unit) && unit != " " && unit != "\t");
}

// One side's text in a span both changed, cut into blocks: a block begins
// with a piece that is not less than the first piece of the block before
// (bytewise); the pieces less than it stay in its block. So each side's
// blocks stand in the order of their first pieces, and two texts are
// merged by putting all their blocks in that order: whichever copies first
// merged which of the texts put in at one place, every copy ends with the
// same order (the blocks of a merged text are those of the texts merged).
// Comparing whole texts instead, a text that began with a third typist's
// piece on one copy and not on another put the other two in turn.
// A piece that ends in no stop (a word still being typed, or typed
// without a mark after it) orders after every piece that ends in one:
// written before another side's text it would run into that text's first
// word and make one word of the two, which no later merge takes apart.
struct PieceKey {
  bool open = false;  // ends in no stop
  std::string text;
  bool operator<(const PieceKey& other) const {
    return open != other.open ? other.open : text < other.text;
  }
};
struct Block {
  PieceKey head;
  std::string text;
};
struct Piece {
  size_t from = 0, to = 0;  // units of the side's kept units
  std::string text;
  size_t block = 0;
};
struct Pieces {
  std::vector<Piece> pieces;
  std::vector<Block> blocks;
};

Pieces Cut(const std::vector<std::string_view>& units) {
  Pieces cut;
  for (size_t k = 0; k < units.size();) {
    size_t end = k;
    std::string piece;
    while (end < units.size() && !IsStop(units[end])) piece.append(units[end++]);
    const bool open = end == units.size();
    while (end < units.size() && IsStop(units[end])) piece.append(units[end++]);
    PieceKey key{open, piece};
    if (cut.blocks.empty() || !(key < cut.blocks.back().head)) cut.blocks.push_back(Block{std::move(key), {}});
    cut.blocks.back().text += piece;
    cut.pieces.push_back(Piece{k, end, std::move(piece), cut.blocks.size() - 1});
    k = end;
  }
  return cut;
}

bool BlockBefore(const Block& a, const Block& b) {
  if (a.head < b.head || b.head < a.head) return a.head < b.head;
  return a.text < b.text;
}



// Where the texts made from a merge both hold two pieces, or one of them
// does: -1 when they hold `mine` first, 1 when `theirs`, 0 when they do
// not tell or disagree.
int PlacedOrder(const PlacedBy& placedBy, std::string_view mine, std::string_view theirs) {
  int told = 0;
  for (std::string_view text : {placedBy.first, placedBy.second}) {
    const size_t m = FindWords(text, mine), t = FindWords(text, theirs);
    if (m == std::string_view::npos || t == std::string_view::npos || m == t) continue;
    const int order = m < t ? -1 : 1;
    if (told != 0 && told != order) return 0;
    told = order;
  }
  return told;
}

}  // namespace

bool TheirsFirst(BothChanged order, const std::string& theirText, const std::string& mineText) {
  return order == BothChanged::kLesserFirst ? theirText < mineText : order == BothChanged::kTheirsFirst;
}

bool RunsInto(std::string_view before, std::string_view after) {
  if (before.empty() || after.empty()) return false;
  return IsWordCharacter(Characters(before).back()) && IsWordCharacter(after.substr(0, 1));
}

void Interleave(const Units& m, size_t mineFrom, const std::vector<bool>& mineKeeps, const Units& t,
                size_t theirFrom, const std::vector<bool>& theirsKeep, const PlacedBy* placedBy, bool apart,
                Output& out) {
  std::vector<std::string_view> mineUnits, theirUnits;
  std::vector<size_t> mineAt;  // each kept unit's place in the span
  for (size_t k = 0; k < mineKeeps.size(); ++k)
    if (mineKeeps[k]) mineUnits.push_back(m[mineFrom + k]), mineAt.push_back(k);
  for (size_t k = 0; k < theirsKeep.size(); ++k)
    if (theirsKeep[k]) theirUnits.push_back(t[theirFrom + k]);
  const Pieces mine = Cut(mineUnits), theirs = Cut(theirUnits);
  size_t written = 0;  // mine's units of the span written or skipped
  const auto writeMine = [&](size_t upTo) {
    for (; written < upTo; ++written) {
      if (mineKeeps[written]) out.Mine(m[mineFrom + written]);
      else out.Skip(m[mineFrom + written]);
    }
  };
  size_t i = 0, j = 0;
  const Piece* last = nullptr;
  bool lastMine = false;
  while (i < mine.pieces.size() || j < theirs.pieces.size()) {
    bool mineNext = j == theirs.pieces.size();
    if (i < mine.pieces.size() && j < theirs.pieces.size()) {
      const Piece &p = mine.pieces[i], &q = theirs.pieces[j];
      const int held = placedBy ? PlacedOrder(*placedBy, p.text, q.text) : 0;
      mineNext = held != 0 ? held < 0 : !BlockBefore(theirs.blocks[q.block], mine.blocks[p.block]);
    }
    const Piece& next = mineNext ? mine.pieces[i] : theirs.pieces[j];
    if (apart && last && lastMine != mineNext && RunsInto(last->text, next.text)) out.Append(" ");
    last = &next, lastMine = mineNext;
    if (mineNext) {
      writeMine(mineAt[mine.pieces[i].to - 1] + 1);
      ++i;
    } else {
      out.Append(theirs.pieces[j].text);
      ++j;
    }
  }
  writeMine(mineKeeps.size());
}

}  // namespace body_merge
