// The data behind the right bar: cases linked into problem elements and
// watched by sentries, kept right when cases are deleted, and the status
// counts of problems and elements. Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/panels/board_manager_status_bar.h"
#include "storage/capacities.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"

// Results of the toggles and list edits. Nothing stores these numbers.
enum RightBarResult : int32_t {
  kRightBarAdded = 1,        // the case was appended
  kRightBarRemoved = 0,      // the case was taken out
  kRightBarBadTarget = -1,   // no such problem, element or sentry
  kRightBarFull = -2,        // 100 links or 10 watched cases: no more additions
  kRightBarNotWritten = -3,  // the file could not be rewritten; memory was put back
  kRightBarBadIndex = -4,    // the entry index names no entry
};

// Per problem index: its linked cases by status and their total. The
// floating problem labels take their colours from them.
extern int32_t g_problemStatusCounts[kProblemSlots][4];
extern int32_t g_problemCaseTotals[kProblemSlots];

// Whether a stored link key names the case of `key`: the same time key
// and, when the stored serial is not 0, the same serial (two cases made in
// one second differ only there; old stores kept no serial).
bool LinkKeyMatches(const ObjectKey& stored, const ObjectKey& key);

// ---- element links ----
ProblemElement* ProblemElementAt(int problem, int element);
// Index of the first link naming the case, or -1 (also for no block).
int FindElementLink(const ProblemElement* block, const ObjectKey& key);
// Appends / removes one link and rewrites the element block in place; a
// block that cannot be written is put back as it was.
RightBarResult AppendElementLink(int problem, int element, const ObjectKey& key, const NodeRef& ref);
RightBarResult RemoveElementLink(int problem, int element, int index);
// Removes the case when the element holds it, else appends it (a full
// element refuses only the append). Recounts the problem, rebuilds the
// element bars when it is the selected one, its label, the timeline curves
// and an open problem assessment.
RightBarResult ToggleElementLink(const ObjectKey& key, const NodeRef& ref, int problem, int element);
// 1 when a drop of the case would remove it from the element, 2 when it
// would add it, -1 when no case is meant (null key) or no element.
int ElementLinkDropMode(const ObjectKey* key, int problem, int element);
// Points link `index` at the slot of its board that now holds its case:
// 0 when found (the slot corrected in memory), -1 when not.
int RelocateElementLink(ProblemElement* block, int index);
// Every problem drops its links to the deleted case; links behind its slot
// on that board move down by one in every problem.
void RemoveCaseFromAllElements(const ObjectKey& key, const NodeRef& formerRef);
// Links to (frame, board) with a slot above `deletedSlot` move down by one;
// each changed element is saved. True when anything changed.
bool RenumberElementLinks(int problem, int32_t frame, int32_t board, int32_t deletedSlot);

// ---- status counts ----
// Counts the cases of one element (relocating links that point to an empty
// slot or to another case); a relocated element is saved.
StatusCounts CountElementStatuses(int problem, int element);
// Fills g_problemStatusCounts / g_problemCaseTotals for the problem and
// paints its bar into the right bar when there is one.
void CountProblemStatuses(int problem);
// Rebuilds the element bars when an element of the right bar's selected
// problem links the case.
void RefreshSelectedProblemForCase(const ObjectKey& key);
// Recounts every problem one of whose elements links the case.
void RefreshProblemsForCase(const ObjectKey& key);

// ---- sentry watch lists ----
int FindSentryWatch(int sentry, const ObjectKey& key);
RightBarResult AppendSentryWatch(int sentry, const ObjectKey& key, const NodeRef& ref);
RightBarResult RemoveSentryWatch(int sentry, int index);
// The drop of a case on sentry `sentry`; activeAtDrop is the right bar's
// active sentry when the drop began. Re-applies the highlights when that is
// still the active sentry.
RightBarResult ToggleSentryWatch(const ObjectKey& key, const NodeRef& ref, int activeAtDrop, int sentry);
int SentryWatchDropMode(const ObjectKey* key, int sentry);
// Every sentry drops its entry of the deleted case; entries behind its slot
// on that board move down by one in every sentry.
void RemoveCaseFromAllSentries(const ObjectKey& key, const NodeRef& formerRef);
bool RenumberSentryWatches(int sentry, int32_t frame, int32_t board, int32_t deletedSlot);
// The days of the sentry's window, each cut to 0..36500 (a file or a peer
// may hold anything there).
void SentryWindowDays(const SentryRecord& sentry, int32_t* before, int32_t* after);
// Paints a sentry's window bar (175 x 7) and gives the x of its marker.
int PaintSentryBar(IMAGE& bar, const SentryRecord& sentry, int skin);
