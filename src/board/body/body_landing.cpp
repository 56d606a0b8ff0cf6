#include "board/body/body_landing.h"

#include <algorithm>

#include "board/body/body_units.h"

namespace {

// `at` stands at a character's start.
bool WordByteAt(std::string_view text, size_t at) {
  return at < text.size() && body_units::IsWordCharacter(text.substr(at, 1));
}

// The character before `at` is a word's: read from the text's start, as a
// double-byte character's second byte may be a letter's.
bool WordCharacterBefore(std::string_view text, size_t at) {
  const body_units::Units characters = body_units::Characters(text.substr(0, at));
  return !characters.empty() && body_units::IsWordCharacter(characters.back());
}

}  // namespace

LandedCaret CaretOnLanding(std::string_view mine, size_t mineCaret, size_t typedBefore, std::string_view merged,
                           size_t mergedCaret) {
  mineCaret = std::min(mineCaret, mine.size());
  mergedCaret = std::min(mergedCaret, merged.size());
  // The typist's typing is what still stands right before the caret of it.
  size_t kept = 0;
  while (kept < typedBefore && kept < mineCaret && kept < mergedCaret &&
         mine[mineCaret - 1 - kept] == merged[mergedCaret - 1 - kept])
    ++kept;
  const bool atWordsEnd = WordCharacterBefore(mine, mineCaret) && !WordByteAt(mine, mineCaret);
  if (typedBefore > 0 || !atWordsEnd || !WordCharacterBefore(merged, mergedCaret) || !WordByteAt(merged, mergedCaret))
    return LandedCaret{mergedCaret, kept};
  size_t at = mergedCaret;
  while (WordByteAt(merged, at)) ++at;
  while (at < merged.size() && merged[at] == ' ') ++at;
  return LandedCaret{at, 0};
}
