// The links between cases: finding, adding, toggling and removing entries of
// a case's four parallel link arrays, and unlinking a case before it goes.
// A link is named by its code, kLinkCode + index (case_view.h).
#pragma once

#include <cstdint>

#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

inline constexpr uint8_t kAnchorPlain = 0;
inline constexpr uint8_t kAnchorMarker = 3;   // anchored at a map marker
inline constexpr uint16_t kAnchorNone = 0xFFFF;
inline constexpr uint8_t kLinkDragTag = 3;     // tag of every link a link drag makes

enum LinkResult : int32_t {
  kLinkOk = 0,
  kLinkRefused = -1,  // a case is not loaded, no links
};

// A point relative to a map card at which a marker-anchored link was
// dropped (the link drag's target anchor point, or the one a peer sent).
struct LinkAnchorPoint {
  int32_t x = -1;
  int32_t y = -1;
};

// True when both keys name the same case: same time to the second and the
// same serial. The time alone is not enough, as two cases made within one
// second differ only by serial.
bool SameCaseKey(const ObjectKey& a, const ObjectKey& b);

// Link code of the first link to the case `target` names, or -1 (also
// without a record).
int32_t FindLink(const CaseRecord* record, const ObjectKey& target);

// For code 10000 + i removes link i: every array shifts down from i + 1,
// the freed last entries are cleared and the count drops by one. 0; -1 for
// a code that names no link of the record (nothing changes).
int RemoveLink(CaseRecord* record, int32_t code);

// Link code of the link to `target` anchored exactly at (x, y), or -1.
int32_t FindAnchoredLink(const CaseRecord* record, const ObjectKey& target, int32_t x, int32_t y);

// Points link `code` at `ref`: 0 set, -1 already equal (frame, board and slot
// compared), 0 without change for a code that names no link.
int32_t SetLinkTarget(CaseRecord* record, int32_t code, const NodeRef& ref);

// Mode 1 adds the link a -> b with `tag`, or removes it when it exists, and
// saves a under g_caseStoreLock (which it takes). A link to a map card (b)
// or from one (anchorKind 3) is anchored at the marker under `point`, or
// stays plain when no marker is there, whether or not its board is shown.
// A full list (70) refuses quietly without saving. Other modes do nothing.
// kLinkOk, or kLinkRefused when a or b is not loaded (nothing changed).
// A new link with an id (0: none) goes where its id orders it among a's
// links (LinkInsertIndex), so that copies adding links at once hold them in
// one order; without one it appends.
LinkResult LinkCases(int32_t mode, uint8_t tag, uint8_t anchorKind, const NodeRef& a,
                     const NodeRef& b, LinkAnchorPoint point = {}, uint64_t linkId = 0);

// Whether the new link a -> b with `linkId` (not 0), as LinkCases(1, tag,
// anchorKind, a, b, point, linkId) would make it, orders before a's last
// link (LinkInsertIndex). False too when a or b is not loaded or a holds
// no links.
bool NewLinkOrdersBeforeLast(uint8_t tag, uint8_t anchorKind, const NodeRef& a, const NodeRef& b,
                             LinkAnchorPoint point, uint64_t linkId);
// Removes a's last link, and the link back to a of the case it names when
// that case is loaded here, saving each: both go, as a peer's toggle of
// that link takes both.
void RemoveLastLinkPair(const NodeRef& a);

// The id of a link made here between a and b: after every id of both
// cases' links, so that it appends on both sides.
uint64_t NewLinkId(const NodeRef& a, const NodeRef& b);

// Where a link with `id` and key copy `key` goes among the record's first
// `count` links: before the first that orders after it (a greater id;
// between equal ids, made on two copies at one moment, the greater key
// bytes). Id 0 (an older peer's) goes last.
uint32_t LinkInsertIndex(const CaseRecord& record, uint32_t count, uint64_t id, const ObjectKey& key);

// Before x is deleted: removes every back link to x from the cases x links
// to and saves each changed case (under g_caseStoreLock, taken here). x's
// own links stay. kLinkRefused when x has no links (or is not loaded).
LinkResult UnlinkAllFrom(const NodeRef& x);

// The shown card of a stored case, or null when its board is not shown.
class CCaseView;
CCaseView* ShownCardOf(const NodeRef& ref);

// Removes link `code` of the case at `ref` through its card when the card is
// shown (card list and record), else from the record alone. No save.
void RemoveLinkOf(const NodeRef& ref, CaseRecord* record, int32_t code);
