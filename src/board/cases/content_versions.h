// The versions of each case's content this copy has had or seen lately, so
// that a peer's version arriving for a case changed here meanwhile can be
// merged with it against the last version both copies had (body_merge.h).
//
// A version is known by its content stamp. It is made from the version its
// copy held (its parent), and a merge holds the version its copy had made
// besides, so versions form a graph; every version carries the stamps of
// its latest ancestors (its ancestry, which travels with it), and the base
// of a merge is the latest version both sides hold. Stamps grow along every
// edge of the graph (a version is stamped after what it was made from), so
// the latest common ancestor is the one with the greatest stamp.
//
// "Had" versions were in the content here (made here, taken or merged),
// others were seen but not taken (they ordered first). Memory only, the
// versions of a case bounded in number and bytes; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/case_record.h"

// The stamps of a version's latest ancestors, the greatest first; the
// oldest are let go when more are known. A stamp of 0 is the content no
// save has stamped yet.
inline constexpr size_t kContentAncestry = 16;
struct ContentAncestry {
  uint32_t count = 0;
  uint64_t stamps[kContentAncestry] = {};
};

// Notes a version of the case with this own key. `own`: made here (saved
// from typing here, or a merge made here) from `parent`; its ancestry is
// the parent's with the parent, and what was merged into the content at
// the parent here (NoteContentMerged). Else a version loaded, whose parent
// is not known (0). A version noted again keeps its body and ancestry and
// becomes had when `had` is set.
void NoteContentVersion(const ObjectKey& key, uint64_t stamp, uint64_t parent, std::string_view body, bool had,
                        bool own = false);

// Notes a peer's version with the ancestry it carries.
void NoteReceivedContentVersion(const ObjectKey& key, uint64_t stamp, const ContentAncestry& ancestry,
                                std::string_view body, bool had);

// The content here, at stamp `at` (a peer's version just taken), holds the
// version `mergedIn` too, with all it held: the next version made from `at`
// here counts both lines as its ancestors.
void NoteContentMerged(const ObjectKey& key, uint64_t at, uint64_t mergedIn);

// The ancestry a version made here from `parent` carries.
ContentAncestry ContentAncestryFrom(const ObjectKey& key, uint64_t parent);

// True when a peer's version, stamped `stamp` with `ancestry`, holds all
// the content here at stamp `current` (taking it loses nothing).
bool ContentHeldBy(const ObjectKey& key, uint64_t current, uint64_t stamp, const ContentAncestry& ancestry);

// True when the content here at `current` holds a version made here that
// the peer's version lacks: taken as it is, it would drop what was typed
// here.
bool ContentHoldsOwnBeyond(const ObjectKey& key, uint64_t current, uint64_t stamp,
                           const ContentAncestry& ancestry);

// The same, of versions made here whose text is not `text`: text that only
// a version made here held and that was erased since.
bool ContentHoldsOwnBeyondOtherThan(const ObjectKey& key, uint64_t current, uint64_t stamp,
                                    const ContentAncestry& ancestry, std::string_view text);

// True when the version is noted (had or seen).
bool ContentVersionNoted(const ObjectKey& key, uint64_t stamp);

// Replaces the body noted for the version here (a peer that does not order
// its versions changed it without a stamp of its own).
void ReplaceContentVersionBody(const ObjectKey& key, uint64_t stamp, std::string_view body);

// The body noted for the version, if any.
std::optional<std::string> ContentVersionBody(const ObjectKey& key, uint64_t stamp);

// The base for merging a peer's version (`stamp`, `ancestry`) into the
// content here at `current`: the body of the latest version both hold,
// found through the ancestry of every version noted here. Where several
// versions that both hold are the latest of their lines (each side merged
// the other's line), the base is all of them merged, each pair over its own
// base found alike (at most 16 merges), placed as the text here (`here`)
// and the peer's (`theirs`) hold them. None when no version both hold is
// noted here. The versions are copied under their lock and the base is
// found from the copy (CopyContentVersions, ContentBaseFrom).
std::optional<std::string> ContentBaseFor(const ObjectKey& key, uint64_t current, uint64_t stamp,
                                          const ContentAncestry& ancestry, std::string_view here,
                                          std::string_view theirs);

// The versions noted for one case, copied: what its base is found from. A
// criss-cross base merges up to 16 whole bodies (seconds), and the saves of
// every card ask for the versions meanwhile, under the store's lock; so the
// search runs on a copy and holds no lock. The base found from a copy is
// the one of the versions as they stood when it was taken: versions noted
// or let go of since change nothing of it (a save here since makes its
// merge decided afresh, received_content.h). The bodies are shared with
// those noted, never changed once noted: the copy, taken on the main
// thread as a merge begins, copies pointers and stamps, not bodies.
struct ContentBaseVersions;
std::shared_ptr<const ContentBaseVersions> CopyContentVersions(const ObjectKey& key);

// ContentBaseFor over a copy; any thread, no lock taken.
std::optional<std::string> ContentBaseFrom(const ContentBaseVersions& versions, uint64_t current, uint64_t stamp,
                                           const ContentAncestry& ancestry, std::string_view here,
                                           std::string_view theirs);

// Test seam: while held, a base search waits before each merge of two
// versions, holding no lock; BaseMergesHeld counts the searches waiting.
void HoldBaseMerges(bool hold);
int BaseMergesHeld();

// The body file of the case as stored: the version its record's stamp
// names until the next save. When the memory copy was laid out (it ends in
// the three line feeds a layout keeps), with the line feeds the layout adds
// too, as every version saved from a laid-out card holds them. None when it
// cannot be read.
std::optional<std::string> StoredCaseBody(const CaseRecord& record, const CaseBody* memory);

// The body's text: its bytes before the first NUL.
std::string_view CaseBodyText(const CaseBody& body);

void ForgetContentVersions();

// The versions noted of one case at most, and the ancestors kept with each
// (more than travel, so that a copy that made many versions of its own
// still knows the last one it shared).
inline constexpr size_t kContentVersionsPerCase = 256;
inline constexpr size_t kContentAncestorsKept = 4 * kContentAncestry;

// One case's noted versions as plain records, for a merge that waits past
// the program's end (waiting_merges_file.h): its base is found from them
// again after a restart. `merged`: what the content here at `mergedAt`
// holds besides (NoteContentMerged).
struct NotedVersion {
  uint64_t stamp = 0;
  bool had = false;
  bool own = false;
  std::string body;
  std::vector<uint64_t> ancestors;  // the greatest first, at most kContentAncestorsKept
};
struct NotedCaseVersions {
  std::vector<NotedVersion> versions;  // at most kContentVersionsPerCase
  uint64_t mergedAt = 0;
  std::vector<uint64_t> merged;  // at most kContentAncestorsKept
};
// Nothing when none is noted of the case. The bodies are copied after the
// versions' lock is let go of.
NotedCaseVersions CopyNotedVersionsOf(const ObjectKey& key);
// Replaces what is noted of the case.
void PutNotedVersionsOf(const ObjectKey& key, NotedCaseVersions noted);

// All that is noted, taken out (nothing is left noted) or put back in its
// place: for tests that play several copies in one program. Part of the
// workspace's session (workspace_session.h), which holds one made empty.
struct NotedContentVersions;
std::shared_ptr<NotedContentVersions> NewNotedContentVersions();
std::shared_ptr<NotedContentVersions> TakeContentVersions();
void PutContentVersions(std::shared_ptr<NotedContentVersions> noted);
