// One order of a case's versions, and of the changes of each field that a
// change sets as a whole, for every copy of a collaborating workspace. Two
// copies that save the same card (or set the same field) at the same moment
// each receive the other's version after their own; were each to take what
// it receives, they would end swapped. Instead every copy keeps the one
// that orders last: the later stamp (case_record.h), and between equal
// stamps the greater bytes, so that all copies choose alike whatever the
// order their versions arrive in.
#pragma once

#include <cstdint>

#include "board/cases/content_versions.h"
#include "storage/case_record.h"

// Stamps the record's content as a new version about to be saved and sent,
// once per version sent, before its save (the files hold the stamp too):
// now when the clock is ahead of the stored stamp, else just after it, so
// that a copy whose clock is behind still orders an edit after every
// version it has seen; plus up to a minute of random milliseconds, so that
// versions two copies make at once are told apart.
void StampCaseContent(CaseRecord& record);

// The random milliseconds of the stamps made from now on are drawn from
// `seed`: simulated copies of a card then replay the same order of their
// versions, crossing as they do between programs.
void SeedContentStampSpread(uint64_t seed);

// A peer's version seen but not taken, as the content here is newer still
// (unsaved typing, a failed save kept): the next stamp here orders after it.
void NoteSeenContentStamp(CaseRecord& record, uint64_t seen);

// True when the received version (record and body) orders after the one
// here. Between equal stamps the bodies decide, then the parts of the
// records a version carries (see TakeReceivedContent) without the save
// time each copy writes of its own; a
// version equal to the one here does not order after it. `localBody` may
// be missing (read as zeros).
bool ContentOrdersAfter(const CaseRecord& received, const CaseBody& receivedBody, const CaseRecord& local,
                        const CaseBody* localBody);

// Takes what a received version carries into the case here: the record
// but for the fields that changes of their own bring to every copy (status,
// form, picture choice and zoom, named values with their ids and edit
// stamps, automatic status, attributes, markers with their ids, title,
// links) and the body link word. Those stay as they are here, so that such
// a change and a version crossing it end alike on every copy.
void TakeReceivedContent(CaseRecord& local, const CaseRecord& received);

// A field set as a whole (a status, a title, ...) changes here: its stamp
// becomes the later of now and its stored stamp + 1, as a content stamp
// does (a stored stamp beyond the bound of stamp_bound.h counting as none).
// Returns the stamp, which the change carries to the peers.
uint64_t StampCaseField(CaseRecord& record, CaseStampedField field);

// The stamp after `stored` on the same clock: the later of now and
// stored + 1. For the stamps kept beside other parts of the record (a named
// value's id and edits, value_order.h; a map marker's id after the greatest
// of its case's markers; a link's id).
uint64_t NextCaseStamp(uint64_t stored);

// A link's flags change here: the stamp kept in its attribute entry
// (kLinkFlagStampAt) moves on as a field's does (within the bound). Returns the stamp, which
// the change carries to the peers.
uint64_t StampLinkFlags(LinkAttributes& entry);

// Whether a peer's change of a field, stamped `received`, orders after the
// field here, stamped `local`: the later stamp; between equal stamps (two
// copies changing it within one step of the clock) the greater value, of
// which `valueOrder` is the sign (the received value against the one here),
// so that both copies keep the same. A change without a stamp (0) always
// lands, as every change did before the stamps. A received stamp beyond
// the bound of stamp_bound.h never lands (said in the log), and a local one
// beyond it counts as none.
bool FieldChangeOrdersAfter(uint64_t received, int valueOrder, uint64_t local);

// ---- What a CASE_CONTENT of this program says of itself -------------------
// In the event's move field, which that code leaves unlisted; read only
// from an event that carries this program's mark (ChangeEventOrdered).
struct ChangeEvent;
inline constexpr size_t kContentParentAt = 0;      // uint64: the stamp of the version it was made from
inline constexpr size_t kContentRecordOnlyAt = 8;  // uint32: 1 when the body is not part of the change
inline constexpr size_t kContentAncestryCountAt = 12;  // uint32: the stamps below; 0: the parent alone
// In the link field (event offset 240), which only ADD_LINK lists: the
// version's ancestry (content_versions.h), uint64 stamps, the greatest
// first.

// Sets the version's parent and flag, and the ancestry a version made here
// from `parent` has.
void SetContentEventVersion(ChangeEvent& event, uint64_t parent, bool recordOnly);
uint64_t ContentEventParent(const ChangeEvent& event);
bool ContentEventRecordOnly(const ChangeEvent& event);
ContentAncestry ContentEventAncestry(const ChangeEvent& event);

// Takes from a version of this program what its content is: the content
// slots (files, pictures and web links the body names) and the stamp. The
// rest of the record travels as a change of its own (TakeReceivedView).
void TakeReceivedBodyParts(CaseRecord& local, const CaseRecord& received);

// Takes what TakeReceivedContent takes but the stamp and the editor state
// (each user's own caret and scroll): a version from a peer that does not
// order its versions, whose stamp is never read.
void TakeUnstampedContent(CaseRecord& local, const CaseRecord& received);

// Takes from a change of this program's that leaves the body out what it
// carries: what TakeReceivedContent takes but the content slots, the stamp,
// the page shown and the editor state (each user's own page, caret and
// scroll: a page chosen on one copy never turns the page another user is
// typing on); a web link's title fetched there fills the slot here that
// still waits for it.
void TakeReceivedView(CaseRecord& local, const CaseRecord& received);

// The editor state of the record (caret, scroll): each user's own.
inline constexpr size_t kEditorStateAt = 32;
inline constexpr size_t kEditorStateEnd = 88;
