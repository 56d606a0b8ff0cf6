// The case record (".case", 65,536 bytes), its body (".._BODY.case",
// 65,536 bytes of GBK text) and the code sets stored in the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/capacities.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/record_memory.h"

inline constexpr uint32_t kCaseRecordSize = 65536;
inline constexpr uint32_t kCaseBodySize = 65536;

#pragma pack(push, 1)

struct MapMarker {
  char name[16];  // GBK, NUL-terminated
  uint16_t x;     // relative to the card's picture
  uint16_t y;
};
static_assert(offsetof(MapMarker, x) == 16);
static_assert(offsetof(MapMarker, y) == 18);
static_assert(sizeof(MapMarker) == 20);

enum CaseContentSlotType : int32_t {
  kContentFree = 0,
  kContentFile = 4113,
  kContentImage = 4114,
  kContentWebLink = 4128,
  kContentWebLinkPending = 4129,  // its page title is still being fetched
};

struct CaseContentSlot {
  int32_t type;         // CaseContentSlotType
  char title[256];      // GBK
  char target[256];     // file path or URL
};
static_assert(offsetof(CaseContentSlot, title) == 4);
static_assert(offsetof(CaseContentSlot, target) == 260);
static_assert(sizeof(CaseContentSlot) == 516);

struct OverlayValue {
  int32_t amount;
  uint8_t unused[12];
};
static_assert(sizeof(OverlayValue) == 16);

// The identity and last edit of one named value (CaseRecord::valueOrder),
// by which the copies of a collaboration keep one order of a case's value
// list and apply a change to the value it was made on.
struct NamedValueOrder {
  // Given as the value is made: the time it was made (milliseconds of the
  // content stamps' clock) above 16 random bits, later than any id of the
  // list then. 0: a value made before ids existed.
  uint64_t id;
  // The stamp of the last change of its number, a field stamp's clock; 0
  // none. Its name and stacked entry have a stamp of their own
  // (CaseRecord::valueNameStamps), as a value sync copies those alone.
  uint64_t changed;
};
static_assert(sizeof(NamedValueOrder) == 16);

struct LinkAnchor {
  uint16_t x;  // the marker's position; 0xFFFF, 0xFFFF for a plain link
  uint16_t y;
  // A stable identity of the link, so that copies adding links at once
  // hold them in one order: a link made here takes the later of now and
  // the greatest id of both cases' links + 1, one from a peer goes where
  // its id orders it. 0: a link made before the ids, or by a peer that
  // sends none. Kept in the entry so that it moves with its link whenever
  // the arrays shift. Always zero before.
  uint64_t linkId;
  uint8_t unused[4];
};
static_assert(offsetof(LinkAnchor, linkId) == 4);
static_assert(sizeof(LinkAnchor) == 16);

struct LinkAttributes {
  uint16_t closeness;  // 0 loose "松散关系", 1 close "紧密关系"
  // Bytes 8..15 of the entry (unused[6..13]) hold the stamp of the entry's
  // last change (kLinkFlagStampAt): two copies changing one link's flags at
  // once keep the same change. Kept in the entry so that it moves with its
  // link whenever the arrays shift. Always zero before.
  uint8_t unused[14];
};
static_assert(sizeof(LinkAttributes) == 16);
inline constexpr size_t kLinkFlagStampAt = 8;
static_assert(offsetof(LinkAttributes, unused) + 6 == kLinkFlagStampAt);
static_assert(kLinkFlagStampAt + sizeof(uint64_t) == sizeof(LinkAttributes));

// Four parallel arrays: entry i of each belongs to link i (< linkCount).
struct CaseLinkArrays {
  ObjectKey keys[kLinkSlots];        // copy of the target's key; byte 2 anchor kind, byte 8 tag
  NodeRef targets[kLinkSlots];       // the target's location when linked
  LinkAnchor anchors[kLinkSlots];
  LinkAttributes attributes[kLinkSlots];
};
static_assert(sizeof(CaseLinkArrays) == 4 * 70 * 16);

// The fields of a case that a change sets as a whole, each with its own
// stamp in CaseRecord::fieldStamps.
enum CaseStampedField : int32_t {
  kStampedStatus = 0,      // status
  kStampedTitle = 1,       // title
  kStampedAttributes = 2,  // node type, importance, difficulty, cognition and the eight bytes after
  kStampedAutoStatus = 3,  // automatic-status target and date
  kStampedForm = 4,        // form, with the picture slot of a photo or map
  kStampedZoom = 5,        // picture zoom
  kStampedFieldCount = 6,
};

struct CaseRecord {
  uint32_t recordSize;          // 0: 65536
  uint8_t formatByte;           // 4: 1 for every created case
  uint8_t status;               // 5: CaseStatus
  uint8_t page;                 // 6: CasePage
  uint8_t unused7;
  int32_t statusChangeDate;     // 8: YYYYMMDD of the last manual status change
  uint16_t colourScheme;        // 12
  uint16_t form;                // 14: CaseForm, low two bits
  int32_t x;                    // 16: board units
  uint8_t unused20[4];
  int32_t y;                    // 24
  uint8_t unused28[4];
  // 32: the body editor's state, kept by the case card.
  int32_t caretOffset;
  int32_t caretLine;
  int32_t caretColumn;
  int32_t rememberedColumn;     // -1 none
  int32_t firstVisibleRow;
  int32_t firstVisibleLine;
  int32_t lastDrawnLine;
  int32_t imageRowsAbove;
  int32_t imageSubRow;
  int32_t bodyPixelsPerRow;
  int32_t thumbPosition;
  int32_t thumbLength;
  int32_t thumbDragDistance;
  int32_t thumbDragStart;
  uint8_t unused88;
  uint8_t pinned;               // 89
  uint8_t unused90[22];
  uint8_t pictureSlot;          // 112: content slot shown as the picture
  uint8_t unused113[9];
  uint8_t pictureZoom;          // 122: percent 10..250, 0 reads as 100
  uint8_t unused123[7];
  int32_t pictureWidth;         // 130
  int32_t pictureHeight;        // 134
  uint8_t lockedBottom;         // 138: 0xFF = locked at the bottom of the drawing order
  uint8_t unused139;
  uint8_t textSizeCode;         // 140
  uint8_t unused141[9];
  OverlayValue overlayValues[kNamedValues];  // 150
  uint8_t unused630[2];
  // 632: entry i belongs to named value i and moves with it. Bytes that
  // were always zero, so every value of a record written before has id 0.
  NamedValueOrder valueOrder[kNamedValues];
  // 1112: entry i is the stamp of the last change of named value i's name
  // and stacked entry, which a value sync writes apart from its number (a
  // field stamp's clock; 0 none). Moves with its value; bytes that were
  // always zero.
  uint64_t valueNameStamps[kNamedValues];
  uint8_t unused1352[650];
  int32_t autoStatusTarget;     // 2002: CaseStatus
  int32_t autoStatusDate;       // 2006: YYYYMMDD, 0 = none
  uint16_t valueCount;          // 2010: at most 30
  char valueNames[kNamedValues][16];  // 2012
  int32_t values[kNamedValues]; // 2492
  int16_t nodeType;             // 2612: NodeType
  int16_t importance;           // 2614: Importance
  int16_t difficulty;           // 2616: Difficulty
  int16_t cognition;            // 2618: Cognition
  uint8_t attributeExtra[8];    // 2620: travels with the four attributes
  int32_t nodeHeaderA;          // 2628: -1
  int32_t nodeHeaderB;          // 2632: -1
  uint8_t unused2636[4];
  uint16_t markerCount;         // 2640: at most 50
  uint8_t unused2642[2];
  ObjectKey ownKey;             // 2644: names the case's files
  ObjectKey modifiedStamp;      // 2660: own kind and serial, time of the last save
  char title[160];              // 2676: GBK, NUL-terminated
  MapMarker markers[kMapMarkers];            // 2836
  CaseContentSlot contents[kContentSlots];   // 3836
  uint8_t unused55436[4];
  // 55440: the order of the case's content among the copies of a
  // collaboration: milliseconds of a clock that never runs behind a version
  // this copy has seen (each save of changed content takes the later of
  // now and the stored stamp + 1), so every copy picks the same latest
  // version. 0 (every record written before the stamp existed) orders
  // first. Travels with the record; bytes that were always zero.
  uint64_t contentStamp;
  // 55448: the same order for each field a change sets as a whole
  // (CaseStampedField), so that two copies changing it at once keep the
  // same one. Bytes that were always zero.
  uint64_t fieldStamps[6];
  // 55496: a stable identity of each map marker (by index, beside
  // `markers`), so that copies adding markers at once order them alike: a
  // marker made here takes the later of now and the greatest id + 1 (it
  // appends), one from a peer goes where its id orders. 0: a marker made
  // before the ids, or by a peer that sends none. Bytes that were always
  // zero; they move with their markers.
  uint64_t markerIds[kMapMarkers];
  uint8_t unused55896[2904];
  uint32_t linkCount;           // 58800: at most 70
  CaseLinkArrays links;         // 58804
  uint8_t unused63284[2248];
  // 65532: the body link word of the system's own memory layout. Always 0
  // here: a loaded case's body lives beside its record in g_caseGrid.
  uint32_t bodyLinkWord;

  // Records live in zero-page blocks (record_memory.h): `new CaseRecord`
  // gives an all-zero record whose untouched pages are never resident.
  static void* operator new(size_t) { return AllocateRecordBlock(); }
  static void* operator new(size_t, ResidentBlock) { return AllocateResidentRecordBlock(); }
  static void operator delete(void* p) noexcept { FreeRecordBlock(p); }
  static void operator delete(void* p, ResidentBlock) noexcept { FreeRecordBlock(p); }
};

#pragma pack(pop)

static_assert(offsetof(CaseRecord, recordSize) == 0);
static_assert(offsetof(CaseRecord, formatByte) == 4);
static_assert(offsetof(CaseRecord, status) == 5);
static_assert(offsetof(CaseRecord, page) == 6);
static_assert(offsetof(CaseRecord, statusChangeDate) == 8);
static_assert(offsetof(CaseRecord, colourScheme) == 12);
static_assert(offsetof(CaseRecord, form) == 14);
static_assert(offsetof(CaseRecord, x) == 16);
static_assert(offsetof(CaseRecord, y) == 24);
static_assert(offsetof(CaseRecord, caretOffset) == 32);
static_assert(offsetof(CaseRecord, thumbDragStart) == 84);
static_assert(offsetof(CaseRecord, pinned) == 89);
static_assert(offsetof(CaseRecord, pictureSlot) == 112);
static_assert(offsetof(CaseRecord, pictureZoom) == 122);
static_assert(offsetof(CaseRecord, pictureWidth) == 130);
static_assert(offsetof(CaseRecord, pictureHeight) == 134);
static_assert(offsetof(CaseRecord, lockedBottom) == 138);
static_assert(offsetof(CaseRecord, textSizeCode) == 140);
static_assert(offsetof(CaseRecord, overlayValues) == 150);
static_assert(offsetof(CaseRecord, valueOrder) == 632);
static_assert(offsetof(CaseRecord, valueOrder) % alignof(uint64_t) == 0);
static_assert(offsetof(CaseRecord, valueNameStamps) == 1112);
static_assert(offsetof(CaseRecord, unused1352) == 1352);
static_assert(offsetof(CaseRecord, autoStatusTarget) == 2002);
static_assert(offsetof(CaseRecord, autoStatusDate) == 2006);
static_assert(offsetof(CaseRecord, valueCount) == 2010);
static_assert(offsetof(CaseRecord, valueNames) == 2012);
static_assert(offsetof(CaseRecord, values) == 2492);
static_assert(offsetof(CaseRecord, nodeType) == 2612);
static_assert(offsetof(CaseRecord, importance) == 2614);
static_assert(offsetof(CaseRecord, difficulty) == 2616);
static_assert(offsetof(CaseRecord, cognition) == 2618);
static_assert(offsetof(CaseRecord, attributeExtra) == 2620);
static_assert(offsetof(CaseRecord, nodeHeaderA) == 2628);
static_assert(offsetof(CaseRecord, nodeHeaderB) == 2632);
static_assert(offsetof(CaseRecord, markerCount) == 2640);
static_assert(offsetof(CaseRecord, ownKey) == 2644);
static_assert(offsetof(CaseRecord, modifiedStamp) == 2660);
static_assert(offsetof(CaseRecord, title) == 2676);
static_assert(offsetof(CaseRecord, markers) == 2836);
static_assert(offsetof(CaseRecord, contents) == 3836);
static_assert(offsetof(CaseRecord, contentStamp) == 55440);
static_assert(offsetof(CaseRecord, contentStamp) % alignof(uint64_t) == 0);
static_assert(offsetof(CaseRecord, fieldStamps) == 55448);
static_assert(sizeof(CaseRecord::fieldStamps) / sizeof(uint64_t) == kStampedFieldCount);
static_assert(offsetof(CaseRecord, markerIds) == 55496);
static_assert(sizeof(CaseRecord::markerIds) / sizeof(uint64_t) == kMapMarkers);
static_assert(offsetof(CaseRecord, unused55896) + sizeof(CaseRecord::unused55896) == 58800);
static_assert(offsetof(CaseRecord, linkCount) == 58800);
static_assert(offsetof(CaseRecord, links) + offsetof(CaseLinkArrays, keys) == 58804);
static_assert(offsetof(CaseRecord, links) + offsetof(CaseLinkArrays, targets) == 59924);
static_assert(offsetof(CaseRecord, links) + offsetof(CaseLinkArrays, anchors) == 61044);
static_assert(offsetof(CaseRecord, links) + offsetof(CaseLinkArrays, attributes) == 62164);
static_assert(offsetof(CaseRecord, bodyLinkWord) == 65532);
static_assert(sizeof(CaseRecord) == kCaseRecordSize);
static_assert(sizeof(CaseRecord) == kRecordBlockBytes);

// GBK text, NUL-terminated, lines separated by line feeds.
struct CaseBody {
  char text[kCaseBodySize];

  // Bodies live in zero-page blocks too: a short text holds one page.
  static void* operator new(size_t) { return AllocateRecordBlock(); }
  static void* operator new(size_t, ResidentBlock) { return AllocateResidentRecordBlock(); }
  static void operator delete(void* p) noexcept { FreeRecordBlock(p); }
  static void operator delete(void* p, ResidentBlock) noexcept { FreeRecordBlock(p); }
};
static_assert(sizeof(CaseBody) == kCaseBodySize);
static_assert(sizeof(CaseBody) == kRecordBlockBytes);

// ---- Code sets ----------------------------------------------------------

enum CaseStatus : uint8_t { STATUS_NONE = 0, STATUS_GOOD = 1, STATUS_SERIOUS = 2, STATUS_WARNING = 3 };
enum NodeType : int16_t {
  NODE_NONE = 0,
  NODE_OBJECT = 101,
  NODE_PERSON = 103,
  NODE_EVENT = 106,
  NODE_TASK = 110,
};
enum Importance : int16_t {
  kImportanceNormal = 0,
  kImportanceNotice = 1,
  kImportanceWatch = 2,
  kImportanceImportant = 3,
  kImportanceCritical = 4,
};
enum Difficulty : int16_t { kDifficultyEasy = 0, kDifficultyHard = 1, kDifficultyImpossible = 2 };
enum Cognition : int16_t { kCognitionUnknown = 0, kCognitionKnown = 1, kCognitionDoubted = 2 };
enum CaseForm : uint16_t { FORM_NOTE = 0, FORM_TITLE = 1, FORM_PHOTO = 2, FORM_MAP = 3 };
enum CasePage : uint8_t { kPageProperties = 0, kPageLinks = 1, kPageValues = 2, kPageBody = 3 };

// Captions of the codes (GBK). A code outside its set gives "" so that a
// value read from a file or a peer never indexes past a table.
const char* CaseStatusCaption(int status);
const char* NodeTypeCaption(int nodeType);
const char* ImportanceCaption(int importance);
const char* DifficultyCaption(int difficulty);
const char* CognitionCaption(int cognition);
const char* ClosenessCaption(int closeness);

// ---- Results ------------------------------------------------------------

// Results of the case operations (here and in case_store.h). Nothing stores
// or sends these numbers; callers compare names.
enum CaseResult : int32_t {
  kCaseOk = 0,
  kCaseBadRef = -1,           // kind not 0, no case (or board) at the location, argument missing
  kCaseFileExists = -2,       // a file of the case's name exists already: never replaced
  kCaseRecordNotWritten = -3, // the ".case" file could not be created or written
  kCaseBoardFull = -4,        // the board's key list holds 110 cases
  kCaseBodyNotWritten = -5,   // the "_BODY" file could not be written (or no body is loaded)
  kCaseTimelineFull = -6,     // the timeline month of the key holds 15,000 entries
  kCaseNotListed = -7,        // the timeline or the board's ".frame" file could not be written
};

// ---- Record operations --------------------------------------------------

// The fields of a new record: size, format byte 1, -1 at 2628 and 2632, own
// key and modified stamp := key, title (cut to its field). kCaseOk, or
// kCaseBadRef when an argument is missing.
CaseResult InitCaseRecord(CaseRecord* record, const char* title, const ObjectKey* key);
// The same into a record that holds only zeros (a block just allocated):
// it writes only those fields, so the record's other pages stay untouched.
CaseResult FillZeroedCaseRecord(CaseRecord* record, const char* title, const ObjectKey* key);

// Makes a record read from a file or received from a peer safe to use:
// counts cut to their capacities, text fields NUL-terminated within their
// fields, the body link word cleared. Values and codes are left as they are.
void SanitiseCaseRecord(CaseRecord* record);

// NUL-terminates a body read from a file or received from a peer.
void SanitiseCaseBody(CaseBody* body);

// Automatic status: when the automatic date has passed, no manual change was
// made today, and the target differs from the status, the status becomes
// the target (0..3) and the record is written to its ".case" file without a
// restamp. Used by the workspace loader. kCaseOk (also when nothing was
// due), or kCaseRecordNotWritten when the changed record could not be
// written.
CaseResult ApplyAutoStatus(CaseRecord* record);
// The same with today's date given as YYYYMMDD.
CaseResult ApplyAutoStatusOn(CaseRecord* record, int32_t today);

// Today's local date as YYYYMMDD.
int32_t TodayAsNumber();
