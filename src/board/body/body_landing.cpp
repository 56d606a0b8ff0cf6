#include "board/body/body_landing.h"

#include <algorithm>

#include "board/body/body_units.h"

namespace {

bool WordByteAt(std::string_view text, size_t at) {
  return at < text.size() && body_units::IsWordCharacter(text.substr(at, 1));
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
  const bool atWordsEnd = mineCaret > 0 && WordByteAt(mine, mineCaret - 1) && !WordByteAt(mine, mineCaret);
  if (typedBefore > 0 || !atWordsEnd || mergedCaret == 0 || !WordByteAt(merged, mergedCaret - 1) ||
      !WordByteAt(merged, mergedCaret))
    return LandedCaret{mergedCaret, kept};
  size_t at = mergedCaret;
  while (WordByteAt(merged, at)) ++at;
  while (at < merged.size() && merged[at] == ' ') ++at;
  return LandedCaret{at, 0};
}
