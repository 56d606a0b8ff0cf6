// Before a merge of card bodies, the units of the base and of each side
// are cut where the texts tell how each side typed: a word changed in part
// is the letters erased or typed, a word another's text ran into is the
// two words typed, so that each side's change is what its typist did.
#pragma once

#include <vector>

#include "board/body/body_units.h"

namespace body_merge {

// Cuts the base `b` and the sides `m` and `t` so, and matches them again
// (`bm`, `bt`: the base's units matched with each side's).
void CutUnitsAsTyped(body_units::Units& b, body_units::Units& m, std::vector<int>& bm, body_units::Units& t,
                     std::vector<int>& bt);

}  // namespace body_merge
