// Where a typist's caret stands once a merged text lands under it, and how
// much of the text right before it is still the typist's own typing.
// Pure: no state, no locks.
#pragma once

#include <cstddef>
#include <string_view>

struct LandedCaret {
  size_t caret = 0;
  size_t typedBefore = 0;  // bytes right before `caret` the typist typed
};

// `mine` and `mineCaret`: the text and caret the merge was made over;
// `typedBefore`: the bytes right before that caret the typist typed, as
// the editor counted them; `merged` and `mergedCaret`: the merge. A caret
// that stood at the end of a word it had not typed itself there (its
// typing erased, or put there by a click) goes past a peer's text that
// landed at it and carries that word on, and the spaces after it: the
// typist's next word then stands after the peer's, not inside it ("c|"
// with "0 " landing is "c0 |", not "c|0 ").
LandedCaret CaretOnLanding(std::string_view mine, size_t mineCaret, size_t typedBefore, std::string_view merged,
                           size_t mergedCaret);
