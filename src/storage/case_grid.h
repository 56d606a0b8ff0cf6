// The case grid: every loaded case of the open workspace by location
// (frame, board, case slot), with the body of each case beside its record,
// and the lock that serialises writes of cases and boards.
//
// Readers (drawing, assessment, assistant, script queries) read records
// without the lock. Writers of records, board key lists and the grid hold
// g_caseStoreLock, except the workspace loader, which fills the grid before
// any view exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"

// A record and its body taken out of the grid (moves between boards).
struct LoadedCase {
  std::unique_ptr<CaseRecord> record;
  std::unique_ptr<CaseBody> body;
};

class CaseGrid {
 public:
  static constexpr int kFrames = kFrameSlots;
  static constexpr int kBoards = kBoardSlots;
  static constexpr int kSlots = kCaseSlots;

  CaseGrid();
  ~CaseGrid();
  CaseGrid(const CaseGrid&) = delete;
  CaseGrid& operator=(const CaseGrid&) = delete;

  // Frame 0..99, board 0..99, slot 0..109.
  static bool InRange(int frame, int board, int slot);

  // The loaded record or body; null when the location is out of range or
  // holds no case.
  CaseRecord* Record(int frame, int board, int slot) const;
  CaseBody* Body(int frame, int board, int slot) const;

  // The grid owns what it holds. Put replaces (and frees) whatever the
  // location held; false, freeing the arguments, when out of range.
  bool Put(int frame, int board, int slot, std::unique_ptr<CaseRecord> record,
           std::unique_ptr<CaseBody> body);
  // Attaches a body to the record at a location (false when there is none).
  bool PutBody(int frame, int board, int slot, std::unique_ptr<CaseBody> body);
  // Removes the case at a location and hands it to the caller.
  LoadedCase Take(int frame, int board, int slot);
  // Frees every case; done before a workspace is loaded or repaired.
  void Clear();

 private:
  // Plain pointers, accessed only through std::atomic_ref: the cells can
  // then come zeroed from calloc, untouched until used, so a process that
  // never loads a workspace (a join's child, a tool) never pays for the
  // 17 MB of them at start-up.
  struct Cell {
    CaseRecord* record;
    CaseBody* body;
  };
  struct FreeCells {
    void operator()(Cell* cells) const;
  };
  Cell* CellAt(int frame, int board, int slot) const;
  std::unique_ptr<Cell[], FreeCells> cells_;
  // Set by every Put; Clear walks the 1.1 million cells only when one was
  // ever filled (the repair pass and the load clear a grid that is empty).
  std::atomic<bool> filled_{false};
};

extern CaseGrid g_caseGrid;

// Recursive: commands take it and then call SaveCaseRecordLocked, which takes it again.
extern CriticalSection g_caseStoreLock;

// The loaded record of a stored case: null when the kind is not 0, the
// location is out of range, or no case is loaded there.
CaseRecord* GetCaseRecord(const NodeRef& ref);
CaseRecord* GetCaseRecord(int32_t kind, int32_t frame, int32_t board, int32_t slot);
// The body of a stored case, under the same rules.
CaseBody* GetCaseBody(const NodeRef& ref);

// Empties the grid (ClearCaseGrid of the loader and the repair pass).
inline void ClearCaseGrid() { g_caseGrid.Clear(); }
