// Runs of the base a side moved, for a merge of card bodies: a merge that
// ordered the same texts its own way moves runs of words, and a later merge
// must take them as moved, not as deleted here and typed there, so that
// they stand once; text typed right after such a run goes where it went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/body/body_merge.h"
#include "board/body/body_units.h"

namespace body_merge {

using body_units::Units;

// A run of the base shorter than this is never taken as moved: one unit
// is found in almost any text.
constexpr size_t kMovedUnits = 2;
// The bytes searched for moved runs in one merge, per side: a bound on the
// work a pathological pair of bodies can ask for.
constexpr size_t kMovedSearch = size_t{1} << 22;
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
std::string MovedRunText(const Units& base, size_t from, size_t to);

// One side of the merge against the base: which of its units the base
// holds, and the text it put in (no unit of the base), its runs apart.
class Side {
 public:
  Side(const Units& base, const Units& units, const std::vector<int>& baseMatch, const char* mine);

  // What the side keeps of its units [from, to) in a span both changed: a
  // run of the base that the other side left out there and put in
  // elsewhere (a merge that ordered the same two texts the other way) is
  // moved, not deleted; kept here as well, it would stand twice. A word of
  // the base the other side took out and holds nowhere stays out, with the
  // marks right after it, though this side put text in round it: what was
  // put in stays, and the erasure too (kept, an erased word came back
  // wherever another copy had typed between two words erased).
  std::vector<bool> Kept(size_t from, size_t to, Side& other, std::vector<Carried>& carried);

  bool HoldsBase(size_t i) const { return baseMatch_[i] >= 0; }

  // Whether the side put `run`, a run of the base, in somewhere, as whole
  // words: taken out where the base held it, the run was moved.
  bool PutIn(const std::string& run);

  // Whether `text`, the side's in a span, begins with a run of the base the
  // side took out elsewhere: a run it moved here.
  bool MovedHere(const std::string& text);

  // The runs of the base both sides took out and both hold in `mineText`
  // and `theirText`, their texts in a span both changed, in the base's
  // order: both moved them here.
  std::string MovedHereByBoth(const Side& theirs, const std::string& mineText, const std::string& theirText);

  std::string Text(size_t from, const std::vector<bool>& kept) const;

 private:
  std::vector<bool> Moved(size_t from, size_t to, Side& other, std::vector<Carried>& carried);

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

// Puts each carried text after the one place its run stands in the merge
// (where it stood when the run stands nowhere or at several places).
// A caret in text typed here that was carried goes with it.
void Carry(BodyMerge& merge, std::vector<Carried>& carried, size_t mineCaret);

}  // namespace body_merge
