// Versions of a case's content this copy let go of, trusting the copy that
// made each to merge it with the content here and send the merge back: a
// peer's version that ordered before the one here (dropped), or a version
// here that a later one lacking it replaced. Should that copy leave first,
// its text would be gone from every copy; so each is kept until the
// content here holds it, and once a peer has left, each one the content
// here still lacks is merged into it and sent as a version made here
// (received_content.h). Two copies doing so at once make merges of the
// same texts, which settle as any two crossing merges do.
//
// A version that another kept version of its case holds is not kept
// beside it. At most kLeftPerCase versions a case and kLeftCases cases: at
// most 16 MiB of bodies in all, and 13 MiB of the content slots each
// version's record used (the items its text names), and nothing once every
// peer's merges have come. Past them nothing is let go: the oldest version
// of the case, or the versions of the case kept longest, are merged into
// the content here in turn, as if their copy had left, so this copy holds
// their text. The versions of a case waiting for room (overflow_waits.h)
// are kept past the caps until it has room. Thread-safe.
//
// Those of a case waiting for room outlast the program with the case's wait
// (waiting_merges_file.h): their merge into the cards here is this copy's
// to make, once it has room. The others are kept in memory only: each is a
// version of a copy still here, which holds its text itself and merges it
// with what this copy sends; a version past the caps or of a copy that left
// is merged here at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/cases/content_versions.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"

inline constexpr size_t kLeftPerCase = 4;
inline constexpr size_t kLeftCases = 64;

// A content slot a version's record used.
struct KeptSlot {
  int32_t index = 0;
  CaseContentSlot slot{};
};

// The slots `record` uses.
std::vector<KeptSlot> SlotsInUse(const CaseRecord& record);

struct LeftVersion {
  NodeRef ref;  // where the case was; it is looked for on its board when moved
  ObjectKey key;
  uint64_t stamp = 0;
  ContentAncestry ancestry;
  std::string body;
  uint32_t from = 0;  // the copy that is to merge it (its address); 0 unknown
  std::vector<KeptSlot> slots;
  // Its merge has landed on the content here, stamped this then (the later
  // of the two): a save of the case stamped later holds it. 0: not landed.
  uint64_t landedOn = 0;
};

// Keeps a version let go of. `heldAt`: the content's stamp here once the
// change that let it go has landed; kept versions it holds are forgotten.
// A version stamped 0 (never saved) is not kept.
void KeepLeftVersion(LeftVersion version, uint64_t heldAt);

// A peer's version taken here as the content of its case: a version here
// that a later one replaces is kept as that peer's (one a case).
void NoteContentTakenFrom(const ObjectKey& key, uint64_t stamp, uint32_t from);
uint32_t ContentTakenFrom(const ObjectKey& key, uint64_t stamp);

// The copy `from` has left and every change it sent has been applied: each
// version kept for it (or for a copy not known) that the content here lacks
// is merged into it, saved and sent; those it holds are forgotten, and one
// whose merge finds no room (content_overflow.h) stays kept. The versions
// of copies still here are left to them. Main thread.
//
// The versions handed over are merged one at a time, in the order they
// came: each merge runs on a worker (merge_in_flight.h) and lands on a
// later frame, saved before the next begins. Until all have landed, the
// peers' changes wait (LeftMergesUnderWay), so every copy applies them in
// the same order as the merges.
void MergeVersionsLeftBy(uint32_t from);

// The versions kept of the case with this key that the content here
// lacks are merged into it, saved and sent, whichever copy was to merge
// them: the case waited for room to keep a merge past a card's size
// (content_overflow.h). `noneRefused` runs once each has landed and none
// was refused again, or at once when none is kept or the case is no longer
// on the board of `ref`; while versions of the case are merging, nothing
// is done (the next pass asks again). Main thread.
void MergeVersionsKeptFor(const ObjectKey& key, const NodeRef& ref, std::function<void()> noneRefused);

// Lands what has merged, starts the next (the versions past the caps join
// the queue once no received version's merge is under way); true while
// any handed over has not landed yet. Main thread, once a frame before the
// peers' changes.
bool LeftMergesUnderWay();

// Lands every version handed over, waiting for each merge: for tests, and
// for simulations that play several copies in one program.
void FinishLeftMerges();

// Lets go of the versions handed over and of the merge under way (a reset).
void ForgetLeftMerges();

// A copy of the versions kept of the case with this key.
std::vector<LeftVersion> CopyLeftVersionsOf(const ObjectKey& key);

// The same, with those handed over to be merged whose merge has not landed,
// or has landed on content not saved since (landedOn set): what the file
// of waiting merges must still hold, so that a program ended at any moment
// finds each version either in the content saved or waiting.
std::vector<LeftVersion> CopyVersionsToMergeOf(const ObjectKey& key);

// The merge of `version` has landed on the content here, stamped `at`, and
// its save is about to be queued. Where its case waits for room (its
// versions are in the file of waiting merges), the file that marks it
// landed is queued first, so the disk never holds the merged content with
// a file that has it merged again; the writer builds that file when its
// turn comes, so the landing builds none. Main thread, under
// g_caseStoreLock.
void NoteLeftMergeLanding(const LeftVersion& version, uint64_t at);

// Those whose merge landed and whose case has been saved since, that save
// heard of as landed (CaseSavedWithLockHeld), or whose case is gone, are
// let go of: a file written after this needs them no more. Any
// thread not holding the lock of that file (it takes g_caseStoreLock).
void LetGoOfLandingsSaved();

// The cases of those whose merge landed on content not heard saved since,
// each once: a case whose wait ended when its merges landed is still
// written with them until its content's save has landed.
std::vector<std::pair<ObjectKey, NodeRef>> CasesMerging();

// The versions handed over whose merge has not landed are kept again, and
// none is under way: the program ends before they land, and they are saved
// with what waits (waiting_merges_file.h). Main thread.
void KeepLeftMergesNotLanded();

// The versions kept, of every case.
size_t LeftVersionCount();

// Forgets every version kept, and the cases waiting for room to merge them.
void ForgetLeftVersions();

// All that is kept, taken out (nothing is left kept) or put back: for tests
// that play several copies in one program. Part of the workspace's session
// (workspace_session.h), which holds one made empty.
struct KeptLeftVersions;
std::shared_ptr<KeptLeftVersions> NewKeptLeftVersions();
std::shared_ptr<KeptLeftVersions> TakeLeftVersions();
void PutLeftVersions(std::shared_ptr<KeptLeftVersions> kept);
