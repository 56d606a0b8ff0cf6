/*
 * Finds runs of base units that one side took out at one place and the other put in elsewhere.
 * Side indexes a side's units against the base, collects the runs it took out and the text it put
 * in, and answers the other Side's searches within one budget. Kept and Moved choose the units of
 * a span that stand. Text typed right after a moved run is returned as Carried, and Carry writes
 * it after the run's one place in the merged text.
 */
#include "board/body/body_moved_runs.h"

#include <algorithm>

namespace body_merge {

using namespace body_units;

std::string MovedRunText(const Units& base, size_t from, size_t to) {
  size_t end = to;
  while (end > from && IsMark(base[end - 1])) --end;
  if (end == from) return {};
  // Trailing marks are dropped but one is kept: "b0", ";", " " gives "b0;", and a run of marks
  // only gives nothing.
  if (end < to) ++end;
  return Joined(base, from, end);
}

Side::Side(const Units& base, const Units& units, const std::vector<int>& baseMatch, const char* mine)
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
    // Separate insertions are joined with one '\0' between them and none at the start, so no
    // search finds a run across a kept base unit.
    if (!fromBase_[k]) inserted_.append(units_[k]);
    else if (!inserted_.empty() && inserted_.back() != '\0') inserted_.push_back('\0');  // never in a body
  }
}

std::vector<bool> Side::Kept(size_t from, size_t to, Side& other, std::vector<Carried>& carried) {
  std::vector<bool> kept = Moved(from, to, other, carried);
  bool afterErased = false;
  for (size_t k = from; k < to; ++k) {
    const size_t i = baseOf_[k];
    if (!kept[k - from] || i == SIZE_MAX) continue;
    // A base word the other side no longer holds was erased there, and so are marks it lacks right
    // after an erased word; a unit put in or already dropped leaves afterErased as it was.
    const bool erased = !other.HoldsBase(i) && (IsWord(base_[i]) || (afterErased && IsMark(base_[i])));
    if (erased) kept[k - from] = false;
    afterErased = erased;
  }
  return kept;
}

std::vector<bool> Side::Moved(size_t from, size_t to, Side& other, std::vector<Carried>& carried) {
  std::vector<bool> kept(to - from, true);
  for (size_t k = from; k < to;) {
    if (!fromBase_[k]) {
      ++k;
      continue;
    }
    const size_t start = k;
    std::string run;
    for (; k < to && fromBase_[k]; ++k) run.append(units_[k]);
    // A run of at least kMovedUnits base units that the other side holds among its own insertions
    // stands there, not here.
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

bool Side::PutIn(const std::string& run) {
  // searched_ is shared by PutIn, MovedHere and MovedHereByBoth on this Side; once a search would
  // pass kMovedSearch, the answer is no.
  if (searched_ + inserted_.size() > kMovedSearch) return false;
  searched_ += inserted_.size();
  return FindWords(inserted_, run) != std::string::npos;
}

bool Side::MovedHere(const std::string& text) {
  for (const std::string& run : takenOut_) {
    if (searched_ + run.size() > kMovedSearch) return false;
    searched_ += run.size();
    if (text.compare(0, run.size(), run) != 0) continue;
    // The run must end at a word's end in text: "cat" does not match "cats" but does match "cat;".
    if (text.size() == run.size() || !IsWordCharacter(text.substr(run.size() - 1, 1)) ||
        !IsWordCharacter(text.substr(run.size(), 1)))
      return true;
  }
  return false;
}

std::string Side::MovedHereByBoth(const Side& theirs, const std::string& mineText, const std::string& theirText) {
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

std::string Side::Text(size_t from, const std::vector<bool>& kept) const {
  std::string text;
  for (size_t k = 0; k < kept.size(); ++k)
    if (kept[k]) text.append(units_[from + k]);
  return text;
}

void Carry(BodyMerge& merge, std::vector<Carried>& carried, size_t mineCaret) {
  if (carried.empty()) return;
  // Never inside a unit: a word, a character or an item line stays whole.
  std::vector<bool> edge(merge.text.size() + 1, false);
  size_t bytes = 0;
  for (std::string_view unit : Words(merge.text)) edge[bytes] = true, bytes += unit.size();
  edge[bytes] = true;
  for (Carried& c : carried) {
    // Only a run found once, on unit edges, fixes where its text goes; otherwise at keeps the
    // value it had.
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
    // A caret of mine inside the carried text keeps its offset in it: text carried from mine's
    // bytes 10..13 with the caret at 12 puts the caret two bytes into the written copy.
    if (mineCaret > c.mineFrom && mineCaret <= c.mineTo) caret = text.size() + (mineCaret - c.mineFrom);
    text.append(c.text);
    from = c.at;
  }
  text.append(merge.text, from);
  merge.text = std::move(text);
  merge.caret = std::min(caret, merge.text.size());
}

}  // namespace body_merge
