// Three-way merge of card bodies: the text two copies of a collaboration
// both had (the base), the text here (mine) and a peer's (theirs), matched
// word by word. Each side's insertions and deletions are kept, also where
// they only meet the other's: text written right after a word the other
// side deleted stays, and the word stays out; so too where the other side
// wrote inside a run it deleted. Where both changed the same words both
// texts are kept, one after the other, each word with the marks after it;
// a word both changed at places apart ("cat" made "bat" and "cats"), or
// both typed on ("a4" made "a4a7" and "a4b7;b6;"), is merged letter by
// letter ("bats"). A word one side erased and the other typed right after
// ("xy" made "xyb1") is two changes: the erasure stands, and the typing
// ("b1"); so too where a merge ran another's word into it ("b000" made
// "a000b000"), where both typed right after it, where one erased the
// end of a word two texts ran into and the other typed right after it, and
// where one replaced a word with no mark after it (by one word or more)
// and the other typed right after it ("b000" made "b1;" and "b000c000" is
// "b1;c000"), or a merge ran another's word into it from before.
// Words run into each other with no mark between them ("c001b000") are
// merged as the words they were typed as, where the sides tell it: one
// side holding one piece of such a word and the other the other piece
// cut it there, where each piece holds a letter (of several such places,
// the one whose shorter piece is the longest; a word that begins or ends
// with the longer piece holds that one: "xxa" made "xa0" holds "xa",
// not "x"); a word a side only typed
// in or only erased in (no letter replaced) is merged letter by letter
// with the other side's change; changes that meet where one side only
// erased both stand ("b000a0;" made "c0;b000" and "a0;" is "c0;").
// A word one side changed only in part ("xc8" made "c8", "xb" made
// "xbc", "bc0" made "b0 xb1c0" with text typed between its letters) while
// the other holds it as it was is the letters that side erased or typed,
// not a word replaced (body_unit_cuts.h). Text one side
// typed on from a word, or into it, with no mark between, while the other
// only typed in or round that word, is typing inside that one word, and
// merged so ("b0c" made "b0c0 c1 " and "b0 b1 ca0 " is "b0 b1 c0 c1 a0 ").
// Any other span both changed, up to 256 bytes and 64 words and marks on
// each side, with no run moved or carried in it, is matched letter by
// letter where no two sides' changes of the same letters then mix (a word
// three texts ran into, "b0cxa0" made "b0c0 c1 xa0" and "b0 ca0 a1 x", is
// "b0 c0 c1 a0 a1 x"): each side's letters typed or erased stand, and
// texts both typed at one place stand in the order of pieces below
// ("b0 xxa" made "b0 b1 xab4" and "b0 c0 cxa0 " is "b0 b1 c0 cxa0 b4").
// Where their changes would mix, the words are merged as above. Of
// letters a side erased that could be any of several alike ("xcx" made
// "x"), it erased those the other side's erasure leaves, where that one
// could be of no others ("xcx" made "x" and "xca0 " is "a0 ").
// A two-byte GBK character and a content item line
// ("**img:NN\n" and its kin) are never cut.
// Where both replaced one word and the two replacements would run into
// one word, a space stands between them ("w2" made "m5" and "t9" is
// "m5 t9"). The line feeds that close a body are the layout's: those a
// side holds past the base's were added at the end, so that typing on
// the last line stays on it and the added line feeds stand once.
//
// What every merge guarantees, whatever the texts:
// - a side that changed nothing takes the other's text as it is;
// - with BothChanged::kLesserFirst, the text does not depend on which
//   side is mine (two copies merging the same versions end alike), but
//   for typing of mine's that stands where it ends at mine's caret (below):
//   only the copy whose typist typed it knows where;
// - each word either side put in stands once;
// - a run of words one side moved, while the other typed right after
//   it, stands once where it was moved, with that typing after it.
// Pure: no state, no locks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct BodyMerge {
  std::string text;
  size_t caret = 0;  // where a caret at `mineCaret` in mine stands in `text`
};

// Which text goes first in a span both sides changed. kLesserFirst orders
// the two texts piece by piece (a piece ends after a stop: ';', '.', a line
// feed, ...), the lesser first, whichever side holds it: copies that merge
// the texts put in at one place, each from its own side and in whatever
// groups they reached it, end with the same text, and a later merge of
// their results finds nothing to keep twice.
enum class BothChanged { kTheirsFirst, kMineFirst, kLesserFirst };

// A side's insertion or deletion that could stand at several places (the
// units after it repeat its first ones: ";c0" before a ';' is "c0;" after
// it) is taken at the last of them, whatever the other side holds, so
// that the same typing is placed alike in every merge it meets; but an
// insertion of mine's that ends at mine's caret at one of them, and holds
// no line feed, stands there: this copy's typist typed it there ("b0 x"
// made "b0 xbx" with the caret after "xb" is "xb" typed before the x,
// and a peer's text typed after that x stays after it). In a span
// both changed, a run of the base that one side kept and the other left
// out there but holds elsewhere (two merges that ordered the same texts
// each its own way) is taken as moved, and stands once; text the side put
// in right after it, typed after it, goes with it to the one place the
// merge holds it. With kLesserFirst, a run moved to where the other side
// typed stands before that text.
// The caret keeps to the text around it in mine: in a span both changed it
// stays in mine's part, and text the peer put in at the caret goes after it.
// `placedBy`: two texts made from this merge's result; where they hold two
// pieces of a span both changed in an order, it is kept (the base of a
// criss-cross, placed as the sides hold it).
struct PlacedBy {
  std::string_view first, second;
};
BodyMerge MergeBodies(std::string_view base, std::string_view mine, std::string_view theirs, size_t mineCaret,
                      BothChanged order, const PlacedBy* placedBy = nullptr);

// The units both texts begin and end with: a base for two texts whose
// common version is not known, so that a merge keeps what lies between
// whole, both texts one after the other (deletions of either come back).
std::string CommonBody(std::string_view a, std::string_view b);
