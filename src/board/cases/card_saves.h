// Saving the cards of the shown board so that a failed save loses nothing:
// a card keeps its dirty flag until a save succeeds, a card whose save fails
// as its board is left is kept in a list (its record and body stay in the
// grid) and saved again later, and the user hears of the failure once per
// streak of failures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/cards/case_view.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"

// Stores the card's screen position into its record and saves it at `ref`
// (mode 0 the record, mode 2 record and body). A success clears the dirty
// flag and, when it was set, queues the case's content for the peers: every
// path that saves a changed card (autosave, raise, board unload, quit) comes
// here, so each saved change is sent once, as a new version with a content
// stamp that orders it after every version this copy has had
// (content_order.h). A failure leaves the flag set, so
// a later save tries again (and sends). Either way the result is reported
// (ReportCaseSave). The caller holds g_caseStoreLock.
CaseResult SaveCardWithLockHeld(CCaseView& view, int mode, const NodeRef& ref);
// The same with record and body, when the card is dirty (read under the
// lock, so that two threads never both save and send it); kCaseOk when not.
CaseResult SaveDirtyCardWithLockHeld(CCaseView& view, const NodeRef& ref);

// Saves the content of a case without a card, changed here (a peer's
// version merged with what this copy had): a new version, sent once saved;
// a failure keeps the case for a later save that sends it.
CaseResult SaveChangedContentWithLockHeld(const NodeRef& ref);

// Saves the record of a case after a change to it alone (status, form,
// zoom, markers, values, title ...), reporting the result. A failure joins
// the failed saves: the case's shown card is marked dirty, so that the
// autosave saves it again, or, without a card, the case is kept.
CaseResult SaveChangedRecordWithLockHeld(const NodeRef& ref);
CaseResult SaveChangedRecordLocked(const NodeRef& ref);

// The store writer's writeLost: a write no save waits to hear of (links,
// boards, the timeline, markers) that the disk refused is told to the user
// as a refused save is. Any thread.
void TellLostStoreWrite(const char* osTarget);

// A save is made on the disk by the store's writer (store_writer.h): the
// saving thread hands the files over, and what the writer then says of them
// is taken here, under g_caseStoreLock, from a main-thread task, the next
// autosave pass or an end. A write the disk refused keeps the case as a
// refused save does: its card is dirty again, or the case is kept, and the
// user is told. The number of cases whose save the disk refused.
int SettleCardSaveOutcomes();
// Waits for every save handed to the writer so far, then settles them: an
// end, or a reread of files that must not miss a refused save.
int SettleCardSaves();

// Reports the result of saving a case the user changed. A streak of
// failures lasts until every case that failed has been saved; its first
// failure is told to the user (a notice posted to the main thread, so safe
// from any thread).
void ReportCaseSave(CaseResult result, const CaseRecord* record);

// The text of that notice: "保存失败：" with the case title and the reason.
std::string CaseSaveFailureText(CaseResult result, const CaseRecord* record);

// ---- Cases whose card was freed unsaved ----------------------------------
// All under g_caseStoreLock (the ...Locked forms take it themselves).

// Keeps the case at `ref` (identified by its own key) for a later save;
// `content`: its card was dirty, so that save sends the case to the peers.
void KeepUnsavedCaseWithLockHeld(const NodeRef& ref, bool content);
// True when what memory holds of the case at `ref` is on the disk as far as
// this copy's saves tell: none of its saves is still with the writer or
// unheard, none failed since the last that landed, it is not kept for a
// later save and its shown card holds no change.
bool CaseSavedWithLockHeld(const NodeRef& ref);
// True when the case with this own key is kept for its dirty card: it holds
// changes made here that neither its files nor the peers have yet.
bool CaseKeptUnsentWithLockHeld(const ObjectKey& key);
// Saves the kept cases again (record and body); those saved, or no longer
// in the grid, leave the list, and those kept for a dirty card are stamped
// as a new version and queued for the peers. The number still kept.
int SaveKeptCasesLocked();
int KeptCaseCount();
// Rereads the cases of a board from disk (ReloadBoardCases) without losing
// the kept ones among them: their memory copy is newer than the files.
void ReloadBoardCasesKeepingUnsavedLocked(const NodeRef& board);
// When the case at `ref` was kept, it leaves the list, as the card made for
// it now carries the dirty flag: the flag's bits (kBodyDirtyContent when its
// card held changed content, else kBodyDirtyRecord). 0 when not kept.
int32_t TakeKeptCaseWithLockHeld(const NodeRef& ref);
// Forgets every kept case, any streak of failures and the versions noted
// for merges (a fresh workspace).
void ForgetKeptCases();

// The kept cases, the outcomes the writer has still to tell and the cases
// whose last save failed, taken out (none is left) or put back (none when
// null): what one copy holds of them, part of the workspace's session
// (workspace_session.h), which holds one made empty.
struct UnsavedCases;
std::shared_ptr<UnsavedCases> NewUnsavedCases();
std::shared_ptr<UnsavedCases> TakeUnsavedCases();
void PutUnsavedCases(std::shared_ptr<UnsavedCases> cases);
