// The units a merge of card bodies works in: the body's characters (a
// two-byte character, an item line, a byte, never taken apart) and its
// words (a run of letters and digits is one unit, every other character
// one). Units are views into the text they were split from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace body_units {

using Units = std::vector<std::string_view>;

bool IsLead(unsigned char c);
Units Characters(std::string_view text);
Units Words(std::string_view text);

bool IsWordCharacter(std::string_view character);
// A word: a unit that begins with a letter or a digit.
bool IsWord(std::string_view unit);
// A mark: a one-byte character within a line that is no letter or digit
// (a space, a stop, a ';'). A line's end is no mark: it belongs to the
// lines, not to the word before it.
bool IsMark(std::string_view unit);

std::string Joined(const Units& units, size_t from, size_t to);
// Whether `word` ends with `part` from a character's start on.
bool EndsWithWhole(std::string_view word, std::string_view part);
// Where `words` stands in `text` as whole words (not inside a longer word),
// from `from` on; npos if nowhere.
size_t FindWords(std::string_view text, std::string_view words, size_t from = 0);
// Units [from, to) split from one text, as the piece of it they are.
std::string_view Run(const Units& units, size_t from, size_t to);
// Whether `whole` holds each unit of `part` in order: `part` with units
// put in.
bool Within(const Units& part, const Units& whole);

}  // namespace body_units
