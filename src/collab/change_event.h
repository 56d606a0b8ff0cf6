// The change event: the 460-byte record of one user change that is sent to
// every peer, its codes, the description text of each code, and the tests a
// sender and a receiver make on a code or on an event's target.
//
// The record is both the memory form and the wire form (the body of
// messages 0x2310..0x2334): little-endian, byte for byte. Its first two
// words were queue links in memory once; here they are always 0, the queue
// keeps its links in its own elements (change_event_queue.h), so nothing of
// this process's memory ever reaches a peer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

enum ChangeEventCode : uint32_t {
  NEW_CASE = 0x2310,            // where, key, name = title; case record + body follow
  DELETE_CASE = 0x2311,         // where, key, value = slot
  // 0x2312 is not a change event: never built, never applied.
  NEW_BOARD = 0x2313,           // where = the board, key = board key, value = slot, name
  DELETE_BOARD = 0x2314,        // where = the board, value = slot
  RENAME_BOARD = 0x2315,        // where = the board, name = new name
  ADD_LINK = 0x2316,            // link = the link drag record
  SEND_IMAGE = 0x2317,          // key = the image's key; size + file bytes follow
  MOVE_CASE = 0x2318,           // x, y, move
  TO_NOTE = 0x2319,             // where, key
  TO_TITLE = 0x231A,            // where, key
  TO_PHOTO = 0x231B,            // where, key, value = image slot
  TO_MAP = 0x231C,              // where, key, value = image slot
  ZOOM_IMAGE = 0x231D,          // where, key, value = direction (negative: smaller)
  ADD_MARKER = 0x231E,          // where, key, value = marker index, x, y
  DELETE_MARKER = 0x231F,       // where, key, value = marker index, x, y
  RENAME_CASE = 0x2320,         // where, key, name = new title
  CASE_STATUS = 0x2321,         // where, key, value = CaseStatus
  CASE_CONTENT = 0x2322,        // where, key, name = title; case record + body follow
  NEW_PROBLEM = 0x2323,         // name = problem name
  DELETE_PROBLEM = 0x2324,      // where.board = problem index
  RENAME_PROBLEM = 0x2325,      // where.board = problem index, name
  FLOAT_PROBLEM = 0x2326,       // where.board = problem index
  UNFLOAT_PROBLEM = 0x2327,     // where.board = problem index
  ELEMENT_TEXT = 0x2328,        // where.board = problem, where.slot = element, name = text
  NEW_SENTRY = 0x2329,          // key = sentry key, name
  DELETE_SENTRY = 0x232A,       // where.board = sentry index
  RENAME_SENTRY = 0x232B,       // where.board = sentry index, name
  ZOOM_BOARD = 0x232C,          // where.kind = zoom step
  LINK_FLAGS = 0x232D,          // where, key, value = link index, name = 16-byte flag entry
  CASE_ATTRIBUTES = 0x232E,     // where, key, name = the 16 attribute bytes
  EDIT_VALUE = 0x232F,          // where, key, value = index, text = value name, 76 = value, 80 = entry,
                                // 404 = its edit stamp, 412 = its id, 420 = name and entry only
  ADD_VALUE = 0x2330,           // the same for the new value (its value 0)
  DELETE_VALUE = 0x2331,        // where, key, value = value index, 412 = its id
  SYNC_LINKED_VALUES = 0x2332,  // where, key, value = region id of the card, 404 = the copy's stamp
  SYNC_BOARD_VALUES = 0x2333,   // where, key, value = region id of the card, 404 = the copy's stamp
  AUTO_STATUS = 0x2334,         // where, key, x = target status, y = date
};

inline constexpr uint32_t kFirstChangeCode = NEW_CASE;
inline constexpr uint32_t kLastChangeCode = AUTO_STATUS;
inline constexpr uint32_t kUnusedChangeCode = 0x2312;

inline constexpr int32_t kChangeEventSize = 460;
inline constexpr int32_t kChangeLinkSize = 156;  // the link drag record's part that travels
inline constexpr int32_t kChangeMoveSize = 56;   // a case move record
// What follows NEW_CASE and CASE_CONTENT on the wire: the record, then the body.
inline constexpr int32_t kChangeCaseDataSize = 65536 + 65536;

#pragma pack(push, 1)
struct ChangeEvent {
  uint32_t previous;  // 0: always 0 (once a queue link)
  uint32_t next;      // 4: always 0 (once a queue link)
  uint32_t code;      // 8: ChangeEventCode; its low 16 bits are the message type
  char text[64];      // 12: GBK description, or the 16-byte name of a value
  char name[128];     // 76: GBK title or name, or raw bytes (see the value helpers)
  NodeRef where;      // 204: the case or board; 212/216 problem or sentry and element indices
  ObjectKey key;      // 220: the case, board, image or sentry concerned
  int32_t value;      // 236: status, index, slot, direction or region id, by code
  uint8_t link[kChangeLinkSize];  // 240: ADD_LINK only
  int32_t x;          // 396: marker x, or the automatic-status target
  int32_t y;          // 400: marker y, or the automatic-status date
  uint8_t move[kChangeMoveSize];  // 404: MOVE_CASE; a field's stamp (below) for the rest
};
#pragma pack(pop)
static_assert(offsetof(ChangeEvent, previous) == 0);
static_assert(offsetof(ChangeEvent, next) == 4);
static_assert(offsetof(ChangeEvent, code) == 8);
static_assert(offsetof(ChangeEvent, text) == 12);
static_assert(offsetof(ChangeEvent, name) == 76);
static_assert(offsetof(ChangeEvent, where) == 204);
static_assert(offsetof(ChangeEvent, where) + offsetof(NodeRef, frame) == 208);
static_assert(offsetof(ChangeEvent, where) + offsetof(NodeRef, board) == 212);
static_assert(offsetof(ChangeEvent, where) + offsetof(NodeRef, slot) == 216);
static_assert(offsetof(ChangeEvent, key) == 220);
static_assert(offsetof(ChangeEvent, value) == 236);
static_assert(offsetof(ChangeEvent, link) == 240);
static_assert(offsetof(ChangeEvent, x) == 396);
static_assert(offsetof(ChangeEvent, y) == 400);
static_assert(offsetof(ChangeEvent, move) == 404);
static_assert(sizeof(ChangeEvent) == kChangeEventSize);

// Inside the name field of EDIT_VALUE and ADD_VALUE: the value, then the
// value's 16-byte stacked entry.
inline constexpr size_t kChangeNamedValueAt = 0;      // event offset 76
inline constexpr size_t kChangeStackedEntryAt = 4;    // event offset 80
inline constexpr size_t kChangeStackedEntrySize = 16;
// The name of a value at 12 takes this much of the text field.
inline constexpr size_t kChangeValueNameSize = 16;

// Inside the move field, as a case move record lays them out.
inline constexpr size_t kChangeMoveSerialAt = 12;  // event offset 416
inline constexpr size_t kChangeMoveSourceAt = 24;  // event offset 428
inline constexpr size_t kChangeMoveTargetAt = 40;  // event offset 444

// The changes that set one field of a case as a whole (CASE_STATUS,
// RENAME_CASE, CASE_ATTRIBUTES, AUTO_STATUS, the four form changes and
// ZOOM_IMAGE) carry the field's stamp, by which every copy keeps the same
// of two changes made at once, at the start of the move field (event
// offset 404), which only MOVE_CASE uses; LINK_FLAGS carries the stamp of
// the link's flag change there, and SYNC_LINKED_VALUES and
// SYNC_BOARD_VALUES the stamp the sender's copy gave the names it copied
// (a sync made here also carries, in bytes the code leaves unlisted, the
// value changes it made: collab/peer_value_sync.h).
// 0: no stamp (an older peer's change).
inline constexpr size_t kChangeFieldStampAt = 0;
void SetChangeEventFieldStamp(ChangeEvent& event, uint64_t stamp);

// ADD_MARKER and DELETE_MARKER: the marker's id (CaseRecord::markerIds),
// uint64 after the stamp's place in the move field (event offset 412).
// 0: none (an older peer): the marker is appended, or found by its point.
inline constexpr size_t kChangeMarkerIdAt = 8;
// ZOOM_IMAGE: the zoom the step led to, int32 at event offset 412, and the
// picture slot it zoomed, int32 at 416. A zoom of 0: an older peer's step,
// applied by its direction as before. TO_PHOTO and TO_MAP carry at 412 the
// zoom the picture change set along with it (StampPictureZoom), 0 when it
// left the zoom as it was.
inline constexpr size_t kChangeImageZoomAt = 8;
inline constexpr size_t kChangeImageSlotAt = 12;
// LINK_FLAGS: what names the link, in the name field after its 16-byte
// flag entry: the link's key copy (event offset 92) and its anchor (u16 x,
// u16 y at 108), which stay with the link as the arrays shift. A key of
// zero bytes: an older peer's change, for the link at `value`.
inline constexpr size_t kChangeLinkKeyAt = 16;
inline constexpr size_t kChangeLinkAnchorAt = 32;
// The stamp of a marked event (below); 0 for any other.
uint64_t ChangeEventFieldStamp(const ChangeEvent& event);
// A marked ADD_MARKER's or DELETE_MARKER's marker id, 0 for any other.
uint64_t ChangeEventMarkerId(const ChangeEvent& event);
// A marked ZOOM_IMAGE's zoom, or a marked picture change's carried zoom; 0
// for any other event.
int32_t ChangeEventImageZoom(const ChangeEvent& event);
// A marked LINK_FLAGS's link: its key copy and anchor. False for any other
// event, and for a marked one whose key is all zeros: then the link at
// `value`.
bool ChangeEventFlaggedLink(const ChangeEvent& event, ObjectKey* key, uint16_t* x, uint16_t* y);
// The field such a code sets, or -1 for every other code.
int32_t StampedFieldOfCode(uint32_t code);

// EDIT_VALUE, ADD_VALUE and DELETE_VALUE carry the id of their value
// (NamedValueOrder) at event offset 412, in the move field as well, by which
// a receiver finds the value whatever its index there; an edit carries the
// value's edit stamp at the field stamp's place. 0: no id (a peer that
// sends none); the change goes by the index in `value`.
inline constexpr size_t kChangeValueIdAt = 8;
static_assert(kChangeFieldStampAt + sizeof(uint64_t) <= kChangeValueIdAt);
static_assert(kChangeValueIdAt + sizeof(uint64_t) <= kChangeMoveSize);
void SetChangeEventValueId(ChangeEvent& event, uint64_t id);
// The id of a marked event; 0 for any other.
uint64_t ChangeEventValueId(const ChangeEvent& event);
// EDIT_VALUE: a uint32 after the id (event offset 420); 1 when the edit
// sets the value's name and stacked entry alone, as a value sync copies
// them, and its number (still carried, for a peer that lands it) stays.
// 0: the number lands too (every edit of a peer that sends no such flag).
inline constexpr size_t kChangeValueNameOnlyAt = 16;
static_assert(kChangeValueIdAt + sizeof(uint64_t) <= kChangeValueNameOnlyAt);
static_assert(kChangeValueNameOnlyAt + sizeof(uint32_t) <= kChangeMoveSize);
void SetChangeEventValueNameOnly(ChangeEvent& event);
// False for an event without the mark.
bool ChangeEventValueNameOnly(const ChangeEvent& event);

// CASE_STATUS: the date of the status change (the record's int32
// YYYYMMDD at +8), at event offset 424, so that every copy holds the date
// the copy that changed it wrote. 0: none carried (then the date here
// stays, as it does for a peer that sends only the status).
inline constexpr size_t kChangeStatusDateAt = 20;
static_assert(kChangeValueNameOnlyAt + sizeof(uint32_t) <= kChangeStatusDateAt);
void SetChangeEventStatusDate(ChangeEvent& event, int32_t date);
// 0 for an event without the mark.
int32_t ChangeEventStatusDate(const ChangeEvent& event);

// Copies of this program order their changes among themselves by what they
// carry in bytes that no code of theirs lists (the stamps, ids and flags
// above, in the move field). A peer that fills only the fields each code
// lists may leave anything in those bytes, so they are read only from an
// event that carries this mark, eight bytes at the end of the record (event
// offset 452), which every event this program sends carries. MOVE_CASE, the
// one code that lists those bytes, is never built here. An event without the
// mark is applied as its code's fields alone say.
// Every getter above answers "none" for an event without the mark, so that
// nothing reads those bytes from such an event.
inline constexpr size_t kChangeOrderedMarkAt = 48;
inline constexpr uint64_t kChangeOrderedMark = 0x3144524F594C5354ull;  // "TSLYORD1"
static_assert(kChangeStatusDateAt + sizeof(int32_t) <= kChangeOrderedMarkAt);
static_assert(kChangeOrderedMarkAt + sizeof(uint64_t) == kChangeMoveSize);
void MarkChangeEventOrdered(ChangeEvent& event);
bool ChangeEventOrdered(const ChangeEvent& event);

// 0x2310..0x2334 without 0x2312: the codes that are sent and applied.
// Anything else received is dropped, and nothing else is ever queued.
bool IsApplicableChangeCode(uint32_t code);

// The codes about one stored case: where names the case (its real frame)
// and key holds the case's ObjectKey, which a receiver checks before it
// applies the change.
bool IsCaseChangeCode(uint32_t code);

// NEW_CASE and CASE_CONTENT: the case's record and body follow the event.
bool CarriesCaseData(uint32_t code);

// The GBK description builders write at 12 for a code ("" for codes that
// carry none and for codes outside the set). ADD_LINK gives the case-to-case
// text; kLinkToProblemText is its other form.
const char* ChangeEventText(uint32_t code);
extern const char* const kLinkToProblemText;

// Whether an event's key names the object whose own key is given: the same
// serial and the same creation time. A board's key list also carries an
// order number and a tag in its copies of a key; those do not count.
bool EventKeyMatches(const ChangeEvent& event, const ObjectKey& own);

// Whether the event carries a key at all: a key of all zero bytes is "not
// given". Every event this program builds carries one.
bool EventKeyGiven(const ChangeEvent& event);

// The case codes whose record a peer may send without the key: their
// description names the case by frame, board and slot only, and fields it
// does not name are never read. Without a key such an event applies to the
// case at that place; with one, only to the case holding it.
bool CaseKeyMayBeOmitted(uint32_t code);

// Whether the key at 220 means anything in this event: always for the codes
// that list it, and for the others only in a marked event (every event this
// program builds carries its case's key). For a peer's unmarked event of
// such a code the key's bytes may hold anything and are never read.
bool EventKeyListed(const ChangeEvent& event);
