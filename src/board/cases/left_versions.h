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
// At most kLeftPerCase versions a case (the oldest let go first) and
// kLeftCases cases (the one kept longest let go first): at most 16 MiB of
// bodies in all, and 13 MiB of the content slots each version's record used
// (the items its text names), and nothing once every peer's merges have
// come. Memory only; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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
void MergeVersionsLeftBy(uint32_t from);

// The versions kept of the case with this key that the content here
// lacks are merged into it, saved and sent, whichever copy was to merge
// them: the case waited for room to keep a merge past a card's size
// (content_overflow.h). True when none was refused again, or the case is
// no longer on the board of `ref`. Main thread.
bool MergeVersionsKeptFor(const ObjectKey& key, const NodeRef& ref);

// The versions kept, of every case.
size_t LeftVersionCount();

// Forgets every version kept, and the cases waiting for room to merge them.
void ForgetLeftVersions();

// All that is kept, taken out (nothing is left kept) or put back: for tests
// that play several copies in one program.
struct KeptLeftVersions;
std::shared_ptr<KeptLeftVersions> TakeLeftVersions();
void PutLeftVersions(std::shared_ptr<KeptLeftVersions> kept);
