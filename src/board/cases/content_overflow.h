// A merged card body longer than a card holds. Typing stops at the card's
// size, but two copies that each typed up to it merge into more: the card
// keeps the merge's first lines and the rest goes, whole and in order, to
// new cards beside it, titled after it. Every copy that makes the same
// merge makes the same cards: a card's key, record and body follow from
// the case, the text it keeps and the versions merged, and a card that
// stands already (made here, or received from the copy that merged first)
// is taken as made, not made twice. A merge that cannot have every card it
// needs makes none and waits, its version kept, until there is room.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/body/body_merge.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"

// The most text a card body holds.
inline constexpr size_t kBodyTextLimit = kCaseBodySize - 1;

// `text` in pieces that each fit a card, in order: the first for the card,
// the rest for the cards after it; one piece when it fits. A piece ends
// after a line feed where one lies in its second half, else between two
// characters (never inside a two-byte character or an item line), and
// every piece but the last ends in the three line feeds a laid-out card
// keeps. Joined without those added line feeds, the pieces are `text`.
std::vector<std::string> SplitBodyToFit(std::string_view text);

// The key the `index`th card (1 the first) holding `piece` of the case
// `owner` takes: the case's time, a serial from the text, `probe` steps on
// where another case holds that key already.
ObjectKey OverflowCardKey(const ObjectKey& owner, size_t index, std::string_view piece, uint16_t probe = 0);

// The most cards past the first a merge makes: it joins two texts of at
// most a card's size, and every piece but the last holds at least half of
// one.
inline constexpr size_t kMostFurtherCards = 4;

// The case on the board `frame`/`board` that the received card with this
// key, record and body continues: a card another copy made for the rest of
// that case's merge (its title and key follow from the case and the text,
// the `index`th after it, at most kMostFurtherCards). -1 when it continues
// none. The caller holds g_caseStoreLock.
struct ContinuedCase {
  int32_t slot = -1;
  size_t index = 0;
};
ContinuedCase CaseContinuedBy(int32_t frame, int32_t board, const ObjectKey& key, const CaseRecord& record,
                              std::string_view body);

// The user is told that the rest of the card titled `owner` stands in the
// card(s) titled `title`, made or taken here. Any thread.
void TellContinuedIn(std::string_view owner, std::string_view title);

// When `merged` does not fit the case at `ref`, cuts it to what does
// (the caret kept within) and keeps the rest in cards beside the case,
// each made and sent to the peers unless it stands already; the user is
// told which card and from which line. `stamp`: the later of the two
// versions merged, the new cards' content stamp. Every card is found room
// for (the board's, its month's, a free key) before any is made. Where one
// cannot be, none is (one made before a write failed goes again, files and
// all, before the peers hear of it): false, `merged` as it was, the user
// told why, and the case waiting for room (overflow_waits.h); the merge is
// not to be taken, its version to be kept. The caller holds
// g_caseStoreLock.
bool KeepOverflowWithLockHeld(const NodeRef& ref, const CaseRecord& record, BodyMerge& merged, uint64_t stamp);
