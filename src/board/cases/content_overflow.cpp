#include "board/cases/content_overflow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/body/body_units.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_slots.h"
#include "board/cases/content_versions.h"
#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/store_file.h"

namespace {

// The line feeds a laid-out card keeps at its end (body_layout.cpp).
constexpr size_t kEndFeeds = 3;
// Where a new card stands from the one before it, in board units.
constexpr int32_t kCardStep = 40;
// Other serials tried where a case holds the one a text gives.
constexpr uint16_t kMostProbes = 16;

size_t FeedsAtEnd(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[text.size() - 1 - n] == '\n') ++n;
  return n;
}

// Where the piece that begins at `from` ends: it keeps room for the line
// feeds it gets.
size_t PieceEnd(std::string_view text, size_t from) {
  const size_t room = kBodyTextLimit - kEndFeeds;
  const size_t most = from + room;
  const size_t feed = text.rfind('\n', most - 1);
  if (feed != std::string_view::npos && feed >= from + room / 2) return feed + 1;
  // One long line: between two characters.
  size_t end = from;
  for (std::string_view unit : body_units::Characters(text.substr(from, room + 16))) {
    if (end + unit.size() > most) break;
    end += unit.size();
  }
  return std::max(end, from + 1);
}

uint64_t Fnv(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  return hash;
}

// The slot of the case with this key on the board, or -1.
int32_t SlotOfKey(int32_t frame, int32_t board, const ObjectKey& key) {
  const BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return -1;
  for (int32_t i = 0; i < BoardCaseCount(*record); ++i) {
    const CaseRecord* c = GetCaseRecord(NodeRef{kNodeCase, frame, board, i});
    if (c && SameObjectKey(c->ownKey, key)) return i;
  }
  return -1;
}

std::string OverflowTitle(const CaseRecord& owner, size_t index) {
  std::string suffix = index == 1 ? "（续）" : "（续" + std::to_string(index) + "）";
  const std::string_view title = FieldText(owner.title, sizeof owner.title);
  const size_t room = sizeof owner.title - 1 - suffix.size();
  return std::string(title.substr(0, GbkCutLength(title, room))) + suffix;
}

// Copies into `into` the content slots of `owner` that the item lines of
// `piece` name.
void CopyNamedSlots(const CaseRecord& owner, std::string_view piece, CaseRecord& into) {
  for (std::string_view unit : body_units::Characters(piece)) {
    if (unit.size() < 8 || unit.substr(0, 2) != "**") continue;
    const int slot = std::atoi(std::string(unit.substr(6)).c_str());
    if (slot >= 0 && slot < kContentSlots) into.contents[slot] = owner.contents[slot];
  }
}

// The record of the `index`th card that continues `owner`: a note beside
// it with the content items its text names and nothing else of it, so
// that every copy making the same merge makes the same bytes.
std::unique_ptr<CaseRecord> OverflowRecord(const CaseRecord& owner, const ObjectKey& key, size_t index,
                                           std::string_view piece, uint64_t stamp) {
  auto record = std::make_unique<CaseRecord>();
  const std::string title = OverflowTitle(owner, index);
  InitCaseRecord(record.get(), title.c_str(), &key);
  record->form = FORM_NOTE;
  record->page = kPageBody;
  record->textSizeCode = owner.textSizeCode;
  record->colourScheme = owner.colourScheme;
  record->nodeType = NODE_NONE;
  record->x = owner.x + kCardStep * static_cast<int32_t>(index);
  record->y = owner.y + kCardStep * static_cast<int32_t>(index);
  CopyNamedSlots(owner, piece, *record);
  record->contentStamp = stamp;
  return record;
}

enum class Made {
  kMade,
  kStands,   // a case with the key holds the piece already
  kTaken,    // another case holds the key, here or elsewhere, or held it
  kRefused,  // no card can be made: the board or its month is full
};

// Whether a case's files hold the key: a case on another board, or one
// deleted since (its files stay).
bool CaseFilesHoldKey(const ObjectKey& key) {
  std::string path;
  return ObjectKeyToFilePath(key.kind, &path, &key, 0) == kPathBuilt && StoreFileExists(path);
}

// Makes the card for the piece at the key, unless it stands: a case with
// that key holding the piece already (made here before, or received from
// the copy that made the same merge first).
Made MakeOverflowCard(const NodeRef& ref, const CaseRecord& owner, const ObjectKey& key, size_t index,
                      std::string_view piece, uint64_t stamp, NodeRef& made) {
  if (const int32_t slot = SlotOfKey(ref.frame, ref.board, key); slot >= 0) {
    made = NodeRef{kNodeCase, ref.frame, ref.board, slot};
    const CaseBody* body = GetCaseBody(made);
    if (!body) return Made::kTaken;
    const std::string_view there = CaseBodyText(*body);
    const auto trimmed = [](std::string_view t) { return t.substr(0, t.size() - FeedsAtEnd(t)); };
    return trimmed(there) == trimmed(piece) ? Made::kStands : Made::kTaken;
  }
  if (CaseFilesHoldKey(key)) return Made::kTaken;
  std::unique_ptr<CaseRecord> record = OverflowRecord(owner, key, index, piece, stamp);
  std::vector<char> data(kCaseRecordSize + kCaseBodySize, 0);
  std::memcpy(data.data(), record.get(), kCaseRecordSize);
  std::memcpy(data.data() + kCaseRecordSize, piece.data(), std::min(piece.size(), size_t{kBodyTextLimit}));
  if (AddCaseFromPeer(key, data.data(), ref) != kLifecycleOk) return Made::kRefused;
  made = ref;
  if (!FindCaseOnItsBoard(key, made)) {
    made.slot = SlotOfKey(ref.frame, ref.board, key);
    if (made.slot < 0) return Made::kRefused;
  }
  if (auto event = NewCaseEvent(NEW_CASE, made, key)) {
    SetChangeEventName(event.get(), OverflowTitle(owner, index));
    QueueChangeEvent(std::move(event));
  }
  return Made::kMade;
}

void TellOverflow(const CaseRecord& owner, size_t line, const std::vector<std::string>& titles, bool kept) {
  std::string text = "卡片「" + std::string(FieldText(owner.title, sizeof owner.title)) +
                     "」合并协作者的修改后超出一张卡片能容纳的 " + std::to_string(kBodyTextLimit) +
                     " 字节：";
  if (kept) {
    text += "第 " + std::to_string(line) + " 行起的内容已移到它旁边的新卡片";
    for (const std::string& title : titles) text += "「" + title + "」";
    text += "。";
  } else {
    text += "无法在白板上新建卡片存放超出的部分（白板已满），卡片保留了这台电脑上的内容，协作者的修改未并入。";
  }
  PostMainThreadTask([text] { ShowUserNotice(text.c_str()); });
}

}  // namespace

std::vector<std::string> SplitBodyToFit(std::string_view text) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (text.size() - from > kBodyTextLimit) {
    const size_t end = PieceEnd(text, from);
    std::string piece(text.substr(from, end - from));
    piece.append(kEndFeeds - std::min(kEndFeeds, FeedsAtEnd(piece)), '\n');
    pieces.push_back(std::move(piece));
    from = end;
  }
  pieces.emplace_back(text.substr(from));
  return pieces;
}

ObjectKey OverflowCardKey(const ObjectKey& owner, size_t index, std::string_view piece, uint16_t probe) {
  uint64_t hash = 0xCBF29CE484222325ull;
  const int64_t time = ObjectTimeKey(owner);
  hash = Fnv(hash, &time, sizeof time);
  hash = Fnv(hash, &owner.serial, sizeof owner.serial);
  const uint64_t n = index;
  hash = Fnv(hash, &n, sizeof n);
  hash = Fnv(hash, piece.data(), piece.size());
  ObjectKey key = owner;
  key.anchorKind = 0;
  key.order = 0;
  key.tag = 0;
  key.serial = static_cast<uint16_t>((hash ^ (hash >> 16) ^ (hash >> 32) ^ (hash >> 48)) + probe);
  if (key.serial == owner.serial) ++key.serial;
  return key;
}

bool KeepOverflowWithLockHeld(const NodeRef& ref, const CaseRecord& record, BodyMerge& merged, uint64_t stamp) {
  if (merged.text.size() <= kBodyTextLimit) return true;
  std::vector<std::string> pieces = SplitBodyToFit(merged.text);
  const CaseRecord& owner = record;
  std::vector<std::string> titles;
  for (size_t index = 1; index < pieces.size(); ++index) {
    Made made = Made::kTaken;
    NodeRef at{};
    // Only a key another case holds is passed by: a full board refuses
    // every key alike.
    for (uint16_t probe = 0; probe < kMostProbes && made == Made::kTaken; ++probe) {
      const ObjectKey key = OverflowCardKey(owner.ownKey, index, pieces[index], probe);
      made = MakeOverflowCard(ref, owner, key, index, pieces[index], stamp, at);
    }
    if (made != Made::kMade && made != Made::kStands) {
      TellOverflow(owner, 0, titles, false);
      return false;
    }
    titles.push_back(OverflowTitle(owner, index));
  }
  const size_t kept = PieceEnd(merged.text, 0);
  const size_t line = static_cast<size_t>(std::count(merged.text.begin(), merged.text.begin() + kept, '\n')) + 1;
  merged.caret = std::min(merged.caret, kept);
  merged.text = std::move(pieces[0]);
  TellOverflow(owner, line, titles, true);
  return true;
}
