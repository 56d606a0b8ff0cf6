#include "board/body/body_word_edits.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "board/body/body_merge_order.h"
#include "board/body/body_unit_cuts.h"

namespace body_merge {

using namespace body_units;
using namespace body_diff;

namespace {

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
  std::vector<int> bm, bt;
  const bool mineOnlyTyped, theirsOnlyTyped;  // the side put letters in and took none out

  LetterSpans(Units base, Units mine, Units theirs, const char* mineCaret)
      : cb(std::move(base)),
        cm(std::move(mine)),
        ct(std::move(theirs)),
        bm(Align(cb, cm, mineCaret)),
        bt(Align(cb, ct)),
        mineOnlyTyped(cb.size() < cm.size() && Within(cb, cm)),
        theirsOnlyTyped(cb.size() < ct.size() && Within(cb, ct)) {
    KeepErasuresApart(cb, bm, bt);
  }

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
    const bool mineErased = !Typed(c, bm, true), theirsErased = !Typed(c, bt, false);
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
  // or both texts, in `order`; texts both put in at one place, with
  // kLesserFirst, in the word merge's order of pieces.
  void WriteBoth(const Span& c, BothChanged order, const PlacedBy* placedBy, Output& out) const {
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
    // Copies that merge these texts in other groups end alike.
    if (order == BothChanged::kLesserFirst && c.from == c.to) {
      Interleave(cm, c.mineFrom, std::vector<bool>(c.mineTo - c.mineFrom, true), ct, c.theirFrom,
                 std::vector<bool>(c.theirTo - c.theirFrom, true), placedBy, false, out);
      return;
    }
    const std::string theirText = Joined(ct, c.theirFrom, c.theirTo);
    const bool theirsFirst = TheirsFirst(order, theirText, Joined(cm, c.mineFrom, c.mineTo));
    if (theirsFirst) out.Append(theirText);
    for (size_t k = c.mineFrom; k < c.mineTo; ++k) out.Mine(cm[k]);
    if (!theirsFirst) out.Append(theirText);
  }
};

}  // namespace

bool MergeWordEdits(const Span& s, const Units& b, const Units& m, const Units& t, BothChanged order,
                    const PlacedBy* placedBy, Output& out) {
  if (!OneWord(b, s.from, s.to)) return false;
  const WordSpan word{s, b, m, t, out};
  const LetterSpans letters(Characters(Run(b, s.from, s.to)), Characters(Run(m, s.mineFrom, s.mineTo)),
                            Characters(Run(t, s.theirFrom, s.theirTo)), out.MineCaret());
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
        [&](const Span& c) { letters.WriteBoth(c, order, placedBy, out); });
  return true;
}

bool MergeGapLetters(const Span& s, const Units& b, const Units& m, const Units& t, BothChanged order,
                     const PlacedBy* placedBy, Output& out) {
  const std::string_view base = Run(b, s.from, s.to), mine = Run(m, s.mineFrom, s.mineTo),
                         theirs = Run(t, s.theirFrom, s.theirTo);
  const auto wide = [](std::string_view text, size_t from, size_t to) {
    return text.size() > kLetterGapBytes || to - from > kRunOnReach;
  };
  if (wide(base, s.from, s.to) || wide(mine, s.mineFrom, s.mineTo) || wide(theirs, s.theirFrom, s.theirTo))
    return false;
  const LetterSpans letters(Characters(base), Characters(mine), Characters(theirs), out.MineCaret());
  const std::vector<Span> spans = Spans(letters.bm, letters.bt, letters.cm.size(), letters.ct.size(), true);
  if (!letters.Apart(spans)) return false;
  Write(letters.cb, letters.cm, letters.ct, letters.bm, spans, false, out,
        [&](const Span& c) { letters.WriteBoth(c, order, placedBy, out); });
  return true;
}

}  // namespace body_merge
