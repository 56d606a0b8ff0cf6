// Value sync between peers: an older peer's sync finds its case by key and
// runs the card's walk and copy over the applier's own list, on a shown
// board or not; the value changes the card's command sends give the peers
// the same files as the command.
#include <algorithm>
#include <random>

#include "apply_fixture.h"
#include "board/cases/value_order.h"
#include "board/cases/value_sync.h"
#include "collab/change_event_builders.h"
#include "collab/peer_value_sync.h"
#include "platform/coding.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "queued_events.h"
#include "storage/case_store.h"
#include "storage/store_writer.h"

namespace {

class PeerValueSyncTest : public ApplyTest {
 protected:
  // A one-way link a -> b, as the link arrays hold it.
  static void Link(const NodeRef& a, const NodeRef& b) {
    CaseRecord* r = GetCaseRecord(a);
    const uint32_t n = r->linkCount++;
    r->links.keys[n] = GetCaseRecord(b)->ownKey;
    r->links.targets[n] = b;
  }
  static void GiveValues(const NodeRef& ref, std::initializer_list<const char*> names) {
    CaseRecord* r = GetCaseRecord(ref);
    r->valueCount = 0;
    for (const char* name : names) {
      const uint16_t j = r->valueCount++;
      std::strncpy(r->valueNames[j], name, sizeof r->valueNames[j]);
      r->values[j] = 100 + j;
      r->overlayValues[j].amount = 10 + j;
    }
  }
  // A sync asking every copy to repeat it, as a peer that marks nothing
  // sends it.
  static IncomingChange Sync(uint32_t code, const NodeRef& ref) {
    IncomingChange change = Event(code, ref);
    change.event.value = 100 + ref.slot;
    std::memset(change.event.move + kChangeOrderedMarkAt, 0, sizeof kChangeOrderedMark);
    return change;
  }
  // Thirty values with names that fill their field and whole stacked
  // entries: the largest a list holds. Without ids: a list from before
  // them.
  static void GiveLargestValues(const NodeRef& ref, const char* format, bool ids) {
    CaseRecord* r = GetCaseRecord(ref);
    for (int j = 0; j < kNamedValues; ++j) {
      std::snprintf(r->valueNames[j], sizeof r->valueNames[j], format, j);
      r->values[j] = 100 + j;
      r->overlayValues[j].amount = j + 1;
      for (size_t k = 0; k < sizeof r->overlayValues[j].unused; ++k)
        r->overlayValues[j].unused[k] = static_cast<uint8_t>(j + k + 1);
      r->valueCount = static_cast<uint16_t>(j + 1);
      if (ids) GiveNewValueId(*r, j);
    }
  }
  static std::string RecordFile(const NodeRef& ref) {
    const CaseRecord* r = GetCaseRecord(ref);
    std::string path, bytes;
    EXPECT_EQ(ObjectKeyToPath(r->ownKey.kind, &path, &r->ownKey, 0), kPathBuilt);
    FinishStoreWrites();
    EXPECT_TRUE(ReadWholeFile(path, &bytes));
    return bytes;
  }
};

TEST_F(PeerValueSyncTest, LinkedChangeWalksFromTheKeyedCaseOverTheAppliersList) {
  const NodeRef a = Add("A", 1, 0), b = Add("B", 1, 0), c = Add("C", 1, 1), d = Add("D", 1, 0);
  Link(a, b);
  Link(b, c);
  Link(c, a);
  GiveValues(a, {"人", "钱"});
  ASSERT_EQ(ApplyChange(Sync(SYNC_LINKED_VALUES, a)), kApplyDone);

  EXPECT_TRUE(SameCase(g_syncRoot, a));
  ASSERT_EQ(g_syncVisited.count, 3);
  EXPECT_TRUE(SameCase(g_syncVisited.entries[2], c));
  for (const NodeRef& target : {b, c}) {
    const CaseRecord stored = StoredRecord(target.slot, target.board, target.frame);
    EXPECT_EQ(stored.valueCount, 2);
    EXPECT_STREQ(stored.valueNames[1], "钱");
    EXPECT_EQ(+stored.overlayValues[1].amount, 11);
  }
  EXPECT_EQ(GetCaseRecord(d)->valueCount, 0);

  // A root without links, and one without values, change nothing.
  const auto before = SnapshotAll();
  ASSERT_EQ(ApplyChange(Sync(SYNC_LINKED_VALUES, d)), kApplyDone);
  EXPECT_EQ(g_syncVisited.count, 1);
  GetCaseRecord(a)->valueCount = 0;
  const auto emptied = SnapshotAll();
  ASSERT_EQ(ApplyChange(Sync(SYNC_LINKED_VALUES, a)), kApplyDone);
  EXPECT_EQ(SnapshotAll(), emptied);
  GetCaseRecord(a)->valueCount = 2;
  EXPECT_EQ(SnapshotAll(), before);
}

TEST_F(PeerValueSyncTest, BoardChangeStaysInTheSourcesFrameAndRefreshesTheShownCards) {
  Show(1, 1);
  const NodeRef source = Add("源", 1, 1);
  const NodeRef other = Add("同板", 1, 1);
  const NodeRef twin = Add("零帧", 0, 1);  // board 1 of frame 0
  Add("零帧二", 0, 1);
  GiveValues(source, {"甲"});
  const auto sourceBefore = Snapshot(source), twinBefore = Snapshot(twin);
  g_caseViews[other.slot]->pageScroll[kPageValues].thumbPosition = 7;
  ASSERT_EQ(ApplyChange(Sync(SYNC_BOARD_VALUES, source)), kApplyDone);
  EXPECT_EQ(g_syncVisited.count, 1);
  EXPECT_EQ(StoredRecord(other.slot, other.board, other.frame).valueCount, 1);
  EXPECT_STREQ(GetCaseRecord(other)->valueNames[0], "甲");
  EXPECT_EQ(Snapshot(source), sourceBefore);
  EXPECT_EQ(Snapshot(twin), twinBefore);
  EXPECT_EQ(g_caseViews[other.slot]->pageScroll[kPageValues].thumbPosition, 0);
}

// A peer may send the sync without the case's key: the case at the
// event's place is the source.
TEST_F(PeerValueSyncTest, WithoutAKeyTheCaseAtTheEventsPlaceIsTheSource) {
  const NodeRef a = Add("A", 1, 0), b = Add("B", 1, 0);
  Link(a, b);
  GiveValues(a, {"人"});
  for (uint32_t code : {uint32_t{SYNC_LINKED_VALUES}, uint32_t{SYNC_BOARD_VALUES}}) {
    GetCaseRecord(b)->valueCount = 0;
    IncomingChange change = Sync(code, a);
    change.event.key = ObjectKey{};
    ASSERT_EQ(ApplyChange(change), kApplyDone);
    EXPECT_TRUE(SameCase(g_syncRoot, a));
    EXPECT_EQ(StoredRecord(b.slot, b.board, b.frame).valueCount, 1);
  }
}

// Every peer must hold the same cases after a sync: the value changes the
// card's command queues, applied on another copy, write byte for byte the
// same record files as the command, a name that fills its whole field
// included; the peers are not asked to repeat the copy.
TEST_F(PeerValueSyncTest, CardCommandAndPeersChangeWriteTheSameFiles) {
  ManualClock clock;  // the saves stamp the same time
  g_peerCount = 1;
  Show(1, 0);
  const NodeRef a = Add("A", 1, 0), b = Add("B", 1, 0), c = Add("C", 1, 1), d = Add("D", 1, 0);
  Link(a, b);
  Link(b, c);
  Link(c, a);
  GiveValues(a, {"人", "ABCDEFGHIJKLMNOP", "钱"});
  GiveValues(b, {"人"});                  // one value already the source's
  GiveValues(c, {"x", "y", "z", "w"});  // more values than the source
  std::vector<std::pair<NodeRef, CaseRecord>> start;
  for (const NodeRef& ref : {a, b, c, d}) start.emplace_back(ref, *GetCaseRecord(ref));
  const auto reset = [&] {
    for (const auto& [ref, record] : start) {
      *GetCaseRecord(ref) = record;
      ASSERT_EQ(SaveCaseRecord(0, ref), kCaseOk);
    }
  };
  const auto files = [&] {
    std::vector<std::string> out;
    for (const auto& entry : start) out.push_back(RecordFile(entry.first));
    return out;
  };
  CCaseView* card = g_caseViews[a.slot];
  ASSERT_NE(card, nullptr);

  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked" : "board");
    reset();
    const auto initial = files();
    TakeQueuedEvents();
    QueueValueSyncChanges(linked ? WalkAndSyncLinked(*card) : CollectAndSyncBoard(*card));
    const auto byCard = files();
    EXPECT_NE(byCard, initial);
    // The changes of both targets it changed (c and b: a name, three adds
    // and a delete between them) fit the sync itself, which a peer that
    // marks nothing repeats.
    const std::vector<ChangeEvent> events = TakeQueuedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, linked ? SYNC_LINKED_VALUES : SYNC_BOARD_VALUES);
    EXPECT_TRUE(SameCase(events[0].where, a));
    reset();
    for (const ChangeEvent& event : events) EXPECT_EQ(ApplyChange(IncomingChange{event, {}}), kApplyDone);
    EXPECT_EQ(files(), byCard);
  }
}

// A peer from before the value ids goes by each change's index and lands
// the number an edit carries: when nothing crosses the sync, the changes
// leave it the values the command left here, a target with more values
// than the source and one with fewer alike.
TEST_F(PeerValueSyncTest, APeerGoingByIndexEndsWithTheCommandsValues) {
  g_peerCount = 1;
  Show(1, 0);
  const NodeRef a = Add("A", 1, 0), b = Add("B", 1, 0), c = Add("C", 1, 0);
  Link(a, b);
  Link(a, c);
  GiveValues(a, {"人", "钱", "车"});
  GiveValues(b, {"x", "钱", "y", "z", "w"});
  GiveValues(c, {"x"});
  const CaseRecord startB = *GetCaseRecord(b), startC = *GetCaseRecord(c);
  CCaseView* card = g_caseViews[a.slot];
  ASSERT_NE(card, nullptr);
  TakeQueuedEvents();
  QueueValueSyncChanges(WalkAndSyncLinked(*card));
  const CaseRecord byCardB = *GetCaseRecord(b), byCardC = *GetCaseRecord(c);
  EXPECT_EQ(byCardB.valueCount, 3);
  EXPECT_EQ(byCardC.valueCount, 3);

  *GetCaseRecord(b) = startB;
  *GetCaseRecord(c) = startC;
  for (ChangeEvent event : TakeQueuedEvents()) {
    std::memset(event.move, 0, sizeof event.move);  // no stamp, no id, no flag
    EXPECT_EQ(ApplyChange(IncomingChange{event, {}}), kApplyDone);
  }
  for (const auto& [ref, byCard] : {std::pair{b, byCardB}, std::pair{c, byCardC}}) {
    const CaseRecord* r = GetCaseRecord(ref);
    ASSERT_EQ(r->valueCount, byCard.valueCount);
    EXPECT_EQ(std::memcmp(r->valueNames, byCard.valueNames, sizeof r->valueNames), 0);
    EXPECT_EQ(std::memcmp(r->values, byCard.values, sizeof r->values), 0);
    EXPECT_EQ(std::memcmp(r->overlayValues, byCard.overlayValues, sizeof r->overlayValues), 0);
  }
}

// The largest lists (thirty values with names that fill their field and
// whole stacked entries) onto a target without values, one with thirty
// values of its own and one with values from before the ids take several
// events, and a copy applying them ends with the command's records,
// whatever the source holds there: the names and entries travel with the
// sync (once, in its table), so a source another copy changed meanwhile
// changes nothing the targets end with.
TEST_F(PeerValueSyncTest, TheLargestListsEndAlikeWhateverTheSourceHoldsThere) {
  ManualClock clock;
  g_peerCount = 1;
  Show(1, 0);
  const NodeRef a = Add("A", 1, 0), b = Add("B", 1, 0), c = Add("C", 1, 0), d = Add("D", 1, 0);
  GiveLargestValues(a, "value-name-%04d", true);
  GiveLargestValues(c, "other-name-%04d", true);
  GiveLargestValues(d, "older-name-%04d", false);
  for (const NodeRef& target : {b, c, d}) Link(a, target);
  const CaseRecord startA = *GetCaseRecord(a);
  std::vector<std::pair<NodeRef, CaseRecord>> start;
  for (const NodeRef& ref : {b, c, d}) start.emplace_back(ref, *GetCaseRecord(ref));
  const auto reset = [&] {
    for (const auto& [ref, record] : start) *GetCaseRecord(ref) = record;
  };
  TakeQueuedEvents();
  QueueValueSyncChanges(WalkAndSyncLinked(*g_caseViews[a.slot]));
  std::vector<std::string> byCard;
  for (const auto& entry : start) byCard.push_back(RecordFile(entry.first));
  const std::vector<ChangeEvent> events = TakeQueuedEvents();
  ASSERT_GT(events.size(), 3u);
  EXPECT_EQ(events[0].code, SYNC_LINKED_VALUES);
  for (size_t i = 1; i < events.size(); ++i) EXPECT_TRUE(IsValueSyncCarrier(events[i]));

  reset();
  for (const ChangeEvent& event : events) EXPECT_EQ(ApplyChange(IncomingChange{event, {}}), kApplyDone);
  for (size_t i = 0; i < start.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetCaseRecord(start[i].first)->valueCount, kNamedValues);
    EXPECT_EQ(RecordFile(start[i].first), byCard[i]);
  }

  reset();
  GetCaseRecord(a)->valueCount = 10;
  std::strcpy(GetCaseRecord(a)->valueNames[0], "changed");
  for (const ChangeEvent& event : events) EXPECT_EQ(ApplyChange(IncomingChange{event, {}}), kApplyDone);
  for (size_t i = 0; i < start.size(); ++i) EXPECT_EQ(RecordFile(start[i].first), byCard[i]);
  *GetCaseRecord(a) = startA;
}

// A board's worth of targets of the largest lists (none, thirty of their
// own, thirty from before the ids) takes at most one event per target: the
// source's names travel once, as the sync's table, and each step names its
// entry. A copy lands the sender's records with each sync's own table,
// though two syncs' events arrive interleaved; a sync whose table did not
// arrive leaves its targets as they were; and a sync lands though its source
// is not here (deleted while it travelled).
TEST_F(PeerValueSyncTest, TheLargestListsTakeAtMostAnEventPerTargetAndLandOnlyWithTheirOwnTable) {
  ManualClock clock;
  g_peerCount = 1;
  Show(1, 0);
  const NodeRef sources[2] = {Add("A", 1, 0), Add("E", 1, 0)};
  std::vector<NodeRef> targets[2];
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 6; ++k) {
      const NodeRef target = Add("T", 1, 0);
      if (k % 3 == 1) GiveLargestValues(target, "held-value-%04d", true);
      if (k % 3 == 2) GiveLargestValues(target, "older-name-%04d", false);
      Link(sources[s], target);
      targets[s].push_back(target);
    }
  }
  GiveLargestValues(sources[0], "value-name-%04d", true);
  GiveLargestValues(sources[1], "other-list-%04d", true);
  std::vector<std::pair<NodeRef, CaseRecord>> start;
  for (const auto& list : targets)
    for (const NodeRef& ref : list) start.emplace_back(ref, *GetCaseRecord(ref));
  const auto reset = [&] {
    for (const auto& [ref, record] : start) {
      *GetCaseRecord(ref) = record;
      ASSERT_EQ(SaveCaseRecord(0, ref), kCaseOk);
    }
  };
  const auto files = [](const std::vector<NodeRef>& list) {
    std::vector<std::string> out;
    for (const NodeRef& ref : list) out.push_back(RecordFile(ref));
    return out;
  };

  struct Row {
    const char* name;
    bool firstEventLost;  // of the first sync
    bool sourcesGone;
  };
  for (const Row& row : {Row{"interleaved", false, false}, Row{"the first sync's first event lost", true, false},
                         Row{"the sources not here", false, true}}) {
    SCOPED_TRACE(row.name);
    // Each row syncs afresh: a sync's table is kept by its own id.
    reset();
    const std::vector<std::string> before[2] = {files(targets[0]), files(targets[1])};
    std::vector<ChangeEvent> sent[2];
    std::vector<std::string> byCard[2];
    for (int s = 0; s < 2; ++s) {
      TakeQueuedEvents();
      QueueValueSyncChanges(WalkAndSyncLinked(*g_caseViews[sources[s].slot]));
      sent[s] = TakeQueuedEvents();
      byCard[s] = files(targets[s]);
      ASSERT_FALSE(sent[s].empty());
      EXPECT_LE(sent[s].size(), targets[s].size());
      EXPECT_EQ(sent[s][0].code, SYNC_LINKED_VALUES);
      EXPECT_EQ(sent[s][0].value, 100 + sources[s].slot);
    }

    reset();
    const ObjectKey keys[2] = {GetCaseRecord(sources[0])->ownKey, GetCaseRecord(sources[1])->ownKey};
    if (row.sourcesGone)
      for (const NodeRef& source : sources) GetCaseRecord(source)->ownKey.serial ^= 0x5A5A;
    for (size_t i = 0; i < std::max(sent[0].size(), sent[1].size()); ++i) {
      for (int s = 0; s < 2; ++s) {
        if (i < sent[s].size() && !(s == 0 && i == 0 && row.firstEventLost)) {
          EXPECT_EQ(ApplyChange(IncomingChange{sent[s][i], {}}), kApplyDone);
        }
      }
    }
    for (int s = 0; s < 2; ++s) GetCaseRecord(sources[s])->ownKey = keys[s];
    EXPECT_EQ(files(targets[0]), row.firstEventLost ? before[0] : byCard[0]);
    EXPECT_EQ(files(targets[1]), byCard[1]);
  }
}

// Damaged bytes in a copy's sync events are read no further than they
// hold together, and never leave a list longer than its room or a name
// running past its field.
TEST_F(PeerValueSyncTest, DamagedSyncBytesLeaveEveryListWithinItsFields) {
  g_peerCount = 1;
  Show(1, 0);
  const NodeRef a = Add("A", 1, 0);
  std::vector<NodeRef> targets;
  for (int k = 0; k < 4; ++k) {
    targets.push_back(Add("T", 1, 0));
    if (k % 2) GiveLargestValues(targets.back(), "held-value-%04d", k == 1);
    Link(a, targets.back());
  }
  GiveLargestValues(a, "value-name-%04d", true);
  TakeQueuedEvents();
  QueueValueSyncChanges(WalkAndSyncLinked(*g_caseViews[a.slot]));
  const std::vector<ChangeEvent> sent = TakeQueuedEvents();
  ASSERT_FALSE(sent.empty());
  std::mt19937 random(8276);
  for (int round = 0; round < 200; ++round) {
    for (ChangeEvent event : sent) {
      auto* bytes = reinterpret_cast<uint8_t*>(&event);
      for (int n = 0; n < 6; ++n)
        bytes[offsetof(ChangeEvent, text) + random() % (offsetof(ChangeEvent, move) + kChangeOrderedMarkAt -
                                                        offsetof(ChangeEvent, text))] = static_cast<uint8_t>(random());
      ApplyChange(IncomingChange{event, {}});
    }
  }
  for (const NodeRef& ref : targets) {
    const CaseRecord* r = GetCaseRecord(ref);
    ASSERT_LE(r->valueCount, kNamedValues);
    for (int j = 0; j < r->valueCount; ++j) EXPECT_TRUE(std::memchr(r->valueNames[j], 0, 16)) << j;
  }
}

// A sync's edit of a value sets its name and stacked entry and leaves its
// number and the number's stamp; an edit without the flag (any other edit,
// or an older peer's) still sets the number.
TEST_F(PeerValueSyncTest, ASyncsEditLeavesTheValuesNumberAlone) {
  const NodeRef a = Add("A", 1, 0);
  GiveValues(a, {"旧"});
  CaseRecord* r = GetCaseRecord(a);
  r->valueOrder[0] = NamedValueOrder{0x1234, 50};
  r->valueNameStamps[0] = 50;
  IncomingChange edit = Event(EDIT_VALUE, a);
  std::strcpy(edit.event.text, "新");
  coding::PutI32(reinterpret_cast<uint8_t*>(edit.event.name) + kChangeNamedValueAt, 99);
  coding::PutI32(reinterpret_cast<uint8_t*>(edit.event.name) + kChangeStackedEntryAt, 7);
  SetChangeEventValueId(edit.event, 0x1234);
  SetChangeEventFieldStamp(edit.event, 60);
  SetChangeEventValueNameOnly(edit.event);
  ASSERT_EQ(ApplyChange(edit), kApplyDone);
  EXPECT_STREQ(r->valueNames[0], "新");
  EXPECT_EQ(+r->overlayValues[0].amount, 7);
  EXPECT_EQ(r->valueNameStamps[0], 60u);
  EXPECT_EQ(r->values[0], 100);
  EXPECT_EQ(r->valueOrder[0].changed, 50u);

  coding::PutU32(edit.event.move + kChangeValueNameOnlyAt, 0);
  SetChangeEventFieldStamp(edit.event, 70);
  ASSERT_EQ(ApplyChange(edit), kApplyDone);
  EXPECT_EQ(r->values[0], 99);
  EXPECT_EQ(r->valueOrder[0].changed, 70u);
}

}  // namespace
