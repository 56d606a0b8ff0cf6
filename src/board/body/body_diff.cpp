#include "board/body/body_diff.h"

#include <algorithm>
#include <string>
#include <utility>

#include "board/body/body_chunks.h"

namespace body_diff {

using body_chunks::Grouping;
using body_units::IsMark;
using body_units::IsWordCharacter;

namespace {

// A bound on the edits the exact diff looks for, keeping its time and
// memory bounded. Two texts further apart than this (never a typing race)
// are matched by lines, then by paragraphs, each within the same bound.
constexpr int kMaxEdits = 2000;

// For each unit of `a`, the unit of `b` it is matched with, or -1: a
// longest common subsequence (Myers), exact within kMaxEdits. Past it
// only the common head and tail are matched, and `exact` is cleared.
std::vector<int> Match(const Units& a, const Units& b, bool* exact = nullptr) {
  std::vector<int> match(a.size(), -1);
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  int head = 0;
  while (head < n && head < m && a[head] == b[head]) match[head] = head, ++head;
  int tail = 0;
  while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail]) {
    match[n - 1 - tail] = m - 1 - tail;
    ++tail;
  }
  const int na = n - head - tail, nb = m - head - tail;
  if (na == 0 || nb == 0) return match;
  const int limit = std::min(na + nb, kMaxEdits);
  const int offset = limit + 1;
  std::vector<int> v(2 * offset + 1, 0);
  // trace[d]: the furthest x on each diagonal -d..d before step d.
  std::vector<std::vector<int>> trace;
  int found = -1;
  for (int d = 0; d <= limit && found < 0; ++d) {
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                             : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < na && y < nb && a[head + x] == b[head + y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= na && y >= nb) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) {  // too far apart: the middle is one changed span
    if (exact) *exact = false;
    return match;
  }
  // Walk back through the trace, matching each diagonal run.
  int x = na, y = nb;
  for (int d = found; d > 0; --d) {
    const std::vector<int>& pv = trace[static_cast<size_t>(d)];
    const auto at = [&](int k) { return pv[static_cast<size_t>(k + d)]; };
    const int k = x - y;
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const int pk = down ? k + 1 : k - 1;
    const int px = at(pk), py = px - pk;
    const int sx = down ? px : px + 1;
    for (int i = sx, j = sx - k; i < x; ++i, ++j) match[head + i] = head + j;
    x = px;
    y = py;
  }
  for (int i = 0; i < x; ++i) match[head + i] = head + i;  // the first snake at d = 0
  return match;
}

// Moves every run of `b` units inserted between two matched units of `a`,
// and every run of `a` units left out, as far on as equal units let it
// (the run's first unit equal to the unit after it), so that an insertion
// or deletion that could stand at several places stands at the last.
void SlideRuns(const Units& a, const Units& b, std::vector<int>& match) {
  const int n = static_cast<int>(a.size());
  const auto unit = [&](int j) { return b[static_cast<size_t>(j)]; };
  int prev = -1;  // the unit of b matched last before a[i]
  for (int i = 0; i < n; ++i) {
    if (match[i] < 0) {
      // a[i..l) left out, between b's units prev and prev + 1.
      int l = i;
      while (l < n && match[l] < 0) ++l;
      while (l < n && match[l] == prev + 1 && a[i] == a[l]) {
        match[i] = match[l];
        match[l] = -1;
        prev = match[i];
        ++i, ++l;
      }
      i = l - 1;
      continue;
    }
    // b(prev, match[i]) put in before a[i]; moved on while it stays an
    // insertion alone (nothing of a left out after it).
    while (match[i] > prev + 1 && unit(prev + 1) == unit(match[i])) {
      const int next = match[i] + 1;
      if (i + 1 < n && match[i + 1] < 0) break;
      match[i] = prev + 1;
      if (i + 1 >= n || match[i + 1] != next) break;
      prev = match[i];
      ++i;
    }
    prev = match[i];
  }
}

// Calls `visit(i, prev, end)` for the run b[prev + 1, end) of `b` put in
// before a[i] (i == a.size(): after the last), empty or not; `prev` is the
// unit of b matched last before a[i], -1 at the start, -2 after a unit of
// a left out.
template <class Visit>
void ForEachInsertion(const std::vector<int>& match, size_t bSize, Visit visit) {
  int prev = -1;
  for (size_t i = 0; i <= match.size(); ++i) {
    if (i < match.size() && match[i] < 0) {
      prev = -2;
      continue;
    }
    visit(i, prev, i < match.size() ? match[i] : static_cast<int>(bSize));
    if (i < match.size()) prev = match[i];
  }
}

// Where an insertion slid back stands: to be slid on, to stand here, or to
// stay where it stood.
enum class SlidTo { kOn, kHere, kStay };

// Moves b[prev + 1, end), put in before a[i] alone, back by one unit while
// the unit before it equals its last (a[k - 1] then takes that one), to the
// first place `at(from, to)` calls kHere; at kStay, or where it cannot go
// further back, it stays where it stood.
template <class At>
void SlideBack(const Units& b, int prev, int end, size_t i, std::vector<int>& match, At at) {
  int from = prev + 1, to = end;
  size_t k = i;
  while (k > 0 && from > 0 && match[k - 1] == from - 1 &&
         b[static_cast<size_t>(from - 1)] == b[static_cast<size_t>(to - 1)]) {
    --from, --to, --k;
    const SlidTo place = at(from, to);
    if (place == SlidTo::kStay) return;
    if (place == SlidTo::kHere) {
      for (size_t n = k; n < i; ++n) match[n] += end - prev - 1;  // past the insertion's length
      return;
    }
  }
}

// Moves each insertion of `b` of characters that SlideRuns put inside a
// word back to the last place it could stand at a word's edge, where one
// does: typists type before and after words more than inside them ("xa0"
// made "xcxa0" is "xc" typed before the word, not "cx" inside it). One
// that could end at `caret` is left for AnchorAtCaret.
void SlideToWordEdges(const Units& b, const char* caret, std::vector<int>& match) {
  const auto unit = [&](int j) { return b[static_cast<size_t>(j)]; };
  const auto word = [&](int j) { return j >= 0 && j < static_cast<int>(b.size()) && IsWordCharacter(unit(j)); };
  const auto endsAtCaret = [&](int j) { return caret != nullptr && unit(j).data() + unit(j).size() == caret; };
  ForEachInsertion(match, b.size(), [&](size_t i, int prev, int end) {
    if (prev < 0 || end == prev + 1 || !word(prev) || !word(end) || endsAtCaret(end - 1)) return;
    SlideBack(b, prev, end, i, match, [&](int from, int to) {
      if (endsAtCaret(to - 1)) return SlidTo::kStay;
      return !word(from - 1) || !word(to) ? SlidTo::kHere : SlidTo::kOn;
    });
  });
}

// Moves each insertion of `b` that SlideRuns put at the last place it
// could stand at back to the one that ends at `caret` (in b's text), where
// one does and the run holds no line feed.
void AnchorAtCaret(const Units& a, const Units& b, const char* caret, std::vector<int>& match) {
  const auto unit = [&](int j) { return b[static_cast<size_t>(j)]; };
  const auto endsAtCaret = [&](int j) { return unit(j).data() + unit(j).size() == caret; };
  const auto feed = [&](int j) { return unit(j).find('\n') != std::string_view::npos; };
  ForEachInsertion(match, b.size(), [&](size_t i, int prev, int end) {
    bool anchored = prev < -1 || end == prev + 1 || endsAtCaret(end - 1);
    for (int j = prev + 1; j < end && !anchored; ++j) anchored = feed(j);
    if (anchored) return;
    SlideBack(b, prev, end, i, match, [&](int from, int to) {
      if (feed(from)) return SlidTo::kStay;  // the unit slid past
      return endsAtCaret(to - 1) ? SlidTo::kHere : SlidTo::kOn;
    });
  });
  // The unit right after the caret, put in, equal to the unit of `b`
  // matched last before it: that one is the text the caret stands before
  // and the one matched was typed ("x" made "xc|xa": "xc" typed before the
  // "x", and "a" after it, not "cxa" after the "x").
  int atCaret = -1;
  for (size_t j = 0; j < b.size() && atCaret < 0; ++j)
    if (b[j].data() == caret) atCaret = static_cast<int>(j);
  if (atCaret <= 0) return;
  int last = -1;  // the unit of a matched last before the caret
  for (size_t i = 0; i < a.size(); ++i) {
    if (match[i] == atCaret) return;
    if (match[i] >= 0 && match[i] < atCaret) last = static_cast<int>(i);
  }
  if (last < 0 || unit(match[last]) != unit(atCaret)) return;
  for (int j = match[last]; j < atCaret; ++j)
    if (feed(j)) return;
  match[last] = atCaret;
}

// A side's change: the base's units [from, to) became the side's units
// [sideFrom, sideTo).
struct Hunk {
  size_t from, to, sideFrom, sideTo;
  bool mine;
};

void AddHunks(const std::vector<int>& match, size_t sideSize, bool mine, std::vector<Hunk>& hunks) {
  size_t from = 0, sideFrom = 0;
  for (size_t i = 0; i <= match.size(); ++i) {
    if (i < match.size() && match[i] < 0) continue;
    const size_t sideTo = i < match.size() ? static_cast<size_t>(match[i]) : sideSize;
    if (from < i || sideFrom < sideTo) hunks.push_back({from, i, sideFrom, sideTo, mine});
    from = i + 1;
    sideFrom = sideTo + 1;
  }
}

// The ranks of units a words' alignment matches in turn: words and
// characters, then line feeds, then marks.
int Rank(std::string_view unit) {
  if (unit == "\n" || unit == "\r") return 1;
  return IsMark(unit) ? 2 : 0;
}

// Matches base [b0, b1) with side [s0, s1): the units of `rank` and
// below first, as a longest common subsequence of those alone, then each
// stretch between two matched ones by the next rank. Words left unmatched
// stay in the next rank's sequences: they match nothing there (the
// stretch lies between two matches of a longest sequence), but they keep
// the line feeds round them apart. With `withinBound`, words further apart
// than the exact diff's bound match nothing: false.
bool AlignByRank(const Units& base, size_t b0, size_t b1, const Units& side, size_t s0, size_t s1, int rank,
                 bool withinBound, std::vector<int>& match) {
  if (b0 == b1 || s0 == s1) return true;
  Units a, b;
  std::vector<size_t> at, bt;
  for (size_t i = b0; i < b1; ++i)
    if (Rank(base[i]) <= rank) a.push_back(base[i]), at.push_back(i);
  for (size_t j = s0; j < s1; ++j)
    if (Rank(side[j]) <= rank) b.push_back(side[j]), bt.push_back(j);
  bool exact = true;
  const std::vector<int> anchors = Match(a, b, &exact);
  if (withinBound && !exact) return false;
  size_t fromBase = b0, fromSide = s0;
  for (size_t k = 0; k < anchors.size(); ++k) {
    if (anchors[k] < 0) continue;
    const size_t i = at[k], j = bt[static_cast<size_t>(anchors[k])];
    if (rank < 2) AlignByRank(base, fromBase, i, side, fromSide, j, rank + 1, false, match);
    match[i] = static_cast<int>(j);
    fromBase = i + 1, fromSide = j + 1;
  }
  if (rank < 2) AlignByRank(base, fromBase, b1, side, fromSide, s1, rank + 1, false, match);
  return true;
}

// How finely two runs are matched, finest first: words, lines, paragraphs.
enum class Level { kWords, kLines, kParagraphs, kAll };

void AlignFinest(const Units& base, size_t b0, size_t b1, const Units& side, size_t s0, size_t s1, Level above,
                 std::vector<int>& match);

// Matches base [b0, b1) with side [s0, s1) at `level`, within the bound:
// the groups of units (lines, paragraphs) first, as a longest common
// subsequence of whole groups, each matched group unit by unit; then each
// run of groups left between two matched ones at the finest level below
// that fits. False, matching nothing, past the bound.
bool AlignAt(const Units& base, size_t b0, size_t b1, const Units& side, size_t s0, size_t s1, Level level,
             std::vector<int>& match) {
  if (level == Level::kWords) return AlignByRank(base, b0, b1, side, s0, s1, 0, true, match);
  const Grouping grouping = level == Level::kLines ? Grouping::kLines : Grouping::kParagraphs;
  const std::vector<size_t> baseBounds = body_chunks::Bounds(base, b0, b1, grouping);
  const std::vector<size_t> sideBounds = body_chunks::Bounds(side, s0, s1, grouping);
  const std::vector<std::string> baseKeys = body_chunks::Keys(base, baseBounds);
  const std::vector<std::string> sideKeys = body_chunks::Keys(side, sideBounds);
  const Units a(baseKeys.begin(), baseKeys.end()), b(sideKeys.begin(), sideKeys.end());
  bool exact = true;
  const std::vector<int> groups = Match(a, b, &exact);
  if (!exact) return false;
  size_t fromBase = b0, fromSide = s0;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g] < 0) continue;
    const size_t i = baseBounds[g], j = sideBounds[static_cast<size_t>(groups[g])];
    AlignFinest(base, fromBase, i, side, fromSide, j, level, match);
    for (size_t k = 0; k < baseBounds[g + 1] - i; ++k) match[i + k] = static_cast<int>(j + k);
    fromBase = baseBounds[g + 1], fromSide = j + (baseBounds[g + 1] - i);
  }
  AlignFinest(base, fromBase, b1, side, fromSide, s1, level, match);
  return true;
}

// Matches base [b0, b1) with side [s0, s1) at the finest level below
// `above` that fits the bound; past all of them, as one changed span
// between the common head and tail.
void AlignFinest(const Units& base, size_t b0, size_t b1, const Units& side, size_t s0, size_t s1, Level above,
                 std::vector<int>& match) {
  for (Level level = Level::kWords; level < above; level = static_cast<Level>(static_cast<int>(level) + 1))
    if (AlignAt(base, b0, b1, side, s0, s1, level, match)) return;
  AlignByRank(base, b0, b1, side, s0, s1, 0, false, match);
}

// A mark (a space, a stop, a ';') goes with the word before it. Matched
// with the text that follows it while that word changed, it ties one
// text's end to another's: a run a side moved is split from its mark and
// from what was typed after it, and a word two sides replaced loses the
// space that kept their two words apart. The mark right after a word a
// side changed is matched no more when what follows it is matched, or
// when it ends the text; a mark alone between two changes stays matched.
void KeepMarksWithTheirWords(const Units& base, std::vector<int>& match) {
  for (size_t i = 1; i < base.size(); ++i) {
    if (match[i] < 0 || !IsMark(base[i]) || IsMark(base[i - 1]) || match[i - 1] >= 0) continue;
    if (i + 1 == base.size() || match[i + 1] >= 0) match[i] = -1;
  }
}

// The line feeds that close a body are the layout's: it keeps three at
// the end, so typing on the last line goes in before the last of them and
// the layout adds more after the typing. Those the base closed with are
// matched with the first of the side's closing line feeds, and the ones
// added stand at the very end: two sides that typed on that line put in
// the same line feeds there, which a merge writes once, and their typing
// stays on the one line it was typed on.
void MatchClosingLineFeedsFirst(const Units& base, const Units& side, std::vector<int>& match) {
  size_t closing = side.size();
  while (closing > 0 && side[closing - 1] == "\n") --closing;
  size_t k = base.size();
  while (k > 0 && base[k - 1] == "\n" && match[k - 1] >= static_cast<int>(closing)) --k;
  int first = static_cast<int>(closing);  // after the side's units matched before them
  for (size_t i = k; i-- > 0;)
    if (match[i] >= 0) {
      first = std::max(first, match[i] + 1);
      break;
    }
  for (size_t i = k; i < base.size(); ++i) match[i] = first + static_cast<int>(i - k);
}

// The base's runs a side left out, each [from, to).
std::vector<std::pair<size_t, size_t>> LeftOut(const std::vector<int>& match) {
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < match.size();) {
    if (match[i] >= 0) {
      ++i;
      continue;
    }
    size_t l = i;
    while (l < match.size() && match[l] < 0) ++l;
    runs.emplace_back(i, l);
    i = l;
  }
  return runs;
}

// How far the run [from, to) a side left out could go back: each step the
// unit before it, kept, equals its last (which then takes that one's
// match).
size_t StepsBack(const Units& a, const std::vector<int>& match, size_t from, size_t to) {
  size_t steps = 0;
  while (from > steps && match[from - steps - 1] >= 0 && a[from - steps - 1] == a[to - steps - 1]) ++steps;
  return steps;
}

}  // namespace

std::vector<int> Align(const Units& base, const Units& side, const char* sideCaret) {
  std::vector<int> match = Match(base, side);
  SlideRuns(base, side, match);
  SlideToWordEdges(side, sideCaret, match);
  if (sideCaret) AnchorAtCaret(base, side, sideCaret, match);
  return match;
}

std::vector<int> AlignWords(const Units& base, const Units& side, const char* sideCaret) {
  std::vector<int> match(base.size(), -1);
  AlignFinest(base, 0, base.size(), side, 0, side.size(), Level::kAll, match);
  SlideRuns(base, side, match);
  if (sideCaret) AnchorAtCaret(base, side, sideCaret, match);
  MatchClosingLineFeedsFirst(base, side, match);
  KeepMarksWithTheirWords(base, match);
  return match;
}

void KeepErasuresApart(const Units& base, std::vector<int>& bm, std::vector<int>& bt) {
  const auto moves = [&](const std::vector<int>& side, const std::vector<int>& other) {
    std::vector<std::pair<std::pair<size_t, size_t>, size_t>> found;  // the run, the steps back
    const std::vector<std::pair<size_t, size_t>> otherRuns = LeftOut(other);
    for (const auto& [from, to] : LeftOut(side)) {
      const auto takes = [&](size_t f, size_t t) {
        for (size_t i = f; i < t; ++i)
          if (other[i] < 0) return true;
        return false;
      };
      if (!takes(from, to)) continue;
      // The other side's runs it meets stand where they must.
      bool fixed = true;
      for (const auto& [of, ot] : otherRuns)
        if (of < to && from < ot) fixed = fixed && StepsBack(base, other, of, ot) == 0;
      if (!fixed) continue;
      const size_t most = StepsBack(base, side, from, to);
      for (size_t steps = 1; steps <= most; ++steps)
        if (!takes(from - steps, to - steps)) {
          found.push_back({{from, to}, steps});
          break;
        }
    }
    return found;
  };
  // Both found before either moves: the rule reads the two as they were.
  const auto mineMoves = moves(bm, bt), theirMoves = moves(bt, bm);
  const auto apply = [](std::vector<int>& side, const auto& found) {
    for (const auto& [run, steps] : found) {
      const auto [from, to] = run;
      for (size_t k = to; k-- > to - steps;) {
        side[k] = side[k - (to - from)];
        side[k - (to - from)] = -1;
      }
    }
  };
  apply(bm, mineMoves);
  apply(bt, theirMoves);
}

bool Typed(const Span& s, const std::vector<int>& match, bool mine) {
  size_t kept = 0;
  for (size_t i = s.from; i < s.to; ++i) kept += match[i] >= 0 ? 1 : 0;
  return (mine ? s.mineTo - s.mineFrom : s.theirTo - s.theirFrom) > kept;
}

bool SameRun(const Units& a, size_t a0, size_t a1, const Units& b, size_t b0, size_t b1) {
  return a1 - a0 == b1 - b0 && std::equal(a.begin() + a0, a.begin() + a1, b.begin() + b0);
}

std::vector<Span> Spans(const std::vector<int>& bm, const std::vector<int>& bt, size_t mineSize, size_t theirSize,
                        bool meeting, const MovedAway& movedAway, const RunsOn& runsOn) {
  std::vector<Hunk> hunks;
  AddHunks(bm, mineSize, true, hunks);
  AddHunks(bt, theirSize, false, hunks);
  std::stable_sort(hunks.begin(), hunks.end(),
                   [](const Hunk& x, const Hunk& y) { return x.from != y.from ? x.from < y.from : x.to < y.to; });
  std::vector<Span> spans;
  size_t baseAt = 0, mineAt = 0, theirAt = 0;  // where the last span ended
  for (size_t h = 0; h < hunks.size();) {
    Span span;
    span.from = span.to = hunks[h].from;
    if (span.from > baseAt) {  // what lies between, both kept
      mineAt = static_cast<size_t>(bm[span.from - 1]) + 1;
      theirAt = static_cast<size_t>(bt[span.from - 1]) + 1;
    }
    span.mineFrom = span.mineTo = mineAt;
    span.theirFrom = span.theirTo = theirAt;
    const Hunk* lastMine = nullptr;
    const Hunk* lastTheirs = nullptr;
    const Hunk* last = nullptr;  // the change that ends the span
    for (bool first = true; h < hunks.size(); ++h, first = false) {
      const Hunk& k = hunks[h];
      const bool atOnePlace = span.from == span.to && k.from == span.to && k.to == span.to;
      const bool afterMoved = !first && k.from == span.to && last->mine != k.mine && last->from < last->to && movedAway &&
                              movedAway(last->mine, last->from, last->to);
      bool intoWord = false;
      if (!first && runsOn && k.from == span.to && last->mine != k.mine) {
        if (k.from == k.to && last->to - last->from == 1)  // typed after the word
          intoWord = runsOn(k.mine, k.from, last->from, last->sideFrom, last->sideTo);
        else if (span.from == span.to && k.to - k.from == 1)  // typed before it
          intoWord = runsOn(last->mine, k.from, k.from, k.sideFrom, k.sideTo);
      }
      if (!first && !(k.from < span.to || atOnePlace || (meeting && k.from == span.to) || afterMoved || intoWord))
        break;
      if (first || k.to >= span.to) last = &k;
      span.to = std::max(span.to, k.to);
      (k.mine ? lastMine : lastTheirs) = &k;
      (k.mine ? span.mine : span.theirs) = true;
    }
    // A side's text for the span ends with its last change there, or with
    // the units of the base it kept after it.
    const auto end = [&](const Hunk* last, const std::vector<int>& match, size_t at) {
      if (last && last->to == span.to) return last->sideTo;
      return span.to > span.from ? static_cast<size_t>(match[span.to - 1]) + 1 : at;
    };
    span.mineTo = end(lastMine, bm, mineAt);
    span.theirTo = end(lastTheirs, bt, theirAt);
    baseAt = span.to;
    mineAt = span.mineTo;
    theirAt = span.theirTo;
    spans.push_back(span);
  }
  return spans;
}

}  // namespace body_diff
