// Before a merge of card bodies, the units of the base and of each side
// are cut where the texts tell how each side typed: a word changed in part
// is the letters erased or typed, a word another's text ran into is the
// two words typed, so that each side's change is what its typist did.
#pragma once

#include <cstddef>
#include <vector>

#include "board/body/body_units.h"

namespace body_merge {

// How near typing next to typing is looked for. Two texts run into each
// other where typists typed next to each other; a rewrite wider than this
// is merged word by word. kRunOnReach: the units (words and marks) of a
// side's gap, and the words of the base's, searched for a word run on;
// kLetterGapBytes: the bytes of a gap matched letter by letter.
inline constexpr size_t kRunOnReach = 64;
inline constexpr size_t kLetterGapBytes = 256;

// Cuts the base `b` and the sides `m` and `t` so, and matches them again
// (`bm`, `bt`: the base's units matched with each side's; `mineCaret`:
// where the typist's caret stands in mine's text, body_diff::Align).
void CutUnitsAsTyped(body_units::Units& b, body_units::Units& m, std::vector<int>& bm, body_units::Units& t,
                     std::vector<int>& bt, const char* mineCaret);

}  // namespace body_merge
