// Links between cases: toggling, the four arrays kept aligned, the full
// list, marker-anchored links, unlinking and the slot repairs, checked on
// the records and on the files.
#include "board/cards/map_markers.h"
#include "board/cases/case_links.h"
#include "board/cases/link_repairs.h"
#include "board_fixture.h"
#include "storage/entry_list.h"

namespace {

class CaseLinksTest : public BoardTest {
 protected:
  static NodeRef Ref(int slot, int board = 0, int frame = 0) { return NodeRef{0, frame, board, slot}; }
  static void AddMarker(CaseRecord* r, uint16_t x, uint16_t y) {
    r->markers[r->markerCount].x = x;
    r->markers[r->markerCount].y = y;
    ++r->markerCount;
  }
  // Link i names the case at `slot` in all four arrays.
  static void ExpectLink(const CaseRecord& r, uint32_t i, int slot, uint16_t closeness) {
    const CaseRecord* target = Record(slot);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(SameCaseKey(r.links.keys[i], target->ownKey));
    EXPECT_EQ(r.links.targets[i].slot, slot);
    EXPECT_EQ(r.links.anchors[i].x, kAnchorNone);
    EXPECT_EQ(r.links.attributes[i].closeness, closeness);
  }
};

TEST_F(CaseLinksTest, ToggleKeepsTheFourArraysAligned) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙"), c = AddCase("丙"), d = AddCase("丁"), e = AddCase("戊");
  for (int t : {b, c, d}) ASSERT_EQ(LinkCases(1, kLinkDragTag, 0, Ref(a), Ref(t)), kLinkOk);
  CaseRecord* r = Record(a);
  ASSERT_EQ(r->linkCount, 3u);
  EXPECT_EQ(r->links.keys[0].tag & 0xFF, kLinkDragTag);
  r->links.attributes[0].closeness = 1;
  r->links.attributes[1].closeness = 0;
  r->links.attributes[1].unused[0] = 7;

  // Linking again removes (toggle): [b close, c loose, d] loses b.
  ASSERT_EQ(LinkCases(1, kLinkDragTag, 0, Ref(a), Ref(b)), kLinkOk);
  ASSERT_EQ(r->linkCount, 2u);
  ExpectLink(*r, 0, c, 0);
  EXPECT_EQ(r->links.attributes[0].unused[0], 7);
  ExpectLink(*r, 1, d, 0);
  // The vacated entry is cleared in every array, and a new link starts loose.
  CaseRecord zero{};
  EXPECT_EQ(std::memcmp(&r->links.keys[2], &zero.links.keys[2], 16), 0);
  EXPECT_EQ(std::memcmp(&r->links.targets[2], &zero.links.targets[2], 16), 0);
  EXPECT_EQ(std::memcmp(&r->links.anchors[2], &zero.links.anchors[2], 16), 0);
  EXPECT_EQ(std::memcmp(&r->links.attributes[2], &zero.links.attributes[2], 16), 0);
  ASSERT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(e)), kLinkOk);
  ExpectLink(*r, 2, e, 0);

  // Saved at once.
  const CaseRecord stored = StoredRecord(a);
  EXPECT_EQ(stored.linkCount, 3u);
  EXPECT_EQ(stored.links.targets[2].slot, e);

  // Other modes and unloaded cases change nothing.
  EXPECT_EQ(LinkCases(0, 0, 0, Ref(a), Ref(b)), kLinkOk);
  EXPECT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(40)), kLinkRefused);
  EXPECT_EQ(r->linkCount, 3u);
}

TEST_F(CaseLinksTest, FullListRefusesWithoutSaving) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙");
  CaseRecord* r = Record(a);
  r->linkCount = kLinkSlots;  // only in memory: the file keeps 0 links
  EXPECT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(b)), kLinkOk);
  EXPECT_EQ(r->linkCount, kLinkSlots);
  EXPECT_EQ(StoredRecord(a).linkCount, 0u);
}

TEST_F(CaseLinksTest, SameSecondTargetsAreToldApartBySerial) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙"), c = AddCase("丙");
  // Force b and c into the same second; only their serials differ.
  Record(c)->ownKey.second = Record(b)->ownKey.second;
  Record(c)->ownKey.minute = Record(b)->ownKey.minute;
  Record(c)->ownKey.hour = Record(b)->ownKey.hour;
  Record(c)->ownKey.day = Record(b)->ownKey.day;
  Record(c)->ownKey.month = Record(b)->ownKey.month;
  Record(c)->ownKey.year = Record(b)->ownKey.year;
  ASSERT_NE(Record(b)->ownKey.serial, Record(c)->ownKey.serial);
  ASSERT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(b)), kLinkOk);
  EXPECT_EQ(FindLink(Record(a), Record(c)->ownKey), -1);
  ASSERT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(c)), kLinkOk);
  EXPECT_EQ(Record(a)->linkCount, 2u);
  EXPECT_EQ(FindLink(Record(a), Record(c)->ownKey), kLinkCode + 1);
}

TEST_F(CaseLinksTest, MapLinksAnchorAtTheMarkerUnderThePoint) {
  MakeWorkspace(2);
  const int a = AddCase("甲"), map = AddCase("地图"), other = AddCase("乙", 1);
  CaseRecord* m = Record(map);
  m->form = FORM_MAP;
  AddMarker(m, 100, 40);
  AddMarker(m, 200, 80);

  // A point within the half-open square of a marker anchors there.
  ASSERT_EQ(LinkCases(1, kLinkDragTag, 0, Ref(a), Ref(map), {95, 44}), kLinkOk);
  const CaseRecord* r = Record(a);
  EXPECT_EQ(r->links.keys[0].anchorKind, kAnchorMarker);
  EXPECT_EQ(r->links.anchors[0].x, 100);
  EXPECT_EQ(r->links.anchors[0].y, 40);
  EXPECT_EQ(FindAnchoredLink(r, m->ownKey, 100, 40), kLinkCode);
  // From the map's side (anchor kind 3) the map's own marker anchors it.
  ASSERT_EQ(LinkCases(1, kLinkDragTag, kAnchorMarker, Ref(map), Ref(a), {203, 76}), kLinkOk);
  EXPECT_EQ(m->links.anchors[0].x, 200);
  EXPECT_EQ(m->links.keys[0].anchorKind, kAnchorMarker);
  // No marker under the point: a plain link, never marker -1.
  ASSERT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(map)), kLinkOk);  // toggles the first off
  ASSERT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(map), {105, 40}), kLinkOk);
  EXPECT_EQ(r->links.keys[0].anchorKind, kAnchorPlain);
  EXPECT_EQ(r->links.anchors[0].x, kAnchorNone);
  // A case off the shown board anchors alike: a peer's link lands on every copy.
  ASSERT_EQ(LinkCases(1, 0, 0, Ref(other, 1), Ref(map), {100, 40}), kLinkOk);
  EXPECT_EQ(FindAnchoredLink(Record(other, 1), m->ownKey, 100, 40), kLinkCode);
}

TEST_F(CaseLinksTest, DeletingAMarkerRemovesItsAnchoredLinks) {
  MakeWorkspace();
  const int map = AddCase("地图"), a = AddCase("甲"), b = AddCase("乙"), c = AddCase("丙");
  CaseRecord* m = Record(map);
  m->form = FORM_MAP;
  AddMarker(m, 100, 40);
  AddMarker(m, 200, 80);
  std::snprintf(m->markers[1].name, sizeof m->markers[1].name, "map_1");
  ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(map), Ref(a), {100, 40}), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(map), Ref(b), {200, 80}), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(map), Ref(c), {101, 41}), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(map), {100, 40}), kLinkOk);

  EXPECT_EQ(DeleteMapMarkerAt(300, 300, Ref(map)), kMarkerNone);
  ASSERT_EQ(DeleteMapMarkerAt(98, 42, Ref(map)), kMarkerOk);
  ASSERT_EQ(m->linkCount, 1u);
  EXPECT_TRUE(SameCaseKey(m->links.keys[0], Record(b)->ownKey));
  ASSERT_EQ(m->markerCount, 1);
  EXPECT_STREQ(m->markers[0].name, "map_1");
  EXPECT_EQ(m->markers[1].x, 0);
  const CaseRecord stored = StoredRecord(map);
  EXPECT_EQ(stored.markerCount, 1);
  EXPECT_EQ(stored.linkCount, 1u);

  // The other cases' links anchored at the picked marker go board-wide.
  EXPECT_EQ(g_markerPick.x, 100);
  ASSERT_EQ(RemoveMarkerLinksOnBoard(Ref(0)), kMarkerOk);
  EXPECT_EQ(Record(a)->linkCount, 0u);
  EXPECT_EQ(StoredRecord(a).linkCount, 0u);
}

TEST_F(CaseLinksTest, ShownCardsFollowLinkChanges) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙");
  CCaseView* card = Card(a);
  ASSERT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(b)), kLinkOk);
  ASSERT_EQ(card->links.count, 1);
  EXPECT_EQ(card->links.targets[0].slot, b);
  EXPECT_EQ(card->links.timeKeys[0], ObjectTimeKey(Record(b)->ownKey));
  ASSERT_EQ(LinkCases(1, 0, 0, Ref(a), Ref(b)), kLinkOk);
  EXPECT_EQ(card->links.count, 0);
  EXPECT_EQ(Record(a)->linkCount, 0u);
}

TEST_F(CaseLinksTest, UnlinkAllFromRemovesOnlyTheBackLinks) {
  MakeWorkspace();
  const int x = AddCase("甲"), a = AddCase("乙"), b = AddCase("丙");
  EXPECT_EQ(UnlinkAllFrom(Ref(x)), kLinkRefused);
  for (int t : {a, b}) {
    ASSERT_EQ(LinkCases(1, 3, 0, Ref(x), Ref(t)), kLinkOk);
    ASSERT_EQ(LinkCases(1, 3, 0, Ref(t), Ref(x)), kLinkOk);
  }
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(b)), kLinkOk);
  ASSERT_EQ(UnlinkAllFrom(Ref(x)), kLinkOk);
  EXPECT_EQ(Record(x)->linkCount, 2u);
  ASSERT_EQ(Record(a)->linkCount, 1u);
  EXPECT_TRUE(SameCaseKey(Record(a)->links.keys[0], Record(b)->ownKey));
  EXPECT_EQ(Record(b)->linkCount, 0u);
  EXPECT_EQ(StoredRecord(a).linkCount, 1u);
  EXPECT_EQ(StoredRecord(b).linkCount, 0u);
}

// Slot shifts on a board of frame 1 (not the shown frame): the repairs look
// at the case's own frame.
TEST_F(CaseLinksTest, RepairsFollowShiftedSlotsInTheCasesOwnFrame) {
  MakeWorkspace(2, 2);
  const int gone = AddCase("去", 0, kKindCaseObject, 1);
  const int x = AddCase("甲", 0, kKindCaseObject, 1);
  const int a = AddCase("乙", 0, kKindCaseObject, 1);
  const int far = AddCase("丙", 1, kKindCaseObject, 1);
  const NodeRef rx = Ref(x, 0, 1), ra = Ref(a, 0, 1), rf = Ref(far, 1, 1);
  for (NodeRef t : {ra, rf}) {
    ASSERT_EQ(LinkCases(1, 3, 0, rx, t), kLinkOk);
    ASSERT_EQ(LinkCases(1, 3, 0, t, rx), kLinkOk);
  }
  // Case `gone` leaves slot 0: the board's keys and the grid shift down.
  BoardRecord* board = GetBoardRecord(1, 0);
  RemoveEntryAt(board->caseKeys, board->caseCount, static_cast<uint32_t>(gone));
  --board->caseCount;
  g_caseGrid.Take(1, 0, gone);
  for (int s = gone + 1; s <= a; ++s) {
    LoadedCase moved = g_caseGrid.Take(1, 0, s);
    g_caseGrid.Put(1, 0, s - 1, std::move(moved.record), std::move(moved.body));
  }
  const NodeRef nx = Ref(x - 1, 0, 1), na = Ref(a - 1, 0, 1);

  RepairLinksOfBoard(1, 0);
  const CaseRecord* px = GetCaseRecord(nx);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px->links.targets[0].slot, na.slot);
  EXPECT_EQ(px->links.targets[1].slot, far);  // another board: untouched slot
  EXPECT_EQ(GetCaseRecord(na)->links.targets[0].slot, nx.slot);
  // The case on the other board has its back link pointed at x's new slot.
  EXPECT_EQ(GetCaseRecord(rf)->links.targets[0].slot, nx.slot);
  EXPECT_EQ(StoredRecord(far, 1, 1).links.targets[0].slot, nx.slot);
  EXPECT_EQ(StoredRecord(nx.slot, 0, 1).links.targets[0].slot, na.slot);
}

}  // namespace
