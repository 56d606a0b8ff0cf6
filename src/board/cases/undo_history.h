// The body editor's undo history of one card: up to 100 snapshots in the
// order they were taken. A snapshot holds what the body editor changes and
// nothing else: the caret state, the record's editor-state block, its
// content slots and the body text. Status, links, values and whatever a
// peer changed meanwhile are never put back by an undo.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "storage/case_record.h"

inline constexpr int32_t kUndoCapacity = 100;

// The six caret values a snapshot carries beside the record.
struct UndoCaret {
  int32_t bodyLength = 0;
  int32_t caretOffset = 0;
  int32_t caretLine = -1;
  int32_t caretColumn = 0;
  int32_t rememberedColumn = -1;
  int32_t firstVisibleRow = 0;
};

enum UndoResult : int32_t { kUndoOk = 0, kUndoAtEnd = -1 };

class UndoHistory {
 public:
  // Copies the caret values into the record's editor state, then takes a
  // snapshot of caret, editor state, content slots and body; it becomes
  // the last and the current one (undone snapshots stay in the list).
  UndoResult Push(CaseRecord& record, const CaseBody* body, const UndoCaret& caret);
  // One step back or forward; kUndoAtEnd (nothing changed) at either end.
  UndoResult Undo(CaseRecord& record, CaseBody* body, UndoCaret* caret);
  UndoResult Redo(CaseRecord& record, CaseBody* body, UndoCaret* caret);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(snapshots_.size()); }
  int32_t Current() const { return current_; }

 private:
  struct Snapshot {
    UndoCaret caret;
    uint8_t editorState[56];
    CaseContentSlot contents[kContentSlots];
    std::string body;
  };
  void Restore(const Snapshot& s, CaseRecord& record, CaseBody* body, UndoCaret* caret) const;
  std::deque<std::unique_ptr<Snapshot>> snapshots_;
  int32_t current_ = -1;
};
