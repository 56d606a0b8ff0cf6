// One word of the base both sides of a merge of card bodies changed, each
// its own way, merged letter by letter where the two changes stand apart
// or as two changes where one erased or replaced and the other typed on.
#pragma once

#include <vector>

#include "board/body/body_diff.h"
#include "board/body/body_merge.h"
#include "board/body/body_merge_write.h"
#include "board/body/body_units.h"

namespace body_merge {

// One word both sides changed, each its own way, merged character by
// character when the two changes stand apart (a character both kept lies
// between them) or both only put text in at one place: "cat" made "bat"
// and "cats" is "bats". Where they changed the same characters or ones
// next to each other ("hello" made "help" and "yellow") the pieces would
// mix into a word neither typed: nothing is written and the words are
// kept whole; unless one side only typed right after the word, and the
// other replaced it, or one of them only erased there (no typing mixes).
bool MergeWordEdits(const body_diff::Span& s, const Units& b, const Units& m, const Units& t, BothChanged order,
                    const PlacedBy* placedBy, Output& out);

// A span both sides changed (one word the word merge would keep whole
// twice, or words and the marks between them) merged character by
// character where, so matched, no two sides' changes of the same
// characters mix: each side's letters typed or erased stand as it left
// them, and texts both typed at one place stand in the order of pieces
// the word merge gives them (body_merge_order.h). A span wider
// on any side than kLetterGapBytes bytes or kRunOnReach words and marks
// (body_unit_cuts.h) is a rewrite, not typing next to typing: it is left
// to the word merge.
bool MergeGapLetters(const body_diff::Span& s, const Units& b, const Units& m, const Units& t, BothChanged order,
                     const PlacedBy* placedBy, Output& out);

}  // namespace body_merge
