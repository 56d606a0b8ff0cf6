/*
 * Keeps every loaded case as a record pointer and a body pointer in one flat calloc'd array of
 * cells, indexed by frame, board and slot. Out-of-range coordinates give null or false without
 * touching memory. Cells are accessed through atomic_ref, so Put, PutBody and Take each swap a
 * pointer in one exchange and delete the object they get back. Take hands ownership out, and Clear
 * deletes whatever remains.
 */
#include "storage/case_grid.h"

#include <atomic>
#include <cstdlib>
#include <new>

CaseGrid g_caseGrid;
CriticalSection g_caseStoreLock;

namespace {

// Wraps a plain pointer field in atomic_ref, so the cells stay ordinary pointers in the array
// while each access is atomic.
template <typename T>
std::atomic_ref<T*> Atomic(T*& pointer) {
  return std::atomic_ref<T*>(pointer);
}

}  // namespace

void CaseGrid::FreeCells::operator()(Cell* cells) const { std::free(cells); }

CaseGrid::CaseGrid()
    : cells_(static_cast<Cell*>(
          std::calloc(static_cast<size_t>(kFrames) * kBoards * kSlots, sizeof(Cell)))) {
  if (!cells_) throw std::bad_alloc();
}

CaseGrid::~CaseGrid() { Clear(); }

bool CaseGrid::InRange(int frame, int board, int slot) {
  return frame >= 0 && frame < kFrames && board >= 0 && board < kBoards && slot >= 0 &&
         slot < kSlots;
}

CaseGrid::Cell* CaseGrid::CellAt(int frame, int board, int slot) const {
  if (!InRange(frame, board, slot)) return nullptr;
  // Row-major index: frame 1, board 2, slot 3 is cell (1*kBoards+2)*kSlots+3.
  return &cells_[(static_cast<size_t>(frame) * kBoards + board) * kSlots + slot];
}

CaseRecord* CaseGrid::Record(int frame, int board, int slot) const {
  Cell* c = CellAt(frame, board, slot);
  return c ? Atomic(c->record).load(std::memory_order_acquire) : nullptr;
}

CaseBody* CaseGrid::Body(int frame, int board, int slot) const {
  Cell* c = CellAt(frame, board, slot);
  return c ? Atomic(c->body).load(std::memory_order_acquire) : nullptr;
}

bool CaseGrid::Put(int frame, int board, int slot, std::unique_ptr<CaseRecord> record,
                   std::unique_ptr<CaseBody> body) {
  Cell* c = CellAt(frame, board, slot);
  if (!c) return false;
  // Set before any pointer is stored, so Clear, which swaps the flag back to false, never skips a
  // grid holding cases.
  filled_.store(true, std::memory_order_release);
  delete Atomic(c->record).exchange(record.release(), std::memory_order_acq_rel);
  delete Atomic(c->body).exchange(body.release(), std::memory_order_acq_rel);
  return true;
}

bool CaseGrid::PutBody(int frame, int board, int slot, std::unique_ptr<CaseBody> body) {
  Cell* c = CellAt(frame, board, slot);
  // A body is stored only beside an existing record. Otherwise false is returned, and the given
  // body is destroyed with its unique_ptr.
  if (!c || !Atomic(c->record).load(std::memory_order_acquire)) return false;
  delete Atomic(c->body).exchange(body.release(), std::memory_order_acq_rel);
  return true;
}

LoadedCase CaseGrid::Take(int frame, int board, int slot) {
  LoadedCase out;
  Cell* c = CellAt(frame, board, slot);
  if (!c) return out;
  out.record.reset(Atomic(c->record).exchange(nullptr, std::memory_order_acq_rel));
  out.body.reset(Atomic(c->body).exchange(nullptr, std::memory_order_acq_rel));
  return out;
}

void CaseGrid::Clear() {
  if (!cells_ || !filled_.exchange(false, std::memory_order_acq_rel)) return;
  size_t n = static_cast<size_t>(kFrames) * kBoards * kSlots;
  for (size_t i = 0; i < n; ++i) {
    Cell& c = cells_[i];
    if (Atomic(c.record).load(std::memory_order_relaxed))
      delete Atomic(c.record).exchange(nullptr, std::memory_order_acq_rel);
    if (Atomic(c.body).load(std::memory_order_relaxed))
      delete Atomic(c.body).exchange(nullptr, std::memory_order_acq_rel);
  }
  ReturnFreedRecordPages();
}

CaseRecord* GetCaseRecord(int32_t kind, int32_t frame, int32_t board, int32_t slot) {
  // Only kind kNodeCase is looked up in the grid; any other kind gives null.
  if (kind != kNodeCase) return nullptr;
  return g_caseGrid.Record(frame, board, slot);
}

CaseRecord* GetCaseRecord(const NodeRef& ref) {
  return GetCaseRecord(ref.kind, ref.frame, ref.board, ref.slot);
}

CaseBody* GetCaseBody(const NodeRef& ref) {
  if (ref.kind != kNodeCase) return nullptr;
  return g_caseGrid.Body(ref.frame, ref.board, ref.slot);
}
