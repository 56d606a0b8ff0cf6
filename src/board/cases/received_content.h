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
#include <string_view>

#include "board/cases/content_versions.h"
#include "board/cases/left_versions.h"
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

// Lands the content on the case at `ref` (which holds the same case; the
// caller checked the record). A merge longer than a card keeps the rest in
// cards beside it (content_overflow.h). Takes g_caseStoreLock. False when
// it was dropped (it ordered before the version here, or its merge found
// no room for the rest and the content here stays as it was).
bool LandReceivedContent(const NodeRef& ref, const ReceivedContent& received);

// Merges into the content of the case at `ref` a version a peer's copy was
// to merge and did not (it left first, or the merge waited for room;
// left_versions.h), as a version received while typing is: against the
// latest version both hold, both texts kept where both changed one span,
// the lesser first; the items of both kept, the later version's where both
// used one slot. What it adds is saved and sent as a version made here.
// Takes g_caseStoreLock. False when its merge found no room for the text
// past a card's size, and the content here stays as it was.
bool MergeLeftVersion(const NodeRef& ref, const LeftVersion& version);
