// Map markers on a shown map card: the boxes, the clicks of the marker
// modes, the links a deleted marker takes along, and the events.
#include "board/cards/map_markers.h"
#include "board/cards/marker_boxes.h"
#include "board/cases/case_links.h"
#include "board/state/input_state.h"
#include "platform/coding.h"
#include "case_ops_fixture.h"

namespace {

class MarkerBoxesTest : public CaseOpsTest {
 protected:
  // A map card of case `slot` at (100, 100).
  CCaseView* MapCard(int slot) {
    const std::string target = MakeImage("img\\map.png", 300, 200, 0xFF80A080);
    SetImageSlot(Record(slot), 2, target);
    Record(slot)->pictureSlot = 2;
    Record(slot)->form = FORM_MAP;
    return Placed(slot, 100, 100);
  }
  void Click(int slot, int32_t operation, int x, int y) {
    input_.markerMode = MarkerMode{1, operation, slot};
    input_.hoverRegion = 100 + slot;
    MarkerClick(input_, x, y);
  }
};

TEST_F(MarkerBoxesTest, BoxesFollowTheRecordUpToFifty) {
  MakeWorkspace();
  const int m = AddCase("地图"), n = AddCase("便签");
  CaseRecord* r = Record(m);
  r->markerCount = 60;  // more than the record holds
  for (int i = 0; i < kMapMarkers; ++i) {
    r->markers[i].x = static_cast<uint16_t>(10 + i);
    r->markers[i].y = 7;
  }
  CCaseView* card = MapCard(m);
  RebuildCardMarkerBoxes(*card);
  ASSERT_EQ(card->markerBoxCount, kMapMarkers);
  EXPECT_EQ(card->markerBoxes[49].x0, 59 - 5);
  EXPECT_EQ(card->markerBoxes[49].y1, 7 + 5);
  CCaseView* note = Placed(n, 600, 100);
  note->markerBoxCount = 3;
  RebuildCardMarkerBoxes(*note);
  EXPECT_EQ(note->markerBoxCount, 0);
}

TEST_F(MarkerBoxesTest, ClicksAddAndDeleteMarkersWithTheirLinks) {
  MakeWorkspace();
  const int m = AddCase("地图"), a = AddCase("甲"), b = AddCase("乙"), c = AddCase("丙"), d = AddCase("丁");
  CCaseView* card = MapCard(m);
  g_peerCount = 2;

  // A click elsewhere than on the marked card does nothing.
  input_.markerMode = MarkerMode{1, kMarkerAdd, m};
  input_.hoverRegion = 100 + a;
  MarkerClick(input_, 150, 150);
  EXPECT_EQ(Record(m)->markerCount, 0);

  Click(m, kMarkerAdd, 150, 140);  // marker 0 at (50, 40)
  Click(m, kMarkerAdd, 158, 140);  // marker 1, 8 px to the right
  Click(m, kMarkerAdd, 200, 180);  // marker 2
  ASSERT_EQ(Record(m)->markerCount, 3);
  EXPECT_STREQ(Record(m)->markers[1].name, "map_1");
  EXPECT_EQ(card->markerBoxCount, 3);
  EXPECT_EQ(StoredRecord(m).markerCount, 3);
  std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].code, ADD_MARKER);
  EXPECT_STREQ(events[1].text, "添加位标");
  EXPECT_EQ(events[1].value, 1);
  EXPECT_EQ(events[1].x, 58);
  EXPECT_EQ(events[1].y, 40);
  EXPECT_TRUE(SameCaseKey(events[1].key, Record(m)->ownKey));
  // Each marker carries its id, in the record and the event; a later marker a later id.
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(coding::GetU64(events[i].move + kChangeMarkerIdAt), Record(m)->markerIds[i]) << i;
    const uint64_t stored = StoredRecord(m).markerIds[i];
    EXPECT_EQ(stored, Record(m)->markerIds[i]) << i;
  }
  EXPECT_NE(Record(m)->markerIds[0], 0u);
  EXPECT_GT(Record(m)->markerIds[2], Record(m)->markerIds[1]);
  EXPECT_GT(Record(m)->markerIds[1], Record(m)->markerIds[0]);
  const uint64_t firstId = Record(m)->markerIds[0], secondId = Record(m)->markerIds[1];
  // Between the two close markers the first added is hit.
  EXPECT_EQ(HitMarkerAt(*Record(m), 54, 40), 0);

  // Three links anchored at marker 0 and one at marker 1, 8 px away.
  for (int t : {a, b, c}) ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(m), Ref(t), {50, 40}), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(m), Ref(d), {58, 40}), kLinkOk);
  ASSERT_EQ(Record(m)->links.anchors[3].x, 58);
  // And a link of another case to the map anchored at marker 0.
  Placed(a, 600, 400);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(m), {50, 40}), kLinkOk);
  ASSERT_EQ(Record(a)->links.keys[0].anchorKind, kAnchorMarker);
  TakeEvents();

  Click(m, kMarkerDelete, 148, 141);
  ASSERT_EQ(Record(m)->markerCount, 2);
  EXPECT_STREQ(Record(m)->markers[0].name, "map_1");
  EXPECT_STREQ(Record(m)->markers[1].name, "map_2");
  EXPECT_EQ(card->markerBoxCount, 2);
  ASSERT_EQ(Record(m)->linkCount, 1u);
  EXPECT_TRUE(SameCaseKey(Record(m)->links.keys[0], Record(d)->ownKey));
  EXPECT_EQ(Record(m)->links.keys[0].anchorKind, kAnchorMarker);
  EXPECT_EQ(Record(a)->linkCount, 0u);  // the other case's anchored link went too
  EXPECT_EQ(StoredRecord(m).linkCount, 1u);
  EXPECT_EQ(StoredRecord(a).linkCount, 0u);
  events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, DELETE_MARKER);
  EXPECT_STREQ(events[0].text, "删除位标");
  EXPECT_EQ(events[0].value, 0);
  EXPECT_EQ(events[0].x, 48);
  // The deleted marker's id goes with it; the ids of the others move with their markers.
  EXPECT_EQ(coding::GetU64(events[0].move + kChangeMarkerIdAt), firstId);
  EXPECT_EQ(Record(m)->markerIds[0], secondId);
  EXPECT_EQ(Record(m)->markerIds[2], 0u);

  // Nothing under the point: nothing deleted, nothing sent.
  EXPECT_EQ(DeleteMarkerAt(*card, 390, 290), -1);
  EXPECT_EQ(Record(m)->markerCount, 2);
  EXPECT_TRUE(TakeEvents().empty());
}

// A delete click hits a marker within the half-open square around it
// (mx - 5 <= x < mx + 5) and names the marker and the map in the pick.
TEST_F(MarkerBoxesTest, ADeleteClickHitsAHalfOpenSquare) {
  MakeWorkspace();
  const int m = AddCase("地图");
  CCaseView* card = MapCard(m);
  struct Case { int dx, dy; bool hit; };
  for (const Case c : {Case{-5, 4, true}, Case{4, -5, true}, Case{5, 0, false}, Case{0, 5, false},
                       Case{-6, 0, false}}) {
    g_markerPick = MarkerPick{};
    if (Record(m)->markerCount == 0) Click(m, kMarkerAdd, 200, 140);  // marker 0 at (100, 40)
    ASSERT_EQ(Record(m)->markerCount, 1);
    Click(m, kMarkerDelete, card->x + 100 + c.dx, card->y + 40 + c.dy);
    EXPECT_EQ(Record(m)->markerCount, c.hit ? 0 : 1) << c.dx << "," << c.dy;
    EXPECT_EQ(SameCaseKey(g_markerPick.mapKey, Record(m)->ownKey), c.hit) << c.dx << "," << c.dy;
    EXPECT_EQ(g_markerPick.x, c.hit ? 100 : 0);
  }
}

TEST_F(MarkerBoxesTest, TheFiftyFirstMarkerIsRefused) {
  MakeWorkspace();
  const int m = AddCase("地图");
  CCaseView* card = MapCard(m);
  Record(m)->markerCount = kMapMarkers - 1;
  RebuildCardMarkerBoxes(*card);
  g_peerCount = 2;
  EXPECT_EQ(AddMarker(*card, 120, 120), kMapMarkers - 1);
  EXPECT_EQ(AddMarker(*card, 130, 120), -1);
  EXPECT_EQ(Record(m)->markerCount, kMapMarkers);
  EXPECT_EQ(card->markerBoxCount, kMapMarkers);
  EXPECT_EQ(TakeEvents().size(), 1u);
}

}  // namespace
