// What this copy waits to merge, kept past the program's end: the cases
// waiting for room (overflow_waits.h), the cards held for them as they came,
// the changes peers made to those cards meanwhile (held_changes.h), and the
// versions kept to merge into them (left_versions.h). No other copy
// will ever merge those into this copy's cards, so a restart that forgot
// them would leave the copies apart for good.
//
// One file in the workspace folder, replaced whole through the store's
// writer whenever what waits has changed (each autosave pass, a landing of
// a waiting case's version and the program's end look) and removed once
// nothing waits; read as the workspace opens, so the first pass that finds
// room merges what waited. Its bytes (up to kMostWaitingMergesBytes) are
// built and compared with those last written on the writer's thread, when
// the write's turn comes: a thread that asks for the file only queues it,
// and no frame waits for it.
//
// Safe to lose: no file means nothing waits (this copy's own text stands
// whole on its cards; the other copy's version stays on that copy). A file
// that is not one of these or is damaged (its magic and version, every
// length against the file's size, every count against its cap) is never
// trusted: it is moved into the repair set, noted there and told, and the
// open goes on with nothing waiting. A write the disk refuses leaves the
// memory holding all of it; the next pass writes it again, and until one
// lands a restart finds the file as it was last written.
//
// A version whose merge is under way stays in the file until a write made
// after its landing. The landing queues a file marking it landed before
// the merged content's save, and the writer lands files in the order they
// were queued: a restart finds the content without it and the version
// waiting, or the content saved since the mark, which holds it, and the
// version is let go of. A file made later than it was queued holds what
// waits then: the mark stays until that save is heard landed, so it is in
// every file made before the save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

// Its name in the workspace folder.
inline constexpr std::string_view kWaitingMergesFile = "merges.wait";

// The file's size at most. Past it, the cases that do not fit (their cards
// and versions with them) are left out in the order they began to wait:
// they wait while the program runs, and the user is told that they will
// not after a restart.
inline constexpr size_t kMostWaitingMergesBytes = size_t{64} << 20;

#pragma pack(push, 1)
struct WaitingMergesHeader {
  char magic[4];     // "TQMW"
  uint16_t version;  // kWaitingMergesVersion
  uint16_t zero;
  uint32_t cases;    // WaitingMergesCase records follow; from version 3 on,
                     // then the changes kept for held cards (held_changes_bytes.h)
  uint32_t zero2;
};
// Each case, then its held cards, the versions of its content noted here
// (the bases its merges are found from), the stamps its content holds
// besides, then the versions kept to merge into it.
struct WaitingMergesCase {
  ObjectKey key;
  NodeRef ref;
  uint8_t why;        // OverflowRefusal
  uint8_t heldCards;  // at most kMostFurtherCards
  uint16_t zero;
  uint32_t cards;     // the new cards its merge needed
  uint32_t versions;  // WaitingMergesVersion records
  uint32_t noted;     // WaitingMergesNoted records, at most kContentVersionsPerCase
  uint32_t merged;    // stamps, at most kContentAncestorsKept
  uint32_t zero2;
  uint64_t mergedAt;
};
// Followed by the card's record and body as it came (kCaseRecordSize +
// kCaseBodySize bytes).
struct WaitingMergesCard {
  ObjectKey key;
  uint32_t index;  // 1..kMostFurtherCards
  uint32_t bytes;
};
// Followed by the body's bytes, then `ancestors` stamps.
struct WaitingMergesNoted {
  uint64_t stamp;
  uint8_t had;
  uint8_t own;
  uint16_t zero;
  uint32_t bodyBytes;  // below kCaseBodySize
  uint32_t ancestors;  // at most kContentAncestorsKept
  uint32_t zero2;
};
// Followed by the body's bytes, then `slots` WaitingMergesSlot, then (from
// version 2 on) a uint64_t: the content's stamp where its merge landed
// here, 0 while it has not (LeftVersion::landedOn).
struct WaitingMergesVersion {
  NodeRef ref;
  ObjectKey key;  // the case's
  uint64_t stamp;
  uint32_t from;
  uint32_t ancestryCount;  // at most kContentAncestry
  uint64_t ancestry[16];
  uint32_t bodyBytes;  // below kCaseBodySize
  uint32_t slots;      // at most kContentSlots
};
struct WaitingMergesSlot {
  int32_t index;
  CaseContentSlot slot;
};
#pragma pack(pop)
static_assert(sizeof(WaitingMergesHeader) == 16);
static_assert(sizeof(WaitingMergesCase) == 64);
static_assert(offsetof(WaitingMergesCase, why) == 32);
static_assert(offsetof(WaitingMergesCase, mergedAt) == 56);
static_assert(sizeof(WaitingMergesNoted) == 24);
static_assert(sizeof(WaitingMergesCard) == 24);
static_assert(sizeof(WaitingMergesVersion) == 184);
static_assert(offsetof(WaitingMergesVersion, ancestry) == 48);
static_assert(sizeof(WaitingMergesSlot) == 520);
inline constexpr uint16_t kWaitingMergesVersion = 3;

// The open workspace's file path.
std::string WaitingMergesPath();

// The workspace has opened (a start-up hook of the load): its session
// begins empty (workspace_session.h), so nothing of a workspace opened
// before is left; what the file holds waits again, and the user is told
// what.
void RestoreWaitingMerges();

// Writes what waits when it changed since last written (or the last write
// failed); removes the file once nothing waits. Nothing before a workspace
// opened. Lets go first of the versions whose landing's save was heard
// landed (it takes g_caseStoreLock). Any thread.
void SaveWaitingMerges();

// The same, without letting go of anything first: queues the file's write,
// which is built when the writer takes it. Any thread, also one holding
// g_caseStoreLock; none holding g_fileLock or a lock below it.
void QueueWaitingMergesFile();

// The files built since the program started (test seam): a test tells
// whether a thread built one.
uint64_t WaitingMergesFilesBuilt();

// The workspace closes (the program's end): a merge of a version kept that
// has not landed is let go of and the version kept again, what waits is
// saved (this waits for the writer), then the workspace's session ends
// (workspace_session.h): nothing waits, no version is kept or noted, no
// case is kept unsaved and no merge is under way, so a workspace opened
// next in this program sees none of it. Main thread.
void CloseWaitingMerges();

// No workspace's file is written until the next opens, nor one queued
// before: for whoever lets go of everything at once without an end (a
// test fixture between tests).
void ForgetWaitingMergesFile();
