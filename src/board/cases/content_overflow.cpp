#include "board/cases/content_overflow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "board/body/body_units.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_slots.h"
#include "board/cases/content_versions.h"
#include "board/cases/overflow_waits.h"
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
#include "storage/timeline.h"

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

// Whether a case's files hold the key: a case on another board, or one
// deleted since (its files stay).
bool CaseFilesHoldKey(const ObjectKey& key) {
  std::string path;
  return ObjectKeyToFilePath(key.kind, &path, &key, 0) == kPathBuilt && StoreFileExists(path);
}

// Where a further piece goes: a card that holds it already, or a free key.
struct FurtherCard {
  ObjectKey key;
  bool stands = false;
};

// The card for the `index`th piece: a case on the board with the key that
// holds the piece already (made here before, or received from the copy that
// made the same merge first), else the first key no case holds, here or
// elsewhere, nor an earlier piece's card.
std::optional<FurtherCard> CardFor(const NodeRef& ref, const ObjectKey& owner, size_t index, std::string_view piece,
                                   const std::vector<FurtherCard>& earlier) {
  const auto trimmed = [](std::string_view t) { return t.substr(0, t.size() - FeedsAtEnd(t)); };
  for (uint16_t probe = 0; probe < kMostProbes; ++probe) {
    const ObjectKey key = OverflowCardKey(owner, index, piece, probe);
    if (std::any_of(earlier.begin(), earlier.end(), [&](const FurtherCard& c) { return SameObjectKey(c.key, key); }))
      continue;
    if (const int32_t slot = SlotOfKey(ref.frame, ref.board, key); slot >= 0) {
      const CaseBody* body = GetCaseBody(NodeRef{kNodeCase, ref.frame, ref.board, slot});
      if (body && trimmed(CaseBodyText(*body)) == trimmed(piece)) return FurtherCard{key, true};
      continue;
    }
    if (!CaseFilesHoldKey(key)) return FurtherCard{key, false};
  }
  return std::nullopt;
}

// The cards for every piece after the first, found room for as a whole:
// a merge that cannot have all of them makes none, since any made alone
// would stand beside the text once a later merge cuts it elsewhere.
std::optional<OverflowRefusal> PlanCards(const NodeRef& ref, const ObjectKey& owner, const std::vector<std::string>& pieces,
                                 std::vector<FurtherCard>& cards, size_t& toMake) {
  toMake = 0;
  for (size_t index = 1; index < pieces.size(); ++index) {
    std::optional<FurtherCard> card = CardFor(ref, owner, index, pieces[index], cards);
    if (!card) return OverflowRefusal::kNoFreeKey;
    if (!card->stands) ++toMake;
    cards.push_back(*card);
  }
  const BoardRecord* board = GetBoardRecord(ref.frame, ref.board);
  if (!board || static_cast<size_t>(BoardCaseCount(*board)) + toMake > size_t{kPeerCaseLimit})
    return OverflowRefusal::kBoardFull;
  // The new cards carry the case's date and time: they go into its month.
  const TimelineMonth* month = GetTimelineMonth(owner.year, owner.month);
  if (month && size_t{month->entryCount} + toMake > size_t{kTimelineEntries}) return OverflowRefusal::kMonthFull;
  return std::nullopt;
}

// Makes the card for the piece at the key. False when its files could not
// be made.
bool MakeOverflowCard(const NodeRef& ref, const CaseRecord& owner, const ObjectKey& key, size_t index,
                      std::string_view piece, uint64_t stamp) {
  std::unique_ptr<CaseRecord> record = OverflowRecord(owner, key, index, piece, stamp);
  std::vector<char> data(kCaseRecordSize + kCaseBodySize, 0);
  std::memcpy(data.data(), record.get(), kCaseRecordSize);
  std::memcpy(data.data() + kCaseRecordSize, piece.data(), std::min(piece.size(), size_t{kBodyTextLimit}));
  NodeRef made = ref;
  return AddCaseFromPeer(key, data.data(), ref) == kLifecycleOk && FindCaseOnItsBoard(key, made);
}

// Cards made for a merge that could not have them all go again, files and
// all, before any peer heard of them: their keys are free again, as on
// every other copy. On the main thread after this frame's merge, whose
// caller still holds the card views a deletion rebuilds.
void UnmakeCardsLater(const NodeRef& ref, std::vector<ObjectKey> keys) {
  if (keys.empty()) return;
  PostMainThreadTask([ref, keys = std::move(keys)] {
    for (const ObjectKey& key : keys) {
      NodeRef at{kNodeCase, ref.frame, ref.board, 0};
      if (!FindCaseOnItsBoard(key, at) || DeleteCase(at) == kLifecycleRefused) continue;
      for (int file = 0; file < 2; ++file) {
        std::string path;
        if (ObjectKeyToPath(key.kind, &path, &key, file) == kPathBuilt) RemoveStoreFile(path);
      }
    }
  });
}

void TellRefused(const CaseRecord& owner, OverflowRefusal why) {
  // What waits is kept in the workspace (waiting_merges_file.h).
  constexpr const char* kPastClose = "程序关闭后再打开工作区也会继续等待。";
  const char* cause = "";
  std::string then = "协作者的修改未并入。";
  switch (why) {
    case OverflowRefusal::kBoardFull:
      cause = "白板已满";
      then = std::string("协作者的修改暂未并入，白板上腾出位置后会自动并入。") + kPastClose;
      break;
    case OverflowRefusal::kMonthFull: cause = "这张卡片所在月份的时间线已满"; break;
    case OverflowRefusal::kNoFreeKey: cause = "新卡片可用的编号都已被占用"; break;
    case OverflowRefusal::kNotWritten:
      cause = "新卡片写入磁盘失败";
      then = std::string("协作者的修改暂未并入，稍后会再次尝试。") + kPastClose;
      break;
  }
  const std::string text = "卡片「" + std::string(FieldText(owner.title, sizeof owner.title)) +
                           "」合并协作者的修改后超出一张卡片能容纳的 " + std::to_string(kBodyTextLimit) +
                           " 字节：无法新建卡片存放超出的部分（" + cause + "），卡片保留了这台电脑上的内容，" + then;
  PostMainThreadTask([text] { ShowUserNotice(text.c_str()); });
}

}  // namespace

void TellContinuedIn(std::string_view owner, std::string_view title) {
  // Where in the card the text was cut means nothing to a reader: a card
  // lays out its first lines only. The new card's title is what they find.
  const std::string text = "卡片「" + std::string(owner) + "」合并协作者的修改后超出一张卡片能容纳的 " +
                           std::to_string(kBodyTextLimit) + " 字节：后面的内容已移到它旁边的新卡片「" + std::string(title) + "」，请接着在那张卡片里阅读。";
  PostMainThreadTask([text] { ShowUserNotice(text.c_str()); });
}

ContinuedCase CaseContinuedBy(int32_t frame, int32_t board, const ObjectKey& key, const CaseRecord& record,
                              std::string_view body) {
  const BoardRecord* boardRecord = GetBoardRecord(frame, board);
  if (!boardRecord) return {};
  const std::string_view title = FieldText(record.title, sizeof record.title);
  for (int32_t slot = 0; slot < BoardCaseCount(*boardRecord); ++slot) {
    const CaseRecord* owner = GetCaseRecord(NodeRef{kNodeCase, frame, board, slot});
    if (!owner || ObjectTimeKey(owner->ownKey) != ObjectTimeKey(key) || SameObjectKey(owner->ownKey, key)) continue;
    for (size_t index = 1; index <= kMostFurtherCards; ++index) {
      if (OverflowTitle(*owner, index) != title) continue;
      for (uint16_t probe = 0; probe < kMostProbes; ++probe)
        if (SameObjectKey(OverflowCardKey(owner->ownKey, index, body, probe), key)) return ContinuedCase{slot, index};
    }
  }
  return {};
}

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
  std::vector<FurtherCard> cards;
  size_t toMake = 0;
  std::optional<OverflowRefusal> refused = PlanCards(ref, owner.ownKey, pieces, cards, toMake);
  std::vector<ObjectKey> made;
  for (size_t i = 0; !refused && i < cards.size(); ++i) {
    if (cards[i].stands) continue;
    if (!MakeOverflowCard(ref, owner, cards[i].key, i + 1, pieces[i + 1], stamp)) refused = OverflowRefusal::kNotWritten;
    else made.push_back(cards[i].key);
  }
  if (refused) {
    UnmakeCardsLater(ref, std::move(made));
    if (WaitForRoom(owner.ownKey, ref, *refused, toMake)) TellRefused(owner, *refused);
    return false;
  }
  // The peers hear of the cards only once all stand.
  for (size_t i = 0; i < cards.size(); ++i) {
    NodeRef at = ref;
    if (cards[i].stands || !FindCaseOnItsBoard(cards[i].key, at)) continue;
    if (auto event = NewCaseEvent(NEW_CASE, at, cards[i].key)) {
      SetChangeEventName(event.get(), OverflowTitle(owner, i + 1));
      QueueChangeEvent(std::move(event));
    }
  }
  std::string titles = OverflowTitle(owner, 1);
  for (size_t index = 2; index < pieces.size(); ++index) titles += "」「" + OverflowTitle(owner, index);
  merged.caret = std::min(merged.caret, PieceEnd(merged.text, 0));
  merged.text = std::move(pieces[0]);
  // Cards standing already were told of where they were made or taken.
  if (toMake > 0) TellContinuedIn(FieldText(owner.title, sizeof owner.title), titles);
  return true;
}
