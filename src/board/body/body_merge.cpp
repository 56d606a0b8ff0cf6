#include "board/body/body_merge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "board/body/body_diff.h"
#include "board/body/body_merge_order.h"
#include "board/body/body_merge_write.h"
#include "board/body/body_moved_runs.h"
#include "board/body/body_unit_cuts.h"
#include "board/body/body_units.h"
#include "board/body/body_word_edits.h"

using namespace body_units;
using namespace body_diff;
using namespace body_merge;

BodyMerge MergeBodies(std::string_view base, std::string_view mine, std::string_view theirs, size_t mineCaret,
                      BothChanged order, const PlacedBy* placedBy) {
  Units b = Words(base);
  Units m = Words(mine), t = Words(theirs);
  // What this copy's typist typed last ends at its caret.
  const char* caret = mine.data() + std::min(mineCaret, mine.size());
  std::vector<int> bm = AlignWords(b, m, caret), bt = AlignWords(b, t);
  CutUnitsAsTyped(b, m, bm, t, bt, caret);
  Side mineSide(b, m, bm, mine.data()), theirSide(b, t, bt, nullptr);
  Output out(mine, mineCaret);
  std::vector<Carried> carried;
  const MovedAway movedAway = [&](bool byMine, size_t from, size_t to) {
    const std::string run = MovedRunText(b, from, to);
    return to - from >= kMovedUnits && !run.empty() && (byMine ? mineSide : theirSide).PutIn(run);
  };
  // Typing run on from a word (or into it) while the other side only typed
  // in or round that word is typing inside one word: its letters are
  // matched with the other's (below), not written after the other's word.
  const RunsOn runsOn = [&](bool byMine, size_t at, size_t word, size_t sideFrom, size_t sideTo) {
    const Units& side = byMine ? m : t;
    const int kept = (byMine ? bm : bt)[word];
    if (kept < 0 || !IsWord(b[word])) return false;
    const size_t seam = word < at ? static_cast<size_t>(kept) + 1 : static_cast<size_t>(kept) - 1;
    if (seam >= side.size() || !IsWord(side[seam])) return false;
    const std::string otherText = Joined(byMine ? t : m, sideFrom, sideTo);
    return Within(Characters(b[word]), Characters(otherText));
  };
  Write(b, m, t, bm, Spans(bm, bt, m.size(), t.size(), false, movedAway, runsOn), true, out, [&](const Span& s) {
    if (MergeWordEdits(s, b, m, t, order, placedBy, out)) return;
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
    // Where no run was moved or carried, and each side keeps all it holds
    // here or both typed here, the two changes are matched letter by
    // letter first: typing that landed inside another's half-typed word
    // is then the letters each typist typed or erased, not two words
    // standing side by side (each with the letters the other erased).
    const auto all = [](const std::vector<bool>& kept) {
      return std::find(kept.begin(), kept.end(), false) == kept.end();
    };
    const bool bothTyped = Typed(s, bm, true) && Typed(s, bt, false);
    if (movedByBoth.empty() && !mineMoved && !theirsMoved && carried.size() == carriedBefore &&
        ((all(mineKeeps) && all(theirsKeep)) || bothTyped) && MergeGapLetters(s, b, m, t, order, placedBy, out))
      return;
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
