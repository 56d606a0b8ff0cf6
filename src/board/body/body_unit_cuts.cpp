#include "board/body/body_unit_cuts.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "board/body/body_diff.h"

namespace body_merge {

using namespace body_units;
using namespace body_diff;

namespace {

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
                              const std::vector<int>& otherMatch, const char* caret) {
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
      // A word both begins and ends with: the typist's text ends at its
      // caret ("xb|x" is "xb" typed before the base's "x").
      const bool after = EndsWithWhole(side[k], word);
      const bool typedToCaret = after && side[k].data() + (side[k].size() - word.size()) == caret;
      const bool before = side[k].substr(0, word.size()) == word && !typedToCaret;
      if (before || after) best = RunOn{k, i, before ? word.size() : side[k].size() - word.size()};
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
void CutRunOnWords(const Units& b, Units& side, std::vector<int>& match, const char* caret,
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
  match = AlignWords(b, side, caret);
}

// The pieces of a word of the base that two texts ran into ("c001b000")
// where the sides hold them apart: one side holds one piece as a word
// ("b000", the other erased) and the other side a word that is, begins
// or ends with the other piece ("c001", or "c001a2" typed on). The base
// word is cut there and both sides matched again: each piece is then a
// word of its own that each side kept, erased or typed on, as it was
// typed. Whole, both sides read as having replaced the one word, and each
// kept what the other erased.
void CutBaseWords(Units& b, const Units& m, std::vector<int>& bm, const Units& t, std::vector<int>& bt,
                  const char* mineCaret) {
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
  // A word that begins or ends with the piece holds it there, unless it
  // begins or ends there with the longer other piece ("xxa" cut "x" and
  // "xa": "xa0" holds "xa", typed on, not "x").
  const auto holds = [](const Units& side, std::pair<size_t, size_t> gap, std::string_view piece,
                        std::string_view otherPiece) {
    if (gap.second - gap.first > kRunOnReach) return false;
    const bool longer = otherPiece.size() > piece.size();
    const auto begins = [](std::string_view u, std::string_view p) { return u.substr(0, p.size()) == p; };
    const auto ends = [](std::string_view u, std::string_view p) {
      return u.size() >= p.size() && u.substr(u.size() - p.size()) == p;
    };
    for (size_t k = gap.first; k < gap.second; ++k) {
      const std::string_view u = side[k];
      if (IsWord(u) && ((begins(u, piece) && !(longer && begins(u, otherPiece))) ||
                        (ends(u, piece) && !(longer && ends(u, otherPiece)))))
        return true;
    }
    return false;
  };
  // Each piece holds a letter: digits a word ends with are a likeness by
  // chance ("bc0xa0" made "bc0xa" and "b0c0 xa0 " is "bc0" and "xa0", not
  // "bc0xa" and the "0" that "b0c0" ends with; "c0xa0" made "c0 c1 xc2xa0"
  // and "c0xa" is a's last "0" erased, not c's). Of the places either side
  // tells, the one whose shorter piece is the longest, the first of two
  // alike: the cut does not depend on which side is mine.
  const auto lettered = [](std::string_view piece) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return std::any_of(piece.begin(), piece.end(), letter);
  };
  std::vector<size_t> cutAt(b.size(), 0);
  bool any = false;
  for (size_t i = 0; i < b.size(); ++i) {
    const std::string_view word = b[i];
    if (bm[i] >= 0 || bt[i] >= 0 || !IsWord(word)) continue;
    const auto shorter = [&](size_t at) { return std::min(at, word.size() - at); };
    for (int side = 0; side < 2; ++side) {
      const Units& units = side == 0 ? m : t;
      const auto gap = (side == 0 ? mineGaps : theirGaps)[i];
      if (gap.second - gap.first > kRunOnReach) continue;
      for (size_t k = gap.first; k < gap.second; ++k) {
        const std::string_view u = units[k];
        if (!IsWord(u) || u.size() >= word.size()) continue;
        const bool head = word.substr(0, u.size()) == u && EndsWithWhole(word, word.substr(u.size()));
        if (!head && !EndsWithWhole(word, u)) continue;
        const size_t at = head ? u.size() : word.size() - u.size();
        const std::string_view other = head ? word.substr(at) : word.substr(0, at);
        if (!lettered(u) || !lettered(other)) continue;
        const bool better = cutAt[i] == 0 || shorter(at) > shorter(cutAt[i]) ||
                            (shorter(at) == shorter(cutAt[i]) && at < cutAt[i]);
        if (better && holds(side == 0 ? t : m, (side == 0 ? theirGaps : mineGaps)[i], other, u))
          cutAt[i] = at, any = true;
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
  bm = AlignWords(b, m, mineCaret);
  bt = AlignWords(b, t);
}

// A gap of a side: a run of the base's units it does not hold and the run
// of its own units that stands there, between two words (or line feeds)
// both hold; a space or another mark matched across texts tells little
// of where letters were typed ("bc0 c" made "b5 c0 ca0": the space after
// "b5" is not the one after "bc0", and the "c" typed on is in "ca0"). Where
// both are short, they are matched letter by letter: a word the side
// changed in part ("xc8" made "c8", "xb" made "xbc") is cut where its
// kept letters begin and end, in the base and in the side, and so is the
// other side's copy of it, which then holds each piece. The side's change
// is then the letters it erased or typed, not the whole word: another
// side's typing next to the word and a caret at its end keep their place.
// A base word is cut only where the other side holds it as it was: where
// both changed one word, it is merged as the whole words they made.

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

void CutGap(const Units& b, size_t i0, size_t i1, const Units& side, size_t k0, size_t k1, const char* caret,
            const std::vector<int>& otherMatch, Cuts& baseCuts, Cuts& sideCuts) {
  if (i0 >= i1 || k0 >= k1) return;
  const std::string_view baseText = Run(b, i0, i1), sideText = Run(side, k0, k1);
  if (baseText.size() > kLetterGapBytes || sideText.size() > kLetterGapBytes) return;
  const Units bc = Characters(baseText), sc = Characters(sideText);
  const std::vector<int> match = Align(bc, sc, caret);
  const std::vector<UnitAt> baseAt = ByteUnits(b, i0, i1), sideAt = ByteUnits(side, k0, k1);
  const auto offsetOf = [](const Units& chars, std::string_view text, size_t c) {
    return c < chars.size() ? static_cast<size_t>(chars[c].data() - text.data()) : text.size();
  };
  // A base word whose every letter the side kept, in order, with text
  // typed between them ("bc0" in "b0 xb1c0a0"): the side typed inside
  // the word, and a run of kept letters that begins or ends inside it
  // begins or ends a piece of it as typed.
  std::vector<bool> allKept(i1 - i0, true);
  for (size_t c = 0; c < bc.size(); ++c)
    if (match[c] < 0) allKept[baseAt[offsetOf(bc, baseText, c)].unit - i0] = false;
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
    // stands as a word of its own, "xb" of "xbc" was one), or end where
    // units end or inside words the side typed inside: a digit or two
    // two words share ("2" of "b2" and "a2") are a likeness by chance.
    const bool wholeInBase = baseAt[from].offset == 0 && baseAt[to].offset == 0;
    const bool wholeInSide = sideAt[sideFrom].offset == 0 && sideAt[sideTo].offset == 0;
    bool word = false;
    for (size_t k = c; k < end; ++k) word = word || IsWordCharacter(bc[k]);
    const auto inside = [&](UnitAt u) { return u.offset == 0 || (IsWord(b[u.unit]) && allKept[u.unit - i0]); };
    const bool typedInside = inside(baseAt[from]) && inside(baseAt[to]);
    if (word && (wholeInBase || wholeInSide || typedInside)) {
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

void CutGapsByLetters(Units& b, Units& m, std::vector<int>& bm, Units& t, std::vector<int>& bt,
                      const char* mineCaret) {
  Cuts baseCuts(b.size()), mineCuts(m.size()), theirCuts(t.size());
  const auto byWords = [&](std::vector<int> match) {
    for (size_t i = 0; i < b.size(); ++i)
      if (match[i] >= 0 && !IsWord(b[i]) && b[i] != "\n") match[i] = -1;
    return match;
  };
  body_diff::ForEachGap(b.size(), m.size(), byWords(bm), [&](size_t i0, size_t i1, size_t k0, size_t k1) {
    CutGap(b, i0, i1, m, k0, k1, mineCaret, bt, baseCuts, mineCuts);
  });
  body_diff::ForEachGap(b.size(), t.size(), byWords(bt), [&](size_t i0, size_t i1, size_t k0, size_t k1) {
    CutGap(b, i0, i1, t, k0, k1, nullptr, bm, baseCuts, theirCuts);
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
  bm = AlignWords(b, m, mineCaret);
  bt = AlignWords(b, t);
}

}  // namespace

void CutUnitsAsTyped(Units& b, Units& m, std::vector<int>& bm, Units& t, std::vector<int>& bt, const char* mineCaret) {
  CutGapsByLetters(b, m, bm, t, bt, mineCaret);
  CutBaseWords(b, m, bm, t, bt, mineCaret);
  const std::vector<bool> erasedByMine = ErasedWords(b, m, bm), erasedByTheirs = ErasedWords(b, t, bt);
  const auto mineRunOn = RunOnWords(b, m, bm, bt, mineCaret), theirRunOn = RunOnWords(b, t, bt, bm, nullptr);
  const std::vector<bool> keptByMine = KeptWords(b, bm, mineRunOn, erasedByMine),
                          keptByTheirs = KeptWords(b, bt, theirRunOn, erasedByTheirs);
  CutRunOnWords(b, m, bm, mineCaret, mineRunOn, keptByTheirs);
  CutRunOnWords(b, t, bt, nullptr, theirRunOn, keptByMine);
}

}  // namespace body_merge
