/*
 * Keeps a deque of at most kUndoCapacity snapshots and the index of the current one. Push writes
 * the caret into the record, copies the record's editor-state bytes, its content slots and the
 * body, drops the oldest snapshot at capacity, and makes the new snapshot current. Undo and Redo
 * move the index and restore that snapshot over the record, the body and the caret.
 */
#include "board/cases/undo_history.h"

#include <cstddef>
#include <cstring>

namespace {
// The editor-state block is the record's bytes from caretOffset up to unused88, and the
// static_assert pins it to 56 bytes at offset 32, the size of Snapshot::editorState.
constexpr size_t kEditorStateOffset = offsetof(CaseRecord, caretOffset);
constexpr size_t kEditorStateSize = offsetof(CaseRecord, unused88) - kEditorStateOffset;
static_assert(kEditorStateOffset == 32 && kEditorStateSize == 56);
}  // namespace

UndoResult UndoHistory::Push(CaseRecord& record, const CaseBody* body, const UndoCaret& caret) {
  record.caretOffset = caret.caretOffset;
  record.caretLine = caret.caretLine;
  record.caretColumn = caret.caretColumn;
  record.rememberedColumn = caret.rememberedColumn;
  record.firstVisibleRow = caret.firstVisibleRow;
  auto s = std::make_unique<Snapshot>();
  s->caret = caret;
  std::memcpy(s->editorState, reinterpret_cast<const uint8_t*>(&record) + kEditorStateOffset,
              kEditorStateSize);
  std::memcpy(s->contents, record.contents, sizeof s->contents);
  // The body is cut at kCaseBodySize - 1 bytes, so the terminator Restore writes stays inside the
  // text.
  if (body) s->body.assign(body->text, strnlen(body->text, kCaseBodySize - 1));
  if (static_cast<int32_t>(snapshots_.size()) == kUndoCapacity) snapshots_.pop_front();
  snapshots_.push_back(std::move(s));
  current_ = static_cast<int32_t>(snapshots_.size()) - 1;
  return kUndoOk;
}

void UndoHistory::Restore(const Snapshot& s, CaseRecord& record, CaseBody* body,
                          UndoCaret* caret) const {
  if (caret) *caret = s.caret;
  std::memcpy(reinterpret_cast<uint8_t*>(&record) + kEditorStateOffset, s.editorState,
              kEditorStateSize);
  std::memcpy(record.contents, s.contents, sizeof s.contents);
  if (body) {
    std::memcpy(body->text, s.body.data(), s.body.size());
    body->text[s.body.size()] = 0;
  }
}

UndoResult UndoHistory::Undo(CaseRecord& record, CaseBody* body, UndoCaret* caret) {
  // Index 0 is the oldest snapshot. After three pushes the current index is 2, and one undo
  // restores snapshot 1.
  if (current_ <= 0) return kUndoAtEnd;
  --current_;
  Restore(*snapshots_[current_], record, body, caret);
  return kUndoOk;
}

UndoResult UndoHistory::Redo(CaseRecord& record, CaseBody* body, UndoCaret* caret) {
  if (current_ < 0 || current_ + 1 >= static_cast<int32_t>(snapshots_.size())) return kUndoAtEnd;
  ++current_;
  Restore(*snapshots_[current_], record, body, caret);
  return kUndoOk;
}

void UndoHistory::Clear() {
  snapshots_.clear();
  current_ = -1;
}
