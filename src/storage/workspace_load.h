// Opening a workspace: the repair pass that drops references to files that
// are gone, and the load that reads every frame, board, case and body into
// memory, seeds a new workspace, gives a one-frame workspace its two
// standard frames and drops stale case links.
//
// Run once per program run on the workspace-load thread, in this order:
// OpenWorkspaceHeader, LoadTimelineIndex, RepairWorkspace, LoadWorkspace.
// The main view does not exist yet, so the tables are filled without locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "storage/case_record.h"
#include "storage/node_ref.h"

class CaseKeyIndex;

// Results of RepairWorkspace and LoadWorkspace. The start page shows a
// failure's number in its message.
enum LoadResult : int32_t {
  kLoadCreated = 1,                // a new workspace was seeded
  kLoadDone = 0,
  kLoadNoFrameRoot = -1,           // "root.frame" cannot be opened (or created)
  kLoadNoFrameHeader = -2,         // a frame header cannot be opened
  kLoadNoBoardFile = -3,           // a board file cannot be opened
  kLoadNoCaseFile = -4,            // a case file cannot be opened
  kLoadNoBodyFile = -5,            // a case body file is there but cannot be read (a missing or
                                   // short one is mended)
  kLoadStoresIncomplete = -6,      // frames loaded, problems or sentries not all
  kLoadWorkspaceUnavailable = -7,  // folder missing, or open elsewhere
  kLoadNotWritten = -8,            // loaded whole, but a change the load made to a file (a mend,
                                   // an automatic status) could not be written: saves would fail
};

// What the start page shows while a workspace loads: a percentage of the
// item being read (restarting for every frame), its maximum and the item's
// name. Written by the workspace-load thread, read by the UI thread every
// frame.
class WorkspaceLoadProgress {
 public:
  static constexpr size_t kTextMax = 63;  // bytes of text, cut on a character boundary

  // 0 %, maximum 100, no text, no result.
  void Reset();

  void SetText(std::string_view gbk);
  std::string Text() const;

  void SetPercentage(float value) { percentage_.store(value, std::memory_order_relaxed); }
  void AddPercentage(float delta);
  float Percentage() const { return percentage_.load(std::memory_order_relaxed); }
  float Maximum() const { return maximum_.load(std::memory_order_relaxed); }

  // The load's result, recorded when it returns. A negative result means the
  // workspace stayed partly loaded and must not be worked on as if whole.
  void Finish(LoadResult result);
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  LoadResult Result() const { return result_.load(std::memory_order_acquire); }

 private:
  std::atomic<float> percentage_{0.0f};
  std::atomic<float> maximum_{100.0f};
  std::atomic<LoadResult> result_{kLoadDone};
  std::atomic<bool> finished_{false};
  mutable std::mutex textLock_;
  char text_[kTextMax + 1] = {};
};

extern WorkspaceLoadProgress g_workspaceLoadProgress;

// 1 once the load has seeded a new workspace; the main view clears it when
// the first note is added.
extern std::atomic<int32_t> g_newWorkspace;

// Mends the lists whose files are lost or hold no whole record (emptied or
// cut short, as by a power cut), before any loader reads them: a lost or cut
// "root.frame", problem, sentry or timeline root is rebuilt from the files
// its folder holds (a lost one whose folder holds none is left for its
// loader to create anew); a frame whose header is lost or cut gets its
// header back from the slots the file still holds whole, the slots the
// cases' links give its boards and the board files no other header lists
// (one new board when none is live), boards deleted with their cases
// staying deleted; once "root.frame" was rebuilt, the boards no header
// lists are gathered into new frames; a problem or sentry whose file is
// lost or cut leaves its list.
// Run by OpenWorkspaceHeader, holding the workspace. Each original is kept
// in the repair set, each mend noted and listed to be told (UntoldRepairs).
void MendCutStoreLists();

// Drops the keys of missing case files, and of cases whose timeline entry
// says they were deleted, from the board records, and marks boards whose
// ".frame" file is missing as deleted. Only a missing file
// counts as gone: a file that exists but cannot be opened is left alone.
// Every file it rewrites is first kept in a new repair set, and each mend
// is noted there (repair_backup.h); a file whose original cannot be kept is
// not rewritten. It makes no folders. 0; kLoadNoFrameRoot when "0\frame\"
// or "root.frame" is missing or cannot be opened (as for a new workspace);
// kLoadNoFrameHeader; kLoadWorkspaceUnavailable.
LoadResult RepairWorkspace();

// Reads the whole workspace into g_frameRoot, g_frameTable, g_caseGrid, the
// problem and sentry tables; binds the cases to the timeline. kLoadCreated,
// kLoadDone, or a negative kLoad* code, where the load stops and the
// workspace stays partly loaded (kLoadNotWritten and kLoadStoresIncomplete:
// loaded to the end, but not whole on disk). The result is also recorded in
// g_workspaceLoadProgress.
//
// A case whose own key names other files than its board's entry takes the
// board's key (it names the file the record was read from, and saves build
// their path from the own key). A listed case whose body file is missing or
// cut short loads with the text that is there (none when missing) and its
// body file is written whole. Keys past the count of a frame header, a
// board or a timeline month are cleared; a timeline month whose file holds
// no whole month is rebuilt from the loaded cases, a whole one given the
// loaded cases it lacks, and the year of such a month flagged; a case no
// board lists leaves the problems' elements; a cut position cloud or
// picture is made whole (workspace_load_mend.h). Mends it writes (these,
// renumbered boards, re-pointed links) go through the repair set as the
// repair pass's do; a lost or cut file's is to be told (UntoldRepairs).
// A load that ends with the workspace whole (kLoadCreated, kLoadDone)
// calls the `opened` hook on its own thread before it returns.
LoadResult LoadWorkspace();

// Calls into a higher piece: what it keeps of the open workspace beside
// the stores is read again once the load is whole (the board's merges
// waiting for room), and what it kept of another is let go of.
struct WorkspaceLoadHooks {
  void (*opened)() = nullptr;
};
extern WorkspaceLoadHooks g_workspaceLoadHooks;
template <class Visit>
void ForEachHook(const WorkspaceLoadHooks& t, Visit&& visit) {
  visit("opened", t.opened != nullptr);
}

// Checks the links of a loaded case against the cases they were made to,
// by key (time key and serial): a link whose target moved to another slot
// (a case dropped from a board shifts the later ones) points there again,
// and a link is dropped only when no loaded case holds its key. When any
// changed, the case's original is kept in the repair set and the case
// saved. kLoadDone, or kLoadNotWritten when the original could not be kept
// or the save failed (the record in memory keeps the mend).
LoadResult ValidateCaseLinks(CaseRecord* record, const NodeRef& ref, const CaseKeyIndex& index);
// The same finding targets through an index it builds over the grid.
LoadResult ValidateCaseLinks(CaseRecord* record, const NodeRef& ref);
// Every loaded case's links; kLoadNotWritten when any case could not be
// saved.
LoadResult ValidateAllCaseLinks();
