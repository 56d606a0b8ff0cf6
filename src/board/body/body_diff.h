// Where a version of a card body differs from the base it came from, and
// where two versions' differences meet: the spans a three-way merge
// writes one by one.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "board/body/body_units.h"

namespace body_diff {

using body_units::Units;

// For each unit of `base`, the unit of `side` it is matched with, or -1:
// a longest common subsequence, with each insertion or deletion that could
// stand at several places put at the last of them, so that the same typing
// is placed alike in every merge it meets; characters put in that the last
// place puts inside a word stand at the last of their places at a word's
// edge, where one is ("xa0" made "xcxa0" is "xc" typed before the word).
// `sideCaret`, where the side's own typist's caret stands in the side's
// text (null for a peer's side): an insertion of the side's that could
// stand at several places, one of which ends at the caret, stands there,
// as its typist typed it ("b0 x" made "b0 xbx" with the caret after "xb"
// is "xb" typed before the x, not "bx" after it; "x" made "xc|xa" is "xc"
// typed before the x and "a" after it). Line feeds are left at the last
// place: those the layout keeps at a body's end are not typed at the caret.
std::vector<int> Align(const Units& base, const Units& side, const char* sideCaret = nullptr);
// The same for words, matched before the marks round them: a ';' or a
// space matched across texts never outweighs a word (`z1;z2;` and
// `t0;z1;` keep z1 and its ';', not the two ';'), and line feeds are
// matched before the marks within lines. The mark right after a word the
// side changed goes with that word, not with the text after it. The line
// feeds that close the base match the first of those that close the side:
// line feeds the side holds past them were added at the body's end.
// Texts too far apart for a bound on the words changed are matched by
// whole lines first, and each run of lines left between two matched ones
// word by word; where even the lines changed are past the bound, by
// paragraphs (lines up to an empty one) likewise, each run of paragraphs
// left by lines or by words. A run past every bound is one change between
// its common head and tail.
std::vector<int> AlignWords(const Units& base, const Units& side, const char* sideCaret = nullptr);

bool SameRun(const Units& a, size_t a0, size_t a1, const Units& b, size_t b0, size_t b1);

// Two typists seldom erase the same text. A run of the base one side left
// out that could stand at several places (equal units round it: "xcx"
// made "x" is "xc" or "cx" erased), taking units the other side left out
// too, goes back to the last of its places that takes none of them, where
// the other side's run could stand at no other place: two erasures the
// texts tell apart stand apart ("xcx" made "xca0 " and "x" is "a0 ").
// Each side's match (`bm`, `bt`) with the base; whichever side is mine.
void KeepErasuresApart(const Units& base, std::vector<int>& bm, std::vector<int>& bt);

// Each gap of a side's match with the base, in order: `each(i0, i1, k0,
// k1)` for the base's units [i0, i1) and the side's [k0, k1) between two
// matched units (or a text's start or end); i1, unless the base's end, is
// the matched unit after the gap.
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

// A run of the base [from, to) that one side changed or both did: mine's
// units [mineFrom, mineTo) and theirs' [theirFrom, theirTo) stand for it.
struct Span {
  size_t from = 0, to = 0;
  size_t mineFrom = 0, mineTo = 0, theirFrom = 0, theirTo = 0;
  bool mine = false, theirs = false;  // which side changed it
};

// Whether a side (mine or theirs, `match` its match with the base) put
// text in within a span: it holds more units there than the base's it
// kept. A side that did not only erased there, or changed nothing.
bool Typed(const Span& s, const std::vector<int>& match, bool mine);

// Whether the run of the base [from, to) that a side (mine or theirs) took
// out stands elsewhere in its text: moved, not deleted.
using MovedAway = std::function<bool(bool mine, size_t from, size_t to)>;

// Whether the text a side (mine or theirs) put in at the base's place
// `at` runs on, with no mark between, from the base's `word` right before
// it or into the one right after it, while the other side's text for
// that word is its units [sideFrom, sideTo).
using RunsOn = std::function<bool(bool mine, size_t at, size_t word, size_t sideFrom, size_t sideTo)>;

// The spans of the base the sides changed, in order, from each side's
// match with the base. The two sides' changes are one span where they
// share a unit of the base, where one put text in strictly inside what the
// other took out, or where both put text in at one place; with `meeting`,
// also where one's change ends where the other's begins. Else each change
// is a span of its own: text one side put in where the other's change
// begins stands before it, where it ends after it, and what the other took
// out stays out. Unless the run taken out was moved: text put in right
// after it then joins the span, to go with the run; or, with `runsOn`,
// one side changed one word and the text the other put in right after
// it or before it runs on from it or into it: one span, the word's.
std::vector<Span> Spans(const std::vector<int>& bm, const std::vector<int>& bt, size_t mineSize, size_t theirSize,
                        bool meeting, const MovedAway& movedAway = nullptr, const RunsOn& runsOn = nullptr);

}  // namespace body_diff
