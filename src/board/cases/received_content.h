// A peer's CASE_CONTENT landing on the case here. From a copy of this
// program (its events carry the mark) versions order by their stamps, and
// one that lacks what was made here is merged with the content here
// against the latest version both hold; a change that leaves
// the body out changes the other fields alone. From a peer that does not
// order its versions, the last to arrive is taken, as it stands but for the
// fields changes of their own set; its stamp and unlisted bytes are never
// read. Either way text typed here and not yet saved is merged, never
// written over, and the caret stays in it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "board/cases/content_versions.h"
#include "board/cases/left_versions.h"
#include "board/cases/merge_in_flight.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"

struct ReceivedContent {
  const CaseRecord& record;
  const CaseBody& body;
  bool ordered;              // the event carries this program's mark
  bool recordOnly;           // ordered: the body is not part of the change
  ContentAncestry ancestry;  // ordered: the versions it holds (content_versions.h)
  uint32_t from = 0;         // the copy that sent it (its address), 0 unknown
};

// The states of one version's landing on the content of its case here, a
// peer's (LandReceivedContent) or one a copy that left was to merge
// (OfferLeftVersion). The landing holds at most one version in kMerging at
// a time (a received one, and the head of the left versions' queue apart);
// every other version is in kDeciding until it is offered. An offer
// answers the state the version has moved to:
//   kDeciding -> kLanded    nothing to merge: taken as it is, or the
//                           content here holds it already
//   kDeciding -> kKeptBack  it orders before the version here, or its case
//                           waits for a card that continues it
//   kDeciding -> kMerging   its merge starts beside the frames
//   kMerging  -> kMerging   the merge is not done, or is merged again over
//                           text typed here meanwhile
//   kMerging  -> kLanded    merged: written, saved and shown
//   kMerging  -> kKeptBack  merged, but the cards past a card's size found
//                           no room
//   kMerging  -> kDeciding  saved here meanwhile, or never merged (no
//                           thread): decided afresh in the same offer
//   any       -> kGone      its case is not here any more
//   kMerging  -> kDeciding  let go of: the change left the queue, the
//                           session ended (LetGoOfReceivedMerge)
enum class ContentLanding : uint8_t {
  // Nothing of it is decided or under way: the next offer decides it
  // against the content here as it stands then.
  kDeciding,
  // Decided against the content here at one stamp; its merge runs on a
  // worker (MergeLanding). The peers' changes after it wait, so every copy
  // applies them in the order they came; the next offer looks again.
  kMerging,
  // The content here holds it, saved (and sent where this copy added to
  // it): the change is done.
  kLanded,
  // Not landed: kept (left_versions.h) for its copy to merge, or for a
  // merge here once the card or the room its case waits for is there. The
  // change is done here; the content here stays as it was.
  kKeptBack,
  // Its case is not here: nothing lands and nothing is kept.
  kGone,
};

// Lands the content on the case at `ref` (which holds the same case; the
// caller checked the record). A merge longer than a card keeps the rest in
// cards beside it (content_overflow.h). Takes g_caseStoreLock.
//
// A merge runs beside the frame loop (merge_in_flight.h): the first offer
// takes the texts and the caret and starts it, and the offer on a frame
// after it is done lands it. What was typed here meanwhile is merged into
// it again first; a save here meanwhile makes the change decided afresh
// against the version saved. Where no merge is needed it lands at once. A
// version sent after the card that continues its case, which this board
// had no room for, lacks the text moved into that card: the text here
// stays whole and the version is kept back with the card
// (overflow_waits.h).
ContentLanding LandReceivedContent(const NodeRef& ref, const ReceivedContent& received);

// Whether a received version's merge is under way.
bool ReceivedMergeUnderWay();

// The change whose merge is under way has left the queue without landing
// (dropped, or the session ended): its merge is let go of, and nothing of
// it lands. Any thread.
void LetGoOfReceivedMerge();

// The received version whose merge is under way, taken out (none is left
// under way; its merge goes on) or put back (none when null; one under way
// here is let go of): what one copy holds of it, part of the workspace's
// session (workspace_session.h), which holds one made empty.
struct ReceivedMergeHere;
std::shared_ptr<ReceivedMergeHere> NewReceivedMergeHere();
std::shared_ptr<ReceivedMergeHere> TakeReceivedMerge();
void PutReceivedMerge(std::shared_ptr<ReceivedMergeHere> merge);

// As before any session: no merge under way (a received version's nor a
// left one's), none held, and every worker ended (a test fixture's reset).
void ForgetReceivedMerge();

// Offers a version a peer's copy was to merge and did not (it left first,
// or the merge waited for room; left_versions.h) to the content of the case
// at `ref`, its merge's landing in `landing`. It is merged as a version
// received while typing is: against the latest version both hold, both
// texts kept where both changed one span, the lesser first; the items of
// both kept, the later version's where both used one slot. What it adds is
// saved and sent as a version made here. The first offer takes the texts
// and starts the merge on a worker (`whenDone` runs there once it is done)
// and answers kMerging; an offer after it is done lands it as the landing
// decides (merged again over typing, or begun again after a save here).
// kLanded once landed (or nothing of it was missing here), kKeptBack when
// its merge found no room for the text past a card's size (the caller
// keeps it again), the content here as it was; kGone when the case is not
// at `ref`. Main thread; takes g_caseStoreLock.
ContentLanding OfferLeftVersion(const NodeRef& ref, const LeftVersion& version, MergeLanding& landing,
                                const std::function<void()>& whenDone);
