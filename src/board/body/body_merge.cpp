#include "board/body/body_merge.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "board/body/body_diff.h"
#include "board/body/body_units.h"

namespace {

using namespace body_units;
using namespace body_diff;

// A run of the base shorter than this is never taken as moved: one unit
// is found in almost any text.
constexpr size_t kMovedUnits = 2;
// The bytes searched for moved runs in one merge, per side: a bound on the
// work a pathological pair of bodies can ask for.
constexpr size_t kMovedSearch = size_t{1} << 22;

// How far a word run on from a word of the base, or a piece of one, is
// looked for: the units of a side's gap, the words of the base's. Two
// texts run into each other where typists typed next to each other; a
// rewrite wider than this is merged word by word.
constexpr size_t kRunOnReach = 64;

// The texts one merge carries after moved runs: each costs a search of the
// merged text, so a pathological pair of bodies leaves the rest in place.
constexpr size_t kMostCarried = 64;
// The runs of the base a side took out that are looked for where it put
// text in, for the same reason.
constexpr size_t kMostTakenOut = 64;

// Text a side put in after a run of the base that the other side moved:
// the run, and the text to stand after it wherever it went.
struct Carried {
  std::string run, text;
  size_t at = 0;  // where it stood in the merge, were the run not found
  size_t mineFrom = SIZE_MAX, mineTo = 0;  // its bytes in mine, when mine's
};

// The text of a run of the base [from, to) a side took out, as it would
// stand where the side moved it: up to the mark after its last word (the
// line feeds that end the body, taken out with it, stay behind); empty
// for marks alone.
std::string MovedRunText(const Units& base, size_t from, size_t to) {
  size_t end = to;
  while (end > from && IsMark(base[end - 1])) --end;
  if (end == from) return {};
  if (end < to) ++end;
  return Joined(base, from, end);
}

// Where `words` stands in `text` as whole words (not inside a longer word),
// from `from` on; npos if nowhere.
size_t FindWords(std::string_view text, std::string_view words, size_t from = 0) {
  const auto inWord = [&](size_t at) {
    return at > 0 && at < text.size() && IsWordCharacter(text.substr(at - 1, 1)) && IsWordCharacter(text.substr(at, 1));
  };
  for (size_t at = text.find(words, from); at != std::string_view::npos; at = text.find(words, at + 1))
    if (!inWord(at) && !inWord(at + words.size())) return at;
  return std::string_view::npos;
}

// One side of the merge against the base: which of its units the base
// holds, and the text it put in (no unit of the base), its runs apart.
class Side {
 public:
  Side(const Units& base, const Units& units, const std::vector<int>& baseMatch, const char* mine)
      : base_(base), units_(units), baseMatch_(baseMatch), baseOf_(units.size(), SIZE_MAX),
        fromBase_(units.size(), false), mine_(mine) {
    for (size_t i = 0; i < baseMatch.size(); ++i) {
      if (baseMatch[i] < 0) continue;
      fromBase_[static_cast<size_t>(baseMatch[i])] = true;
      baseOf_[static_cast<size_t>(baseMatch[i])] = i;
    }
    // Marks between the words it took out may be matched by chance with
    // marks between the words it put in there: they go with the run.
    for (size_t i = 0; i < base.size(); ++i) {
      if (baseMatch[i] >= 0) continue;
      size_t end = i;
      while (end < base.size() && (baseMatch[end] < 0 || IsMark(base[end]))) ++end;
      std::string run = MovedRunText(base, i, end);
      if (!run.empty() && end - i >= kMovedUnits && takenOut_.size() < kMostTakenOut) takenOut_.push_back(run);
      i = end;
    }
    for (size_t k = 0; k < units_.size(); ++k) {
      if (!fromBase_[k]) inserted_.append(units_[k]);
      else if (!inserted_.empty() && inserted_.back() != '\0') inserted_.push_back('\0');  // never in a body
    }
  }

  // What the side keeps of its units [from, to) in a span both changed: a
  // run of the base that the other side left out there and put in
  // elsewhere (a merge that ordered the same two texts the other way) is
  // moved, not deleted; kept here as well, it would stand twice. A word of
  // the base the other side took out and holds nowhere stays out, with the
  // marks right after it, though this side put text in round it: what was
  // put in stays, and the erasure too (kept, an erased word came back
  // wherever another copy had typed between two words erased).
  std::vector<bool> Kept(size_t from, size_t to, Side& other, std::vector<Carried>& carried) {
    std::vector<bool> kept = Moved(from, to, other, carried);
    bool afterErased = false;
    for (size_t k = from; k < to; ++k) {
      const size_t i = baseOf_[k];
      if (!kept[k - from] || i == SIZE_MAX) continue;
      const bool erased = !other.HoldsBase(i) && (IsWord(base_[i]) || (afterErased && IsMark(base_[i])));
      if (erased) kept[k - from] = false;
      afterErased = erased;
    }
    return kept;
  }

  bool HoldsBase(size_t i) const { return baseMatch_[i] >= 0; }

 private:
  std::vector<bool> Moved(size_t from, size_t to, Side& other, std::vector<Carried>& carried) {
    std::vector<bool> kept(to - from, true);
    for (size_t k = from; k < to;) {
      if (!fromBase_[k]) {
        ++k;
        continue;
      }
      const size_t start = k;
      std::string run;
      for (; k < to && fromBase_[k]; ++k) run.append(units_[k]);
      if (k - start < kMovedUnits || !other.PutIn(run)) continue;
      std::fill(kept.begin() + static_cast<std::ptrdiff_t>(start - from),
                kept.begin() + static_cast<std::ptrdiff_t>(k - from), false);
      // Text this side put in right after the moved run was typed after it:
      // it goes where the run went.
      if (carried.size() == kMostCarried) continue;
      Carried c{run, {}};
      const size_t first = k;
      for (; k < to && !fromBase_[k]; ++k) {
        c.text.append(units_[k]);
        kept[k - from] = false;
      }
      if (c.text.empty()) continue;
      if (mine_) {
        c.mineFrom = static_cast<size_t>(units_[first].data() - mine_);
        c.mineTo = c.mineFrom + c.text.size();
      }
      carried.push_back(std::move(c));
    }
    return kept;
  }

 public:
  // Whether the side put `run`, a run of the base, in somewhere, as whole
  // words: taken out where the base held it, the run was moved.
  bool PutIn(const std::string& run) {
    if (searched_ + inserted_.size() > kMovedSearch) return false;
    searched_ += inserted_.size();
    return FindWords(inserted_, run) != std::string::npos;
  }

  // Whether `text`, the side's in a span, begins with a run of the base the
  // side took out elsewhere: a run it moved here.
  bool MovedHere(const std::string& text) {
    for (const std::string& run : takenOut_) {
      if (searched_ + run.size() > kMovedSearch) return false;
      searched_ += run.size();
      if (text.compare(0, run.size(), run) != 0) continue;
      if (text.size() == run.size() || !IsWordCharacter(text.substr(run.size() - 1, 1)) ||
          !IsWordCharacter(text.substr(run.size(), 1)))
        return true;
    }
    return false;
  }

  // The runs of the base both sides took out and both hold in `mineText`
  // and `theirText`, their texts in a span both changed, in the base's
  // order: both moved them here.
  std::string MovedHereByBoth(const Side& theirs, const std::string& mineText, const std::string& theirText) {
    std::string runs;
    for (const std::string& run : takenOut_) {
      if (searched_ + mineText.size() + theirText.size() > kMovedSearch) break;
      searched_ += mineText.size() + theirText.size();
      if (std::find(theirs.takenOut_.begin(), theirs.takenOut_.end(), run) != theirs.takenOut_.end() &&
          FindWords(mineText, run) != std::string::npos && FindWords(theirText, run) != std::string::npos)
        runs += run;
    }
    return runs;
  }

  std::string Text(size_t from, const std::vector<bool>& kept) const {
    std::string text;
    for (size_t k = 0; k < kept.size(); ++k)
      if (kept[k]) text.append(units_[from + k]);
    return text;
  }

 private:
  const Units& base_;
  const Units& units_;
  const std::vector<int>& baseMatch_;
  std::vector<size_t> baseOf_;  // the unit of the base each unit is, SIZE_MAX for none
  std::vector<bool> fromBase_;
  std::string inserted_;
  std::vector<std::string> takenOut_;  // runs of the base it took out
  size_t searched_ = 0;
  const char* mine_;  // mine's first byte when this side is mine
};

// The merged text as it is written, and where each of mine's bytes landed
// in it, for the caret.
class Output {
 public:
  Output(std::string_view mine, size_t mineCaret)
      : mine_(mine), caret_(std::min(mineCaret, mine.size())), at_(mine.size() + 1, SIZE_MAX) {}

  // A unit of mine, written whole: a caret in it keeps its place in it
  // (never a character's second byte).
  void Mine(std::string_view unit) {
    const size_t from = OffsetOf(unit);
    const bool character = unit.size() == 2 && IsLead(static_cast<unsigned char>(unit[0]));
    for (size_t k = 0; k <= unit.size(); ++k) Place(from + k, text_.size() + (character && k == 1 ? 0 : k));
    text_.append(unit);
  }
  // A unit of mine left out: a caret in it stands where it would have.
  void Skip(std::string_view unit) {
    const size_t from = OffsetOf(unit);
    for (size_t k = 0; k <= unit.size(); ++k) Place(from + k, text_.size());
  }
  // A caret before mine's unit `k` of `units` stands here, before what is
  // written next.
  void Here(const Units& units, size_t k) {
    Place(k < units.size() ? OffsetOf(units[k]) : mine_.size(), text_.size());
  }
  void Append(std::string_view text) { text_.append(text); }
  size_t Size() const { return text_.size(); }

  // Whether the caret stands among mine's units [from, to) of `units`,
  // after the first's start.
  bool CaretWithin(const Units& units, size_t from, size_t to) const {
    return from < to && caret_ > OffsetOf(units[from]) && caret_ <= OffsetOf(units[to - 1]) + units[to - 1].size();
  }

  // Where the caret stands in the text of mine's units [from, from +
  // kept.size()) of `units` that are `kept`, if it stands in one of them.
  std::optional<size_t> CaretIn(const Units& units, size_t from, const std::vector<bool>& kept) const {
    size_t at = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
      if (!kept[k]) continue;
      const std::string_view unit = units[from + k];
      if (caret_ >= OffsetOf(unit) && caret_ <= OffsetOf(unit) + unit.size()) return at + caret_ - OffsetOf(unit);
      at += unit.size();
    }
    return std::nullopt;
  }
  // The caret stands at `at` in the merged text, wherever mine's units
  // were written.
  void CaretAt(size_t at) { at_[caret_] = at; }

  BodyMerge Finish() {
    Place(caret_, text_.size());
    BodyMerge merge;
    merge.caret = std::min(at_[caret_], text_.size());
    merge.text = std::move(text_);
    return merge;
  }

 private:
  size_t OffsetOf(std::string_view unit) const { return static_cast<size_t>(unit.data() - mine_.data()); }
  void Place(size_t offset, size_t at) {
    if (at_[offset] == SIZE_MAX) at_[offset] = at;
  }

  std::string_view mine_;
  size_t caret_;
  std::vector<size_t> at_;  // where each of mine's byte offsets landed
  std::string text_;
};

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

// Whether `after` written right after `before` would run into it: a
// letter or digit on either side of the seam. Two sides' replacements of
// one word written so would read as one word neither typed.
bool RunsInto(std::string_view before, std::string_view after) {
  if (before.empty() || after.empty()) return false;
  return IsWordCharacter(Characters(before).back()) && IsWordCharacter(after.substr(0, 1));
}

bool TheirsFirst(BothChanged order, const std::string& theirText, const std::string& mineText) {
  return order == BothChanged::kLesserFirst ? theirText < mineText : order == BothChanged::kTheirsFirst;
}

// Writes the base as both sides kept it and each span: a change of one
// side alone as that side made it, a change both made alike once; `both`
// writes a span the two changed apart. `words`: the units are words, else
// characters.
void Write(const Units& b, const Units& m, const Units& t, const std::vector<int>& bm,
           const std::vector<Span>& spans, bool words, Output& out, const std::function<void(const Span&)>& both) {
  size_t ib = 0;
  for (const Span& s : spans) {
    for (; ib < s.from; ++ib) out.Mine(m[static_cast<size_t>(bm[ib])]);
    ib = s.to;
    if (!s.theirs || SameRun(m, s.mineFrom, s.mineTo, t, s.theirFrom, s.theirTo)) {
      for (size_t k = s.mineFrom; k < s.mineTo; ++k) out.Mine(m[k]);
    } else if (!s.mine && words && out.CaretWithin(m, s.mineFrom, s.mineTo) && s.theirFrom < s.theirTo) {
      // Their change alone of the text round the caret, as the characters
      // changed: the caret keeps to those left around it.
      const Units mc = Characters(Run(m, s.mineFrom, s.mineTo)), tc = Characters(Run(t, s.theirFrom, s.theirTo));
      const std::vector<int> match = Align(mc, tc);
      std::vector<int> same(mc.size());
      for (size_t k = 0; k < same.size(); ++k) same[k] = static_cast<int>(k);
      Write(mc, mc, tc, same, Spans(same, match, mc.size(), tc.size(), false), false, out, [](const Span&) {});
    } else if (!s.mine) {
      // Their change alone; a caret at the very place of their insertion
      // stays before it, with the text typed here.
      out.Here(m, s.mineFrom);
      for (size_t k = s.mineFrom; k < s.mineTo; ++k) out.Skip(m[k]);
      for (size_t k = s.theirFrom; k < s.theirTo; ++k) out.Append(t[k]);
    } else {
      both(s);
    }
  }
  for (; ib < b.size(); ++ib) out.Mine(m[static_cast<size_t>(bm[ib])]);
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

// The two sides' texts in a span both changed, their blocks in order
// (Cut), or, with `placedBy`, each two pieces as those texts hold them where
// they tell. Mine's units left out are skipped where they stood. With
// `apart`, a piece that would run into the other side's piece before it
// stands after a space.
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

// Whether `word` ends with `part` from a character's start on.
bool EndsWithWhole(std::string_view word, std::string_view part) {
  if (word.size() <= part.size() || word.substr(word.size() - part.size()) != part) return false;
  size_t at = 0;
  while (at < word.size() - part.size()) at += IsLead(static_cast<unsigned char>(word[at])) ? 2 : 1;
  return at == word.size() - part.size();
}

// Whether `whole` holds each unit of `part` in order: `part` with units
// put in.
bool Within(const Units& part, const Units& whole) {
  size_t k = 0;
  for (size_t i = 0; i < whole.size() && k < part.size(); ++i)
    if (whole[i] == part[k]) ++k;
  return k == part.size();
}

// A word and the marks after it, or marks alone.
bool OneWord(const Units& units, size_t from, size_t to) {
  if (from == to || !(IsWord(units[from]) || IsMark(units[from]))) return false;
  return std::all_of(units.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                     units.begin() + static_cast<std::ptrdiff_t>(to), IsMark);
}

// A span of one word of the base both sides changed, and what either
// side did to it as a word: the cases where its letters cannot be merged
// one by one and both changes still stand.
struct WordSpan {
  const Span& s;
  const Units &b, &m, &t;
  Output& out;

  std::string_view Word() const { return b[s.from]; }
  // Or a side's text that begins with the word typed on: another's text
  // run into it (typed right after it, or landed while it was typed) made
  // one word of the two. Kept whole beside the other side's, the word
  // would stand twice.
  bool Grown(const Units& units, size_t from, size_t to) const {
    return from < to && IsWord(Word()) && units[from].size() > Word().size() &&
           units[from].substr(0, Word().size()) == Word();
  }
  // The side erased the word and typed over it, with more words or none.
  bool Replaced(const Units& units, size_t from, size_t to) const {
    return from < to && std::none_of(units.begin() + static_cast<std::ptrdiff_t>(from),
                                     units.begin() + static_cast<std::ptrdiff_t>(to), [&](std::string_view unit) {
                                       return unit.substr(0, std::min(unit.size(), Word().size())) == Word();
                                     });
  }
  // Or text run in before the word ("c000" made "b000c000", a merge put
  // another's word right before it).
  bool GrownBefore(const Units& units, size_t from, size_t to) const {
    return to - from == 1 && EndsWithWhole(units[from], Word());
  }

  // Where the word cannot be merged letter by letter: a word with no mark
  // after it that one side replaced and the other typed right after
  // ("b000" made "b1;" and "b000c000"): two changes, as an erasure and
  // the typing right after it are; the replacement, then what was typed
  // after the word ("b1;c000"). Kept whole, the erased word came back.
  // Text run in before the word goes before the replacement.
  bool ReplacedAndTypedOn() const {
    if (s.to - s.from != 1 || !IsWord(Word())) return false;
    const size_t n = Word().size();
    if (Replaced(m, s.mineFrom, s.mineTo) && Grown(t, s.theirFrom, s.theirTo)) {
      for (size_t k = s.mineFrom; k < s.mineTo; ++k) out.Mine(m[k]);
      out.Append(Joined(t, s.theirFrom, s.theirTo).substr(n));
      return true;
    }
    if (Replaced(t, s.theirFrom, s.theirTo) && Grown(m, s.mineFrom, s.mineTo)) {
      out.Skip(m[s.mineFrom].substr(0, n));
      out.Append(Joined(t, s.theirFrom, s.theirTo));
      out.Mine(m[s.mineFrom].substr(n));
      for (size_t k = s.mineFrom + 1; k < s.mineTo; ++k) out.Mine(m[k]);
      return true;
    }
    if (Replaced(m, s.mineFrom, s.mineTo) && GrownBefore(t, s.theirFrom, s.theirTo)) {
      out.Append(t[s.theirFrom].substr(0, t[s.theirFrom].size() - n));
      for (size_t k = s.mineFrom; k < s.mineTo; ++k) out.Mine(m[k]);
      return true;
    }
    if (Replaced(t, s.theirFrom, s.theirTo) && GrownBefore(m, s.mineFrom, s.mineTo)) {
      out.Mine(m[s.mineFrom].substr(0, m[s.mineFrom].size() - n));
      out.Skip(m[s.mineFrom].substr(m[s.mineFrom].size() - n));
      out.Append(Joined(t, s.theirFrom, s.theirTo));
      return true;
    }
    return false;
  }
};

// The word of a WordSpan as characters, the base's matched with each
// side's, and how the two sides' changes of its characters meet.
struct LetterSpans {
  const Units cb, cm, ct;
  const std::vector<int> bm, bt;
  const bool mineOnlyTyped, theirsOnlyTyped;  // the side put letters in and took none out

  LetterSpans(Units base, Units mine, Units theirs)
      : cb(std::move(base)), cm(std::move(mine)), ct(std::move(theirs)), bm(Align(cb, cm)), bt(Align(cb, ct)),
        mineOnlyTyped(cb.size() < cm.size() && Within(cb, cm)),
        theirsOnlyTyped(cb.size() < ct.size() && Within(cb, ct)) {}

  // Characters one side erased and the other kept and typed right before
  // or after (a word two typists' texts ran into, "a000b000", made
  // "a000" and "a000b000c000"): the erasure and the typing are two
  // changes. So too where the typed side only typed in the word and the
  // other replaced the characters it typed next to ("b000b001" made
  // "b000b002" and "b000b001c000"): the replacement, then the typing.
  // The number of the typed side's characters the base's run takes, at
  // its start (>0) or its end (<0); 0 when the span is no such one.
  std::ptrdiff_t ErasedAndTypedOn(const Span& c, bool mineTyped) const {
    const Units& typed = mineTyped ? cm : ct;
    const size_t from = mineTyped ? c.mineFrom : c.theirFrom, to = mineTyped ? c.mineTo : c.theirTo;
    const size_t erasedFrom = mineTyped ? c.theirFrom : c.mineFrom, erasedTo = mineTyped ? c.theirTo : c.mineTo;
    const size_t n = c.to - c.from;
    if (c.from == c.to || to - from <= n) return 0;
    if (erasedFrom != erasedTo && !(mineTyped ? mineOnlyTyped : theirsOnlyTyped)) return 0;
    if (SameRun(cb, c.from, c.to, typed, from, from + n)) return static_cast<std::ptrdiff_t>(n);
    if (SameRun(cb, c.from, c.to, typed, to - n, to)) return -static_cast<std::ptrdiff_t>(n);
    return 0;
  }

  // Changes that meet where at most one side typed (the other only
  // erased, "b000a0;" made "b000" and "a0;"): no typing can mix, and
  // both stand: the typed side's text without what the other erased.
  // The side that only erased in the span (0 mine, 1 theirs), -1 for none.
  int ErasedOnly(const Span& c) const {
    const auto kept = [&](const std::vector<int>& match) {
      return static_cast<size_t>(std::count_if(match.begin() + static_cast<std::ptrdiff_t>(c.from),
                                               match.begin() + static_cast<std::ptrdiff_t>(c.to),
                                               [](int k) { return k >= 0; }));
    };
    const bool mineErased = kept(bm) == c.mineTo - c.mineFrom, theirsErased = kept(bt) == c.theirTo - c.theirFrom;
    // Where the typed side changed what the other erased too ("z2;" made
    // "m1;" and erased), the word replaced stands whole, with its marks.
    bool bothTook = false;
    for (size_t i = c.from; i < c.to && !(mineErased && theirsErased); ++i)
      bothTook = bothTook || (bm[i] < 0 && bt[i] < 0);
    return bothTook ? -1 : theirsErased ? 1 : mineErased ? 0 : -1;
  }

  // Whether no span of characters both changed mixes their typing.
  bool Apart(const std::vector<Span>& spans) const {
    return std::none_of(spans.begin(), spans.end(), [&](const Span& c) {
      return c.mine && c.theirs && c.from != c.to && !SameRun(cm, c.mineFrom, c.mineTo, ct, c.theirFrom, c.theirTo) &&
             ErasedAndTypedOn(c, true) == 0 && ErasedAndTypedOn(c, false) == 0 && ErasedOnly(c) < 0;
    });
  }

  // A span of characters both changed: the typed side's text without the
  // eraser's erasures; or the typing where it was typed, after the other's
  // replacement of the base's run when typed after the run, else before;
  // or both texts, in `order`.
  void WriteBoth(const Span& c, BothChanged order, Output& out) const {
    if (const int eraser = ErasedOnly(c); eraser >= 0) {
      std::vector<bool> erased(cm.size() + ct.size(), false);  // of mine's units, then theirs'
      for (size_t i = c.from; i < c.to; ++i) {
        if (bt[i] < 0 && bm[i] >= 0) erased[static_cast<size_t>(bm[i])] = true;
        if (bm[i] < 0 && bt[i] >= 0) erased[cm.size() + static_cast<size_t>(bt[i])] = true;
      }
      for (size_t k = c.mineFrom; k < c.mineTo; ++k) {
        if (eraser == 1 && !erased[k]) out.Mine(cm[k]);
        else out.Skip(cm[k]);
      }
      if (eraser == 0)
        for (size_t k = c.theirFrom; k < c.theirTo; ++k)
          if (!erased[cm.size() + k]) out.Append(ct[k]);
      return;
    }
    if (const std::ptrdiff_t n = ErasedAndTypedOn(c, true); n != 0) {
      const size_t keptFrom = c.mineFrom + (n > 0 ? static_cast<size_t>(n) : 0);
      const size_t keptTo = c.mineTo - (n < 0 ? static_cast<size_t>(-n) : 0);
      const std::string replacement = Joined(ct, c.theirFrom, c.theirTo);
      for (size_t k = c.mineFrom; k < c.mineTo; ++k) {
        if (k == keptFrom && n > 0) out.Append(replacement);
        if (k >= keptFrom && k < keptTo) out.Mine(cm[k]);
        else out.Skip(cm[k]);
      }
      if (n < 0) out.Append(replacement);
      return;
    }
    if (const std::ptrdiff_t n = ErasedAndTypedOn(c, false); n != 0) {
      const std::string typed = Joined(ct, c.theirFrom + (n > 0 ? static_cast<size_t>(n) : 0),
                                       c.theirTo - (n < 0 ? static_cast<size_t>(-n) : 0));
      if (n < 0) out.Append(typed);
      for (size_t k = c.mineFrom; k < c.mineTo; ++k) out.Mine(cm[k]);
      if (n > 0) out.Append(typed);
      return;
    }
    const std::string theirText = Joined(ct, c.theirFrom, c.theirTo);
    const bool theirsFirst = TheirsFirst(order, theirText, Joined(cm, c.mineFrom, c.mineTo));
    if (theirsFirst) out.Append(theirText);
    for (size_t k = c.mineFrom; k < c.mineTo; ++k) out.Mine(cm[k]);
    if (!theirsFirst) out.Append(theirText);
  }
};

// One word both sides changed, each its own way, merged character by
// character when the two changes stand apart (a character both kept lies
// between them) or both only put text in at one place: "cat" made "bat"
// and "cats" is "bats". Where they changed the same characters or ones
// next to each other ("hello" made "help" and "yellow") the pieces would
// mix into a word neither typed: nothing is written and the words are
// kept whole; unless one side only typed right after the word, and the
// other replaced it, or one of them only erased there (no typing mixes).
bool MergeWordEdits(const Span& s, const Units& b, const Units& m, const Units& t, BothChanged order,
                    Output& out) {
  if (!OneWord(b, s.from, s.to)) return false;
  const WordSpan word{s, b, m, t, out};
  const LetterSpans letters(Characters(Run(b, s.from, s.to)), Characters(Run(m, s.mineFrom, s.mineTo)),
                            Characters(Run(t, s.theirFrom, s.theirTo)));
  // Or the base's text with letters only typed in it or only taken out
  // of it, at one place or more: typing inside a word that texts ran into
  // ("a000c001" made "a000a1;c001"), or before and after it, or erasing
  // in it. No letter of the base is replaced, so none can mix.
  const auto mergeable = [&](const Units& units, size_t from, size_t to, const Units& side) {
    const bool onlyTypedOrErased =
        letters.cb.size() <= side.size() ? Within(letters.cb, side) : Within(side, letters.cb);
    return OneWord(units, from, to) || word.Grown(units, from, to) || onlyTypedOrErased;
  };
  if (!mergeable(m, s.mineFrom, s.mineTo, letters.cm) || !mergeable(t, s.theirFrom, s.theirTo, letters.ct))
    return word.ReplacedAndTypedOn();
  const std::vector<Span> spans = Spans(letters.bm, letters.bt, letters.cm.size(), letters.ct.size(), true);
  if (!letters.Apart(spans)) return word.ReplacedAndTypedOn();
  Write(letters.cb, letters.cm, letters.ct, letters.bm, spans, false, out,
        [&](const Span& c) { letters.WriteBoth(c, order, out); });
  return true;
}

// Puts each carried text after the one place its run stands in the merge
// (where it stood when the run stands nowhere or at several places).
// A caret in text typed here that was carried goes with it.
void Carry(BodyMerge& merge, std::vector<Carried>& carried, size_t mineCaret) {
  if (carried.empty()) return;
  // Never inside a unit: a word, a character or an item line stays whole.
  std::vector<bool> edge(merge.text.size() + 1, false);
  size_t bytes = 0;
  for (std::string_view unit : Words(merge.text)) edge[bytes] = true, bytes += unit.size();
  edge[bytes] = true;
  for (Carried& c : carried) {
    const size_t at = merge.text.find(c.run);
    if (at != std::string::npos && merge.text.find(c.run, at + 1) == std::string::npos && edge[at] &&
        edge[at + c.run.size()])
      c.at = at + c.run.size();
  }
  // Two at one place stand the lesser first, as on the copy merging the
  // other way round.
  std::vector<size_t> order(carried.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return carried[x].at != carried[y].at ? carried[x].at < carried[y].at : carried[x].text < carried[y].text;
  });
  size_t caret = merge.caret, from = 0;
  for (const Carried& c : carried)
    if (merge.caret > c.at) caret += c.text.size();
  std::string text;
  text.reserve(merge.text.size());
  for (size_t k : order) {
    const Carried& c = carried[k];
    text.append(merge.text, from, c.at - from);
    if (mineCaret > c.mineFrom && mineCaret <= c.mineTo) caret = text.size() + (mineCaret - c.mineFrom);
    text.append(c.text);
    from = c.at;
  }
  text.append(merge.text, from);
  merge.text = std::move(text);
  merge.caret = std::min(caret, merge.text.size());
}

// A word unit of a side that holds a word of the base it does not hold
// elsewhere, with text run into it at its start or its end, at the same
// place among the units the base and the side changed there (a version
// went out before its typist typed a mark after the word, and the next
// typist typed right after it, "xy" made "xyb1", or a merge put another's
// such word right before it, "b000" made "a000b000").
struct RunOn {
  size_t unit, base;
  size_t cutAt;  // where the base word begins or ends in the unit
};

std::vector<RunOn> RunOnWords(const Units& b, const Units& side, const std::vector<int>& match,
                              const std::vector<int>& otherMatch) {
  std::vector<RunOn> found;
  std::vector<int> baseOf(side.size(), -1);
  for (size_t i = 0; i < match.size(); ++i)
    if (match[i] >= 0) baseOf[static_cast<size_t>(match[i])] = static_cast<int>(i);
  // A mark matched across texts tells little of where a word ran on: a
  // ';' after text typed on may be matched with one the base held before
  // that text ("a0;c000" made "c000a1;"). The gaps run from word to word.
  for (size_t k = 0; k < side.size(); ++k)
    if (baseOf[k] >= 0 && !IsWord(b[static_cast<size_t>(baseOf[k])])) baseOf[k] = -1;
  std::vector<size_t> gapEnd(side.size() + 1, b.size());  // the base's next word the side holds
  for (size_t k = side.size(); k-- > 0;) gapEnd[k] = baseOf[k] >= 0 ? static_cast<size_t>(baseOf[k]) : gapEnd[k + 1];
  size_t gapBase = 0;  // the base's first unit not yet matched, run on from or passed
  for (size_t k = 0; k < side.size(); ++k) {
    if (baseOf[k] >= 0) {
      gapBase = static_cast<size_t>(baseOf[k]) + 1;
      continue;
    }
    // A word of the base in the gap the unit runs on from, within reach:
    // the side's words before it were put in before it, the base's it
    // passes erased.
    // Of two it could run on from, the longer: "a001c000" ran on from
    // "c000", not from "a0"; of two alike long, one the other side holds
    // ("b000a000" from "a000" where the other replaced "b000"): it is cut
    // there only if the other side left the word as one of its own.
    if (!IsWord(side[k])) continue;
    std::optional<RunOn> best;
    for (size_t i = gapBase; i < std::min(gapEnd[k], gapBase + kRunOnReach); ++i) {
      const std::string_view word = b[i];
      if (!IsWord(word) || side[k].size() <= word.size()) continue;
      if (best && (b[best->base].size() > word.size() ||
                   (b[best->base].size() == word.size() && !(otherMatch[i] >= 0 && otherMatch[best->base] < 0))))
        continue;
      const bool before = side[k].substr(0, word.size()) == word;
      if (before || EndsWithWhole(side[k], word))
        best = RunOn{k, i, before ? word.size() : side[k].size() - word.size()};
    }
    if (!best) continue;
    found.push_back(*best);
    gapBase = best->base + 1;
  }
  return found;
}

// Whether `other` erased each word of the base: holds it nowhere and put
// no word in where it stood (a word put in there replaced it).
std::vector<bool> ErasedWords(const Units& b, const Units& other, const std::vector<int>& otherMatch) {
  std::vector<size_t> wordsBefore(other.size() + 1, 0);  // word units of other before each
  for (size_t k = 0; k < other.size(); ++k) wordsBefore[k + 1] = wordsBefore[k] + (IsWord(other[k]) ? 1 : 0);
  std::vector<size_t> after(b.size() + 1, other.size());  // other's unit for the next base unit it holds
  for (size_t i = b.size(); i-- > 0;) after[i] = otherMatch[i] >= 0 ? static_cast<size_t>(otherMatch[i]) : after[i + 1];
  std::vector<bool> erased(b.size(), false);
  size_t from = 0;  // other's unit after the last base unit it holds
  for (size_t i = 0; i < b.size(); ++i) {
    if (otherMatch[i] >= 0) {
      from = static_cast<size_t>(otherMatch[i]) + 1;
      continue;
    }
    erased[i] = IsWord(b[i]) && wordsBefore[after[i]] == wordsBefore[from];
  }
  return erased;
}

// Whether a side left each word of the base as a word of its own to cut a
// run-on word at: it holds the word, erased it, or typed on it too.
std::vector<bool> KeptWords(const Units& b, const std::vector<int>& match, const std::vector<RunOn>& runOn,
                            const std::vector<bool>& erased) {
  std::vector<bool> kept(b.size(), false);
  for (size_t i = 0; i < b.size(); ++i) kept[i] = match[i] >= 0 || erased[i];
  for (const RunOn& r : runOn) kept[r.base] = true;
  return kept;
}

// The side's units with each run-on word whose base word the other side
// erased cut in two, the base word and what was typed after it, and
// matched again: the erasure and the text typed after the word are two
// changes, and both stand ("a0 xy", "a0 " and "a0 xyb1 " make "a0 b1 ").
// Kept whole, the word the other erased came back with the typing.
void CutRunOnWords(const Units& b, Units& side, std::vector<int>& match,
                   const std::vector<RunOn>& runOn, const std::vector<bool>& keptByOther) {
  std::vector<std::pair<size_t, size_t>> cut;  // the unit, where it is cut
  for (const RunOn& r : runOn)
    if (keptByOther[r.base]) cut.emplace_back(r.unit, r.cutAt);
  if (cut.empty()) return;
  Units units;
  units.reserve(side.size() + cut.size());
  size_t next = 0;
  for (size_t k = 0; k < side.size(); ++k) {
    if (next < cut.size() && cut[next].first == k) {
      units.push_back(side[k].substr(0, cut[next].second));
      units.push_back(side[k].substr(cut[next].second));
      ++next;
    } else {
      units.push_back(side[k]);
    }
  }
  side = std::move(units);
  match = AlignWords(b, side);
}

// The pieces of a word of the base that two texts ran into ("c001b000")
// where the sides hold them apart: one side holds one piece as a word
// ("b000", the other erased) and the other side a word that is, begins
// or ends with the other piece ("c001", or "c001a2" typed on). The base
// word is cut there and both sides matched again: each piece is then a
// word of its own that each side kept, erased or typed on, as it was
// typed. Whole, both sides read as having replaced the one word, and each
// kept what the other erased.
void CutBaseWords(Units& b, const Units& m, std::vector<int>& bm, const Units& t, std::vector<int>& bt) {
  // The units of `side` in the gap round each unit of the base it does
  // not hold: between its units of the base's units it holds before and
  // after.
  const auto gaps = [&](const Units& side, const std::vector<int>& match) {
    std::vector<std::pair<size_t, size_t>> gap(b.size());
    size_t lo = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      if (match[i] >= 0) lo = static_cast<size_t>(match[i]) + 1;
      gap[i].first = lo;
    }
    size_t hi = side.size();
    for (size_t i = b.size(); i-- > 0;) {
      if (match[i] >= 0) hi = static_cast<size_t>(match[i]);
      gap[i].second = std::max(hi, gap[i].first);
    }
    return gap;
  };
  const auto mineGaps = gaps(m, bm), theirGaps = gaps(t, bt);
  const auto holds = [](const Units& side, std::pair<size_t, size_t> gap, std::string_view piece) {
    if (gap.second - gap.first > kRunOnReach) return false;
    for (size_t k = gap.first; k < gap.second; ++k) {
      const std::string_view u = side[k];
      if (IsWord(u) && u.size() >= piece.size() &&
          (u.substr(0, piece.size()) == piece || u.substr(u.size() - piece.size()) == piece))
        return true;
    }
    return false;
  };
  std::vector<size_t> cutAt(b.size(), 0);
  bool any = false;
  for (size_t i = 0; i < b.size(); ++i) {
    const std::string_view word = b[i];
    if (bm[i] >= 0 || bt[i] >= 0 || !IsWord(word)) continue;
    for (int side = 0; side < 2 && cutAt[i] == 0; ++side) {
      const Units& units = side == 0 ? m : t;
      const auto gap = (side == 0 ? mineGaps : theirGaps)[i];
      if (gap.second - gap.first > kRunOnReach) continue;
      for (size_t k = gap.first; k < gap.second && cutAt[i] == 0; ++k) {
        const std::string_view u = units[k];
        if (!IsWord(u) || u.size() >= word.size()) continue;
        const bool head = word.substr(0, u.size()) == u && EndsWithWhole(word, word.substr(u.size()));
        if (!head && !EndsWithWhole(word, u)) continue;
        const size_t at = head ? u.size() : word.size() - u.size();
        const std::string_view other = head ? word.substr(at) : word.substr(0, at);
        if (holds(side == 0 ? t : m, (side == 0 ? theirGaps : mineGaps)[i], other)) cutAt[i] = at, any = true;
      }
    }
  }
  if (!any) return;
  Units cut;
  cut.reserve(b.size() + 8);
  for (size_t i = 0; i < b.size(); ++i) {
    if (cutAt[i] == 0) {
      cut.push_back(b[i]);
      continue;
    }
    cut.push_back(b[i].substr(0, cutAt[i]));
    cut.push_back(b[i].substr(cutAt[i]));
  }
  b = std::move(cut);
  bm = AlignWords(b, m);
  bt = AlignWords(b, t);
}

// A gap of a side: a run of the base's units it does not hold and the run
// of its own units that stands there, between two units both hold. Where
// both are short, they are matched letter by letter: a word the side
// changed in part ("xc8" made "c8", "xb" made "xbc") is cut where its
// kept letters begin and end, in the base and in the side, and so is the
// other side's copy of it, which then holds each piece. The side's change
// is then the letters it erased or typed, not the whole word: another
// side's typing next to the word and a caret at its end keep their place.
// A base word is cut only where the other side holds it as it was: where
// both changed one word, it is merged as the whole words they made.
constexpr size_t kLetterGapBytes = 256;

struct Cuts {
  std::vector<std::vector<size_t>> at;  // for each unit, where it is cut (bytes into it)
  bool any = false;
  explicit Cuts(size_t units) : at(units) {}
  void Add(size_t unit, size_t offset, std::string_view text) {
    if (offset == 0 || offset >= text.size()) return;
    at[unit].push_back(offset);
    any = true;
  }
};

// Where each byte of a run of units begins: the unit and the offset in it.
struct UnitAt {
  size_t unit, offset;
};
std::vector<UnitAt> ByteUnits(const Units& units, size_t from, size_t to) {
  std::vector<UnitAt> at;
  for (size_t u = from; u < to; ++u)
    for (size_t k = 0; k < units[u].size(); ++k) at.push_back(UnitAt{u, k});
  at.push_back(UnitAt{to, 0});
  return at;
}

void CutGap(const Units& b, size_t i0, size_t i1, const Units& side, size_t k0, size_t k1,
            const std::vector<int>& otherMatch, Cuts& baseCuts, Cuts& sideCuts) {
  if (i0 >= i1 || k0 >= k1) return;
  const std::string_view baseText = Run(b, i0, i1), sideText = Run(side, k0, k1);
  if (baseText.size() > kLetterGapBytes || sideText.size() > kLetterGapBytes) return;
  const Units bc = Characters(baseText), sc = Characters(sideText);
  const std::vector<int> match = Align(bc, sc);
  const std::vector<UnitAt> baseAt = ByteUnits(b, i0, i1), sideAt = ByteUnits(side, k0, k1);
  const auto offsetOf = [](const Units& chars, std::string_view text, size_t c) {
    return c < chars.size() ? static_cast<size_t>(chars[c].data() - text.data()) : text.size();
  };
  std::vector<std::pair<size_t, size_t>> baseOffsets, sideOffsets;
  for (size_t c = 0; c < bc.size();) {
    if (match[c] < 0) {
      ++c;
      continue;
    }
    size_t end = c + 1;
    while (end < bc.size() && match[end] == match[end - 1] + 1) ++end;
    const size_t from = offsetOf(bc, baseText, c), to = offsetOf(bc, baseText, end);
    const size_t sideFrom = offsetOf(sc, sideText, static_cast<size_t>(match[c]));
    const size_t sideTo = offsetOf(sc, sideText, static_cast<size_t>(match[end - 1]) + 1);
    // Kept letters are whole units on one side at least ("c8" of "xc8"
    // stands as a word of its own, "xb" of "xbc" was one): a digit or two
    // two words share ("2" of "b2" and "a2") are a likeness by chance.
    const bool wholeInBase = baseAt[from].offset == 0 && baseAt[to].offset == 0;
    const bool wholeInSide = sideAt[sideFrom].offset == 0 && sideAt[sideTo].offset == 0;
    bool word = false;
    for (size_t k = c; k < end; ++k) word = word || IsWordCharacter(bc[k]);
    if (word && (wholeInBase || wholeInSide)) {
      baseOffsets.emplace_back(from, to);
      sideOffsets.emplace_back(sideFrom, sideTo);
    }
    c = end;
  }
  // Every base word cut must be one the other side holds as it was.
  for (const auto& [from, to] : baseOffsets)
    for (const size_t at : {from, to}) {
      const UnitAt u = baseAt[at];
      if (u.offset != 0 && otherMatch[u.unit] < 0) return;
    }
  for (size_t r = 0; r < baseOffsets.size(); ++r) {
    for (const size_t at : {baseOffsets[r].first, baseOffsets[r].second}) {
      const UnitAt u = baseAt[at];
      if (u.unit < i1) baseCuts.Add(u.unit, u.offset, b[u.unit]);
    }
    for (const size_t at : {sideOffsets[r].first, sideOffsets[r].second}) {
      const UnitAt u = sideAt[at];
      if (u.unit < k1) sideCuts.Add(u.unit, u.offset, side[u.unit]);
    }
  }
}

// Each gap of a side, in order.
template <typename Each>
void ForEachGap(size_t baseSize, size_t sideSize, const std::vector<int>& match, Each each) {
  size_t i0 = 0, k0 = 0;
  for (size_t i = 0; i <= baseSize; ++i) {
    if (i < baseSize && match[i] < 0) continue;
    const size_t k = i < baseSize ? static_cast<size_t>(match[i]) : sideSize;
    each(i0, i, k0, k);
    i0 = i + 1;
    k0 = k + 1;
  }
}

Units CutUnits(const Units& units, Cuts& cuts) {
  Units cut;
  cut.reserve(units.size() + 8);
  for (size_t u = 0; u < units.size(); ++u) {
    std::vector<size_t>& at = cuts.at[u];
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    size_t from = 0;
    for (const size_t offset : at) {
      cut.push_back(units[u].substr(from, offset - from));
      from = offset;
    }
    cut.push_back(units[u].substr(from));
  }
  return cut;
}

void CutGapsByLetters(Units& b, Units& m, std::vector<int>& bm, Units& t, std::vector<int>& bt) {
  Cuts baseCuts(b.size()), mineCuts(m.size()), theirCuts(t.size());
  ForEachGap(b.size(), m.size(), bm, [&](size_t i0, size_t i1, size_t k0, size_t k1) {
    CutGap(b, i0, i1, m, k0, k1, bt, baseCuts, mineCuts);
  });
  ForEachGap(b.size(), t.size(), bt, [&](size_t i0, size_t i1, size_t k0, size_t k1) {
    CutGap(b, i0, i1, t, k0, k1, bm, baseCuts, theirCuts);
  });
  if (!baseCuts.any && !mineCuts.any && !theirCuts.any) return;
  // The other side's copy of a cut base word is cut alike.
  for (size_t i = 0; i < b.size(); ++i)
    for (const size_t offset : baseCuts.at[i]) {
      if (bm[i] >= 0) mineCuts.Add(static_cast<size_t>(bm[i]), offset, m[static_cast<size_t>(bm[i])]);
      if (bt[i] >= 0) theirCuts.Add(static_cast<size_t>(bt[i]), offset, t[static_cast<size_t>(bt[i])]);
    }
  b = CutUnits(b, baseCuts);
  m = CutUnits(m, mineCuts);
  t = CutUnits(t, theirCuts);
  bm = AlignWords(b, m);
  bt = AlignWords(b, t);
}

}  // namespace

BodyMerge MergeBodies(std::string_view base, std::string_view mine, std::string_view theirs, size_t mineCaret,
                      BothChanged order, const PlacedBy* placedBy) {
  Units b = Words(base);
  Units m = Words(mine), t = Words(theirs);
  std::vector<int> bm = AlignWords(b, m), bt = AlignWords(b, t);
  CutGapsByLetters(b, m, bm, t, bt);
  CutBaseWords(b, m, bm, t, bt);
  {
    const std::vector<bool> erasedByMine = ErasedWords(b, m, bm), erasedByTheirs = ErasedWords(b, t, bt);
    const auto mineRunOn = RunOnWords(b, m, bm, bt), theirRunOn = RunOnWords(b, t, bt, bm);
    const std::vector<bool> keptByMine = KeptWords(b, bm, mineRunOn, erasedByMine),
                            keptByTheirs = KeptWords(b, bt, theirRunOn, erasedByTheirs);
    CutRunOnWords(b, m, bm, mineRunOn, keptByTheirs);
    CutRunOnWords(b, t, bt, theirRunOn, keptByMine);
  }
  Side mineSide(b, m, bm, mine.data()), theirSide(b, t, bt, nullptr);
  Output out(mine, mineCaret);
  std::vector<Carried> carried;
  const MovedAway movedAway = [&](bool byMine, size_t from, size_t to) {
    const std::string run = MovedRunText(b, from, to);
    return to - from >= kMovedUnits && !run.empty() && (byMine ? mineSide : theirSide).PutIn(run);
  };
  Write(b, m, t, bm, Spans(bm, bt, m.size(), t.size(), false, movedAway), true, out, [&](const Span& s) {
    if (MergeWordEdits(s, b, m, t, order, out)) return;
    const size_t carriedBefore = carried.size();
    const std::vector<bool> mineKeeps = mineSide.Kept(s.mineFrom, s.mineTo, theirSide, carried);
    const std::vector<bool> theirsKeep = theirSide.Kept(s.theirFrom, s.theirTo, mineSide, carried);
    const std::string theirText = theirSide.Text(s.theirFrom, theirsKeep);
    const std::string mineText = mineSide.Text(s.mineFrom, mineKeeps);
    // A run moved here stands before text the other typed at the same
    // place: it was written before any of it, and what was typed after
    // the run, carried with it, then comes before what its typist wrote
    // later.
    const bool mineMoved = order == BothChanged::kLesserFirst && mineSide.MovedHere(mineText);
    const bool theirsMoved = order == BothChanged::kLesserFirst && theirSide.MovedHere(theirText);
    const bool theirsFirst = mineMoved != theirsMoved ? theirsMoved : TheirsFirst(order, theirText, mineText);
    for (size_t k = carriedBefore; k < carried.size(); ++k) carried[k].at = out.Size();
    // Runs both sides moved here stand once, with what each side typed
    // round them: the two texts merged over those runs.
    const std::string movedByBoth = mineSide.MovedHereByBoth(theirSide, mineText, theirText);
    if (!movedByBoth.empty()) {
      const std::optional<size_t> caret = out.CaretIn(m, s.mineFrom, mineKeeps);
      const BodyMerge both = MergeBodies(movedByBoth, mineText, theirText, caret.value_or(0), order, placedBy);
      for (size_t k = 0; k < mineKeeps.size(); ++k) out.Skip(m[s.mineFrom + k]);
      if (caret) out.CaretAt(out.Size() + both.caret);
      out.Append(both.text);
      return;
    }
    // Where both replaced a run of the base, each side's text stays apart
    // from the other's: "w2" made "m5" and "t9" is "m5 t9", not "m5t9".
    const bool apart = s.from < s.to;
    if (order == BothChanged::kLesserFirst && mineMoved == theirsMoved) {
      Interleave(m, s.mineFrom, mineKeeps, t, s.theirFrom, theirsKeep, placedBy, apart, out);
      return;
    }
    const bool space = apart && (theirsFirst ? RunsInto(theirText, mineText) : RunsInto(mineText, theirText));
    if (theirsFirst) out.Append(theirText + (space ? " " : ""));
    for (size_t k = 0; k < mineKeeps.size(); ++k) {
      if (mineKeeps[k]) out.Mine(m[s.mineFrom + k]);
      else out.Skip(m[s.mineFrom + k]);
    }
    if (!theirsFirst) out.Append((space ? " " : "") + theirText);
  });
  BodyMerge merge = out.Finish();
  Carry(merge, carried, mineCaret);
  return merge;
}

std::string CommonBody(std::string_view a, std::string_view b) {
  const Units ua = Words(a), ub = Words(b);
  size_t head = 0;
  while (head < ua.size() && head < ub.size() && ua[head] == ub[head]) ++head;
  size_t tail = 0;
  while (tail < ua.size() - head && tail < ub.size() - head &&
         ua[ua.size() - 1 - tail] == ub[ub.size() - 1 - tail])
    ++tail;
  std::string common;
  for (size_t i = 0; i < head; ++i) common.append(ua[i]);
  for (size_t i = ua.size() - tail; i < ua.size(); ++i) common.append(ua[i]);
  return common;
}
