// The lines and paragraphs a card body's units group into, for matching
// two texts too far apart to match word by word: a group is matched with
// another only when their units are the same, one by one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "board/body/body_units.h"

namespace body_chunks {

using body_units::Units;

enum class Grouping { kLines, kParagraphs };

// Where the groups of units[from, to) begin, each in turn, and `to` last.
// A line ends after a unit that ends with a line feed (a line feed, an
// item line); a paragraph ends after an empty line. What follows the last
// end is a group of its own. A group never cuts a unit.
std::vector<size_t> Bounds(const Units& units, size_t from, size_t to, Grouping grouping);

// For each group between `bounds`, a key equal to another group's exactly
// when the two hold the same units: the same bytes split alike.
std::vector<std::string> Keys(const Units& units, const std::vector<size_t>& bounds);

}  // namespace body_chunks
