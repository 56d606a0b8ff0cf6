// The order of the texts two sides put in at one place, in a span both
// changed, for a merge of card bodies: whichever copy merges which of them
// in whatever groups, every copy ends with one order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "board/body/body_merge.h"
#include "board/body/body_merge_write.h"
#include "board/body/body_units.h"

namespace body_merge {

// Whether their text goes first in a span both changed: as `order` asks,
// with kLesserFirst the lesser text bytewise.
bool TheirsFirst(BothChanged order, const std::string& theirText, const std::string& mineText);

// Whether `after` written right after `before` would run into it: a
// letter or digit on either side of the seam. Two sides' replacements of
// one word written so would read as one word neither typed.
bool RunsInto(std::string_view before, std::string_view after);

// The two sides' texts in a span both changed, cut into pieces after
// their stops and written in one order whichever side is mine, or, with
// `placedBy`, each two pieces as those texts hold them where they tell.
// Mine's units left out are skipped where they stood. With
// `apart`, a piece that would run into the other side's piece before it
// stands after a space.
void Interleave(const Units& m, size_t mineFrom, const std::vector<bool>& mineKeeps, const Units& t,
                size_t theirFrom, const std::vector<bool>& theirsKeep, const PlacedBy* placedBy, bool apart,
                Output& out);

}  // namespace body_merge
