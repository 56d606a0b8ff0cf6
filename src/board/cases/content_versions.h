// The versions of each case's content this copy has had or seen lately, so
// that a peer's version arriving for a case changed here meanwhile can be
// merged with it against the last version both copies had (body_merge.h).
// A version is known by its content stamp and the stamp of the version it
// was made from; "had" versions are in the content here (made here, taken
// or merged), others were seen but not taken (they ordered first). Memory
// only, a few versions per case; thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "storage/case_record.h"

// Notes a version of the case with this own key. A version noted again
// keeps its body and parent and becomes had when `had` is set. `own`: made
// here (saved from typing here, or a merge made here).
void NoteContentVersion(const ObjectKey& key, uint64_t stamp, uint64_t parent, std::string_view body, bool had,
                        bool own = false);

// True when the version was made here: it may hold what no peer has yet.
// A version taken from a peer, or loaded, holds nothing of this copy's own.
bool ContentVersionOwn(const ObjectKey& key, uint64_t stamp);

// True when the version is noted (had or seen).
bool ContentVersionNoted(const ObjectKey& key, uint64_t stamp);

// Replaces the body noted for the version here (a peer that does not order
// its versions changed it without a stamp of its own).
void ReplaceContentVersionBody(const ObjectKey& key, uint64_t stamp, std::string_view body);

// The last version both copies had, for a peer's version made from
// `parent`: that version when this copy had it, else the first of its
// ancestors this copy had. None when the chain leaves what is noted.
std::optional<std::string> ContentBaseFor(const ObjectKey& key, uint64_t parent);

// The body file of the case as stored: the version its record's stamp
// names until the next save. When the memory copy was laid out (it ends in
// the three line feeds a layout keeps), with the line feeds the layout adds
// too, as every version saved from a laid-out card holds them. None when it
// cannot be read.
std::optional<std::string> StoredCaseBody(const CaseRecord& record, const CaseBody* memory);

// The body's text: its bytes before the first NUL.
std::string_view CaseBodyText(const CaseBody& body);

void ForgetContentVersions();

// All that is noted, taken out (nothing is left noted) or put back in its
// place: for tests that play several copies in one program.
struct NotedContentVersions;
std::shared_ptr<NotedContentVersions> TakeContentVersions();
void PutContentVersions(std::shared_ptr<NotedContentVersions> noted);
