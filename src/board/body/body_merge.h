// Three-way merge of card bodies: the text two copies of a collaboration
// both had (the base), the text here (mine) and a peer's (theirs). Each
// side's insertions and deletions are kept; where both changed the same span
// both texts are kept, one after the other. The body's units are never cut:
// a two-byte GBK character and a content item line ("**img:NN\n" and its
// kin) stay whole. Pure: no state, no locks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct BodyMerge {
  std::string text;
  size_t caret = 0;  // where a caret at `mineCaret` in mine stands in `text`
};

// `theirsFirst`: in a span both changed, theirs goes before mine (the
// caller picks the same order on every copy, so that copies converge).
// The caret keeps to the text around it in mine: in a span both changed it
// stays in mine's part, and text the peer put in at the caret goes after it.
BodyMerge MergeBodies(std::string_view base, std::string_view mine, std::string_view theirs, size_t mineCaret,
                      bool theirsFirst);

// The units both texts begin and end with: a base for two texts whose
// common version is not known, so that a merge keeps what lies between
// whole, both texts one after the other (deletions of either come back).
std::string CommonBody(std::string_view a, std::string_view b);
