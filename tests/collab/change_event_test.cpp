#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "collab/change_event.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab_wire_floor_reset.h"
#include "platform/coding.h"
#include "storage/case_grid.h"

namespace {

// What a sender saw: the code and the bytes of each event and its data.
std::vector<QueuedChange> g_sent;
void RecordingSender(const QueuedChange& head) { g_sent.push_back({head.event, head.data}); }

class ChangeEventTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetCollabWireFloor();
    g_sent.clear();
  }
};

ObjectKey CaseKey(uint16_t serial, uint8_t second) {
  ObjectKey k{};
  k.kind = kKindCaseNote;
  k.second = second;
  k.serial = serial;
  k.year = 2024;
  k.month = 5;
  k.day = 17;
  k.hour = 9;
  k.minute = 41;
  return k;
}

// The 460 bytes an event should have, built byte by byte from offsets.
struct Expected {
  std::array<uint8_t, kChangeEventSize> b{};
  void I32(size_t at, int64_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  }
  void Bytes(size_t at, const void* p, size_t n) { std::memcpy(b.data() + at, p, n); }
  void Text(size_t at, const std::string& s) { Bytes(at, s.data(), s.size()); }
  void Where(int32_t kind, int32_t frame, int32_t board, int32_t slot) {
    I32(204, kind), I32(208, frame), I32(212, board), I32(216, slot);
  }
};

// Every event built here carries the ordered mark at 452, but a move,
// whose record fills those bytes.
void ExpectBytes(const ChangeEvent& event, Expected want, const char* what) {
  if (event.code != MOVE_CASE) coding::PutU64(want.b.data() + 452, kChangeOrderedMark);
  const auto* got = reinterpret_cast<const uint8_t*>(&event);
  for (size_t i = 0; i < sizeof event; ++i)
    ASSERT_EQ(got[i], want.b[i]) << what << ": byte " << i;
}

TEST_F(ChangeEventTest, RecordsAreByteExactWithZerosWhereTheCodeSetsNothing) {
  g_peerCount = 2;
  const ObjectKey key = CaseKey(0xBEEF, 7);
  const NodeRef where{0, 2, 5, 17};  // a case outside frame 0

  // What every event about the case above starts with.
  auto caseExpected = [&](uint32_t code, const std::string& text, int32_t value) {
    Expected w;
    w.I32(8, code);
    w.Text(12, text);
    w.Where(0, 2, 5, 17);
    w.Bytes(220, &key, 16);
    w.I32(236, value);
    return w;
  };
  {  // A case event: where, key, value, the code's text.
    auto e = NewCaseEvent(TO_PHOTO, where, key);
    ASSERT_NE(e, nullptr);
    e->value = 12;
    ExpectBytes(*e, caseExpected(0x231B, "转图片", 12), "TO_PHOTO");
  }
  {  // A code whose table does not list the key still carries it.
    auto e = NewCaseEvent(CASE_STATUS, where, key);
    e->value = STATUS_SERIOUS;
    ExpectBytes(*e, caseExpected(0x2321, "改变 case 状态", 2), "CASE_STATUS");
  }
  {  // Marker: value and the point at 396 and 400 (negative and large).
    auto e = NewCaseEvent(ADD_MARKER, where, key);
    e->value = 4;
    e->x = -3;
    e->y = 0x01020304;
    Expected w = caseExpected(0x231E, "添加位标", 4);
    w.I32(396, -3);
    w.I32(400, 0x01020304);
    ExpectBytes(*e, w, "ADD_MARKER");
  }
  {  // A board event in frame 3 with its name.
    auto e = NewBoardEvent(NEW_BOARD, 3, 9);
    ObjectKey boardKey = CaseKey(0x1234, 1);
    boardKey.kind = kKindBoard;
    e->key = boardKey;
    SetChangeEventName(e.get(), "我的白板");
    Expected w;
    w.I32(8, 0x2313);
    w.Text(12, "新建BOX");
    w.Text(76, "我的白板");
    w.Where(0, 3, 9, 0);
    w.Bytes(220, &boardKey, 16);
    w.I32(236, 9);
    ExpectBytes(*e, w, "NEW_BOARD");

    auto r = NewBoardEvent(RENAME_BOARD, 0, 4);
    SetChangeEventName(r.get(), "x");
    Expected rw;
    rw.I32(8, 0x2315);
    rw.Text(12, "改名白板");
    rw.Text(76, "x");
    rw.Where(0, 0, 4, 0);
    ExpectBytes(*r, rw, "RENAME_BOARD");
  }
  {  // An element: problem index at 212, element at 216, no text.
    auto e = NewProblemEvent(ELEMENT_TEXT, 6, 8);
    SetChangeEventName(e.get(), "要素");
    Expected w;
    w.I32(8, 0x2328);
    w.Text(76, "要素");
    w.Where(0, 0, 6, 8);
    ExpectBytes(*e, w, "ELEMENT_TEXT");
  }
  {  // A named value: its name at 12, the value at 76, the stacked entry at
     // 80, its edit stamp at 404 and its id at 412; a delete the id only.
    auto record = std::make_unique<CaseRecord>();
    record->ownKey = key;
    std::memcpy(record->valueNames[3], "0123456789abcdef", 16);  // a full name, no NUL
    record->values[3] = -70000;
    record->overlayValues[3].amount = 0x0A0B0C0D;
    record->overlayValues[3].unused[11] = 0x5A;
    record->valueOrder[3] = NamedValueOrder{0x0807060504030201, 0x1817161514131211};
    const uint8_t stamp[8] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    const uint8_t id[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    auto e = NewValueEvent(EDIT_VALUE, where, *record, 3);
    ASSERT_NE(e, nullptr);
    Expected w = caseExpected(0x232F, "0123456789abcdef", 3);
    w.I32(76, -70000);
    w.I32(80, 0x0A0B0C0D);
    w.b[80 + 15] = 0x5A;
    w.Bytes(404, stamp, sizeof stamp);
    w.Bytes(412, id, sizeof id);
    ExpectBytes(*e, w, "EDIT_VALUE");
    auto d = NewValueEvent(DELETE_VALUE, where, *record, 3);
    ASSERT_NE(d, nullptr);
    Expected dw = caseExpected(0x2331, "", 3);
    dw.Bytes(412, id, sizeof id);
    ExpectBytes(*d, dw, "DELETE_VALUE");
    // A value sync's edit: the same from the fields, with its flag (a
    // uint32 1 at 420) that the name and entry alone land.
    ValueEventFields fields;
    fields.index = 3;
    fields.id = 0x0807060504030201;
    fields.stamp = 0x1817161514131211;
    fields.name = record->valueNames[3];
    fields.number = -70000;
    fields.entry = record->overlayValues[3];
    fields.nameOnly = true;
    auto synced = NewValueEvent(EDIT_VALUE, where, key, fields);
    ASSERT_NE(synced, nullptr);
    w.I32(420, 1);
    ExpectBytes(*synced, w, "EDIT_VALUE, name and entry only");
    EXPECT_EQ(NewValueEvent(ADD_VALUE, where, *record, 30), nullptr);
    EXPECT_EQ(NewValueEvent(ADD_VALUE, where, *record, -1), nullptr);
  }
  {  // A move filled by hand: x, y and the move record at 404.
    auto e = NewChangeEvent(MOVE_CASE);
    e->x = 640;
    e->y = 480;
    uint8_t move[kChangeMoveSize];
    for (size_t i = 0; i < sizeof move; ++i) move[i] = static_cast<uint8_t>(i + 1);
    std::memcpy(e->move, move, sizeof move);
    Expected w;
    w.I32(8, 0x2318);
    w.I32(396, 640);
    w.I32(400, 480);
    w.Bytes(404, move, sizeof move);
    ExpectBytes(*e, w, "MOVE_CASE");
  }
}

// The mark is what lets a receiver read the bytes only this program fills;
// an event without it is read as its code's listed fields alone.
TEST_F(ChangeEventTest, QueuedEventsCarryTheOrderedMarkAndOnlyMarkedOnesReadTheirExtraBytes) {
  g_peerCount = 1;
  SetChangeEventSender(RecordingSender);
  ChangeEvent status{};  // as a peer filling its fields by hand would
  status.code = CASE_STATUS;
  SetChangeEventFieldStamp(status, 77);
  SetChangeEventStatusDate(status, 20240517);
  SetChangeEventValueId(status, 5);
  EXPECT_FALSE(ChangeEventOrdered(status));
  EXPECT_EQ(ChangeEventFieldStamp(status), 0u);
  EXPECT_EQ(ChangeEventStatusDate(status), 0);
  EXPECT_EQ(ChangeEventValueId(status), 0u);
  EXPECT_FALSE(EventKeyListed(status));

  QueueChangeEvent(std::make_unique<ChangeEvent>(status));
  auto move = NewChangeEvent(MOVE_CASE);
  std::memset(move->move, 0xA5, sizeof move->move);
  QueueChangeEvent(std::move(move));
  while (OutgoingChangeCount() != 0) {
    SendChangeEvent();
    PopChangeEvent();
  }
  ASSERT_EQ(g_sent.size(), 2u);
  const ChangeEvent& sent = g_sent[0].event;
  EXPECT_TRUE(ChangeEventOrdered(sent));
  EXPECT_EQ(coding::GetU64(reinterpret_cast<const uint8_t*>(&sent) + 452), kChangeOrderedMark);
  EXPECT_EQ(ChangeEventFieldStamp(sent), 77u);
  EXPECT_EQ(ChangeEventStatusDate(sent), 20240517);
  EXPECT_TRUE(EventKeyListed(sent));
  // A move's record is all its own: never marked, never read as ordered.
  const ChangeEvent& moved = g_sent[1].event;
  EXPECT_FALSE(ChangeEventOrdered(moved));
  EXPECT_EQ(moved.move[kChangeOrderedMarkAt], 0xA5);
}

TEST_F(ChangeEventTest, QueuedImageHasZeroLinkWords) {
  g_peerCount = 1;
  auto e = NewProblemEvent(FLOAT_PROBLEM, 2);
  e->previous = 0xDEADBEEF;  // whatever a caller left there never travels
  e->next = 0xFFFFFFFF;
  QueueChangeEvent(std::move(e));
  SetChangeEventSender(RecordingSender);
  SendQueuedChangeEvents();
  ASSERT_EQ(g_sent.size(), 1u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&g_sent[0].event);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(g_sent[0].event.where.board, 2);
}

TEST_F(ChangeEventTest, NothingIsBuiltOrQueuedWithoutPeers) {
  const NodeRef where{0, 0, 0, 0};
  const ObjectKey key = CaseKey(1, 1);
  auto record = std::make_unique<CaseRecord>();
  EXPECT_EQ(NewChangeEvent(ZOOM_BOARD), nullptr);
  EXPECT_EQ(NewCaseEvent(TO_NOTE, where, key), nullptr);
  EXPECT_EQ(NewBoardEvent(DELETE_BOARD, 0, 1), nullptr);
  EXPECT_EQ(NewProblemEvent(DELETE_SENTRY, 1), nullptr);
  EXPECT_EQ(NewValueEvent(ADD_VALUE, where, *record, 0), nullptr);
  QueueChangeEvent(NewCaseEvent(RENAME_CASE, where, key));  // null is ignored
  QueueChangeEvent(nullptr);
  EXPECT_EQ(OutgoingChangeCount(), 0);
  EXPECT_EQ(SendChangeEvent(), -1);
}

TEST_F(ChangeEventTest, EventsLeaveInTheOrderTheyWereQueued) {
  g_peerCount = 3;
  const ChangeEventCode codes[] = {NEW_PROBLEM, RENAME_PROBLEM, ZOOM_BOARD, DELETE_PROBLEM};
  QueueChangeEvent(NewProblemEvent(NEW_PROBLEM, 0));
  QueueChangeEvent(NewProblemEvent(RENAME_PROBLEM, 1));
  QueueChangeEvent(NewChangeEvent(ZOOM_BOARD));
  QueueChangeEvent(NewProblemEvent(DELETE_PROBLEM, 3));
  EXPECT_EQ(OutgoingChangeCount(), 4);

  // No sender yet (no collaboration built in): the head stays until popped.
  EXPECT_EQ(SendChangeEvent(), 0);
  EXPECT_EQ(OutgoingChangeCount(), 4);

  SetChangeEventSender(RecordingSender);
  SendQueuedChangeEvents();
  EXPECT_EQ(OutgoingChangeCount(), 0);
  ASSERT_EQ(g_sent.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_sent[i].event.code, codes[i]) << i;
  EXPECT_EQ(SendChangeEvent(), -1);
  PopChangeEvent();  // an empty queue stays empty
  EXPECT_EQ(OutgoingChangeCount(), 0);
}

TEST_F(ChangeEventTest, ProducersOnManyThreadsKeepTheirOwnOrder) {
  g_peerCount = 2;
  SetChangeEventSender(RecordingSender);
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        auto e = NewProblemEvent(RENAME_SENTRY, t, i);
        QueueChangeEvent(std::move(e));
      }
    });
  int drained = 0;
  while (drained < kThreads * kEach) {
    if (OutgoingChangeCount() == 0) continue;
    SendChangeEvent();
    PopChangeEvent();
    ++drained;
  }
  for (auto& p : producers) p.join();
  ASSERT_EQ(g_sent.size(), static_cast<size_t>(kThreads * kEach));
  int next[kThreads] = {};
  for (const auto& s : g_sent) EXPECT_EQ(s.event.where.slot, next[s.event.where.board]++);
}

// A loaded case at a location outside frame 0, with a title and a body.
CaseRecord* PutCase(const NodeRef& at, const ObjectKey& key, const char* title, const char* text) {
  auto record = std::make_unique<CaseRecord>();
  auto body = std::make_unique<CaseBody>();
  EXPECT_EQ(InitCaseRecord(record.get(), title, &key), 0);
  std::strcpy(body->text, text);
  CaseRecord* raw = record.get();
  EXPECT_TRUE(g_caseGrid.Put(at.frame, at.board, at.slot, std::move(record), std::move(body)));
  return raw;
}

std::string DataTitle(const QueuedChange& c) {
  return reinterpret_cast<const char*>(c.data.data() + offsetof(CaseRecord, title));
}
std::string DataBody(const QueuedChange& c) {
  return reinterpret_cast<const char*>(c.data.data() + kCaseRecordSize);
}

TEST_F(ChangeEventTest, CaseDataIsTheCaseAsItWasWhenQueued) {
  g_peerCount = 2;
  const NodeRef at{0, 1, 2, 3};
  const ObjectKey key = CaseKey(77, 30);
  CaseRecord* record = PutCase(at, key, "旧标题", "old body");

  auto e = NewCaseEvent(CASE_CONTENT, at, key);
  SetChangeEventName(e.get(), record->title);
  QueueChangeEvent(std::move(e));
  ASSERT_EQ(OutgoingChangeCount(), 1);

  // Edited, then deleted and replaced by another case in the same slot,
  // before the autosave thread sends.
  std::strcpy(record->title, "新标题");
  std::strcpy(GetCaseBody(at)->text, "new body");
  g_caseGrid.Take(at.frame, at.board, at.slot);
  PutCase(at, CaseKey(78, 31), "另一个", "another case");

  SetChangeEventSender(RecordingSender);
  SendQueuedChangeEvents();
  ASSERT_EQ(g_sent.size(), 1u);
  const QueuedChange& sent = g_sent[0];
  ASSERT_EQ(sent.data.size(), static_cast<size_t>(kChangeCaseDataSize));
  EXPECT_EQ(DataTitle(sent), "旧标题");
  EXPECT_EQ(DataBody(sent), "old body");
  EXPECT_EQ(std::memcmp(sent.data.data() + offsetof(CaseRecord, ownKey), &key, 16), 0);
  EXPECT_EQ(coding::GetU32(sent.data.data() + offsetof(CaseRecord, bodyLinkWord)), 0u);
}

TEST_F(ChangeEventTest, CaseDataIsNotQueuedForAnotherOrAMissingCase) {
  g_peerCount = 2;
  const NodeRef at{0, 0, 1, 4};
  const ObjectKey key = CaseKey(5, 5);

  QueueChangeEvent(NewCaseEvent(NEW_CASE, at, key));  // nothing loaded there
  PutCase(at, CaseKey(6, 5), "别的", "");
  QueueChangeEvent(NewCaseEvent(CASE_CONTENT, at, key));  // another case holds the slot
  EXPECT_EQ(OutgoingChangeCount(), 0);

  // The board's key list copy carries an order number and a tag: still the case.
  ObjectKey listed = CaseKey(6, 5);
  listed.order = 9;
  listed.tag = 3;
  QueueChangeEvent(NewCaseEvent(NEW_CASE, at, listed));
  // A code that carries no case data is queued whatever the slot holds.
  QueueChangeEvent(NewCaseEvent(RENAME_CASE, at, key));
  EXPECT_EQ(OutgoingChangeCount(), 2);

  // A case whose body is not loaded sends an empty body.
  const NodeRef bare{0, 0, 1, 5};
  auto record = std::make_unique<CaseRecord>();
  InitCaseRecord(record.get(), "无正文", &key);
  g_caseGrid.Put(bare.frame, bare.board, bare.slot, std::move(record), nullptr);
  QueueChangeEvent(NewCaseEvent(CASE_CONTENT, bare, key));
  SetChangeEventSender(RecordingSender);
  SendQueuedChangeEvents();
  ASSERT_EQ(g_sent.size(), 3u);
  EXPECT_EQ(DataTitle(g_sent[0]), "别的");
  EXPECT_TRUE(g_sent[1].data.empty());
  EXPECT_EQ(DataTitle(g_sent[2]), "无正文");
  EXPECT_EQ(DataBody(g_sent[2]), "");
}

TEST_F(ChangeEventTest, ApplicableCodes) {
  struct Row {
    uint32_t code;
    bool applicable;
  } rows[] = {{0x2310, true},  {0x2311, true},  {0x2312, false}, {0x2313, true},
              {0x2334, true},  {0x230F, false}, {0x2335, false}, {0, false},
              {0x12310, false}, {0x2350, false}};
  for (const Row& r : rows) EXPECT_EQ(IsApplicableChangeCode(r.code), r.applicable) << std::hex << r.code;

  // The same rule on the way out: a record with a foreign code is never queued.
  g_peerCount = 1;
  auto e = NewChangeEvent(ZOOM_BOARD);
  e->code = kUnusedChangeCode;
  QueueChangeEvent(std::move(e));
  EXPECT_EQ(OutgoingChangeCount(), 0);
}

std::unique_ptr<IncomingChange> Received(uint32_t code, size_t dataSize, uint8_t fill) {
  auto c = std::make_unique<IncomingChange>();
  c->event.code = code;
  c->data.assign(dataSize, fill);
  return c;
}

TEST_F(ChangeEventTest, IncomingQueueKeepsOrderAndDropsWhatCannotBeApplied) {
  QueueIncomingChange(Received(CASE_CONTENT, kChangeCaseDataSize, 0xAB));
  QueueIncomingChange(Received(SEND_IMAGE, 1000, 0xCD));
  QueueIncomingChange(Received(CASE_STATUS, 0, 0));
  // Dropped: not a change event, a case without its whole record and body.
  QueueIncomingChange(Received(0x2312, 0, 0));
  QueueIncomingChange(Received(0x2336, 0, 0));
  QueueIncomingChange(Received(NEW_CASE, kChangeCaseDataSize - 1, 0));
  QueueIncomingChange(nullptr);
  ASSERT_EQ(IncomingChangeCount(), 3);

  const IncomingChange* head = IncomingChangeHead();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->event.code, CASE_CONTENT);
  EXPECT_EQ(head->data[kChangeCaseDataSize - 1], 0xAB);
  PopIncomingChange();  // the element and its data are freed (the leak checker watches)
  EXPECT_EQ(IncomingChangeHead()->event.code, SEND_IMAGE);
  EXPECT_EQ(IncomingChangeHead()->data.size(), 1000u);
  PopIncomingChange();
  EXPECT_EQ(IncomingChangeHead()->event.code, CASE_STATUS);
  PopIncomingChange();
  EXPECT_EQ(IncomingChangeHead(), nullptr);
  PopIncomingChange();
  EXPECT_EQ(IncomingChangeCount(), 0);
}

}  // namespace
