// Two copies change one case's markers, link flags or picture zoom at the
// same moment (or a second apart), each as its own commands do, and then
// receive each other's changes; two more copies receive both in either
// order. Every copy must end with the same records. The copies are
// simulated in one workspace: each copy's case takes the grid's place
// while that copy acts. The case lies on a board that is not shown.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apply_fixture.h"
#include "board/cards/map_markers.h"
#include "board/cards/marker_boxes.h"
#include "board/cases/case_links.h"
#include "board/cases/content_order.h"
#include "board/cases/link_drag.h"
#include "board/cases/stored_case_changes.h"
#include "board/state/board_events.h"
#include "platform/clock.h"
#include "platform/coding.h"

namespace {

using Copy = std::vector<char>;

class MarkerLinkOrderTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    g_peerCount = 1;
    Show(0, 0);
    map_ = Add("地图", 0, 1);
    x_ = Add("甲", 0, 1);
    y_ = Add("乙", 0, 1);
  }

 public:  // the table rows below act through these
  CaseRecord& Map() const { return *GetCaseRecord(map_); }

  // A copy holds the records of the map case and the two cases it may link.
  std::vector<NodeRef> Cases() const { return {map_, x_, y_}; }
  void Become(const Copy& copy) const {
    size_t at = 0;
    for (const NodeRef& ref : Cases()) {
      std::memcpy(GetCaseRecord(ref), copy.data() + at, offsetof(CaseRecord, bodyLinkWord));
      at += kCaseRecordSize;
    }
  }
  Copy Take() const {
    Copy copy;
    for (const NodeRef& ref : Cases()) {
      const auto* r = reinterpret_cast<const char*>(GetCaseRecord(ref));
      copy.insert(copy.end(), r, r + kCaseRecordSize);
    }
    return copy;
  }

  // Link `i` of the map case to `to`, anchored at (ax, ay) or plain.
  void PutLink(uint32_t i, const NodeRef& to, int32_t ax = -1, int32_t ay = -1) const {
    CaseRecord& r = Map();
    r.links.keys[i] = GetCaseRecord(to)->ownKey;
    r.links.keys[i].anchorKind = ax < 0 ? kAnchorPlain : kAnchorMarker;
    r.links.targets[i] = to;
    r.links.anchors[i].x = static_cast<uint16_t>(ax < 0 ? kAnchorNone : ax);
    r.links.anchors[i].y = static_cast<uint16_t>(ay < 0 ? kAnchorNone : ay);
    if (r.linkCount <= i) r.linkCount = i + 1;
  }

  // What each copy's commands do: change the case here, then the event
  // they send.
  IncomingChange AddMarkerHere(int32_t x, int32_t y) const {
    const int32_t n = Map().markerCount;
    const uint64_t id = NewMarkerId(Map());
    EXPECT_EQ(AddMapMarker(x, y, map_, id, n), kStoredChangeOk);
    IncomingChange change = Event(ADD_MARKER, map_);
    change.event.value = n;
    change.event.x = x;
    change.event.y = y;
    coding::PutU64(change.event.move + kChangeMarkerIdAt, id);
    return change;
  }
  IncomingChange DeleteMarkerHere(int32_t x, int32_t y) const {
    const int32_t m = HitMarkerAt(Map(), x, y);
    EXPECT_GE(m, 0);
    const uint64_t id = m < 0 ? 0 : Map().markerIds[m];
    EXPECT_EQ(DeleteMapMarkerAt(x, y, map_), kMarkerOk);
    RemoveMarkerLinksOnBoard(map_);
    IncomingChange change = Event(DELETE_MARKER, map_);
    change.event.value = m;
    change.event.x = x;
    change.event.y = y;
    coding::PutU64(change.event.move + kChangeMarkerIdAt, id);
    return change;
  }
  IncomingChange SetClosenessHere(int32_t line, uint16_t closeness) const {
    LinkAttributes& entry = Map().links.attributes[line];
    entry.closeness = closeness;
    const uint64_t stamp = StampLinkFlags(entry);
    IncomingChange change = Event(LINK_FLAGS, map_);
    FillLinkFlagsEvent(change.event, Map(), line, stamp);
    return change;
  }
  // A link drag from the map case dropped on `to`, as the drop makes it.
  IncomingChange LinkHere(const NodeRef& to) const {
    LinkDragRecord drag{};
    drag.mode = 1;
    drag.kind = kDragFromCard;
    drag.caseKey = Map().ownKey;
    drag.caseRef = map_;
    drag.targetKey = GetCaseRecord(to)->ownKey;
    drag.target = to;
    drag.anchorX = drag.anchorY = drag.dropX = drag.dropY = -1;
    drag.linkId = NewLinkId(map_, to);
    EXPECT_EQ(ApplyLinkDrop(drag, kLinkDragTag, kLinkDragTag), kLinkDropOk);
    IncomingChange change = Event(ADD_LINK);
    std::memcpy(change.event.link, &drag, sizeof drag);
    return change;
  }
  // A link drag from `from` dropped on the map card at (x, y) relative to
  // it, made with the board shown as every drop is; the record says whether
  // the link took a marker.
  IncomingChange LinkToMapHere(const NodeRef& from, int32_t x, int32_t y) const {
    Show(0, 1);
    LinkDragRecord drag{};
    drag.mode = 1;
    drag.kind = kDragFromCard;
    drag.caseKey = GetCaseRecord(from)->ownKey;
    drag.caseRef = from;
    drag.targetKey = Map().ownKey;
    drag.target = map_;
    drag.dropX = drag.dropY = -1;
    drag.anchorX = x;
    drag.anchorY = y;
    drag.linkId = NewLinkId(from, map_);
    EXPECT_EQ(ApplyLinkDrop(drag, kLinkDragTag, kLinkDragTag), kLinkDropOk);
    const int32_t code = FindLink(GetCaseRecord(from), Map().ownKey);
    EXPECT_GE(code, 0);
    if (code >= 0)
      drag.anchoredAtMarker = GetCaseRecord(from)->links.keys[code - kLinkCode].anchorKind == kAnchorMarker;
    Show(0, 0);
    IncomingChange change = Event(ADD_LINK);
    std::memcpy(change.event.link, &drag, sizeof drag);
    return change;
  }
  IncomingChange ZoomHere(int32_t direction) const {
    EXPECT_EQ(StepCaseImageZoom(direction, map_), kStoredChangeOk);
    auto built = NewFieldChangeEvent(ZOOM_IMAGE, map_, Map());
    IncomingChange change{};
    change.event = *built;
    change.event.value = direction;
    coding::PutI32(change.event.move + kChangeImageZoomAt, Map().pictureZoom);
    coding::PutI32(change.event.move + kChangeImageSlotAt, Map().pictureSlot);
    return change;
  }
  IncomingChange ShowPhotoHere(int32_t slot) const {
    EXPECT_EQ(SetCasePhotoForm(slot, map_), kStoredChangeOk);
    auto built = NewFieldChangeEvent(TO_PHOTO, map_, Map());
    StampPictureZoom(Map(), built.get());
    IncomingChange change{};
    change.event = *built;
    change.event.value = slot;
    return change;
  }

  std::vector<IncomingChange> Act(Copy& copy, const std::function<std::vector<IncomingChange>()>& act) const {
    Become(copy);
    std::vector<IncomingChange> sent = act();
    copy = Take();
    return sent;
  }
  void Receive(Copy& copy, const std::vector<IncomingChange>& changes) const {
    Become(copy);
    for (const IncomingChange& change : changes) ApplyChange(change);
    copy = Take();
  }

  // All but the time each copy last wrote each record and the scroll state
  // a card keeps in it on the copy that shows it.
  static Copy Content(Copy copy) {
    constexpr size_t kViewFrom = offsetof(CaseRecord, caretOffset);
    constexpr size_t kViewTo = offsetof(CaseRecord, thumbDragStart) + sizeof(int32_t);
    for (size_t at = 0; at < copy.size(); at += kCaseRecordSize) {
      std::memset(copy.data() + at + offsetof(CaseRecord, modifiedStamp), 0, sizeof(ObjectKey));
      std::memset(copy.data() + at + kViewFrom, 0, kViewTo - kViewFrom);
    }
    return copy;
  }
  static const CaseRecord& RecordOf(const Copy& copy) { return *reinterpret_cast<const CaseRecord*>(copy.data()); }

  NodeRef map_{}, x_{}, y_{};
};

using Changes = std::vector<IncomingChange>;

TEST_F(MarkerLinkOrderTest, CopiesChangingOneCasesListsAtOnceEndAlikeInEveryArrivalOrder) {
  struct Crossing {
    const char* name;
    std::function<void(MarkerLinkOrderTest&)> before;  // the case all copies start from
    std::function<Changes(MarkerLinkOrderTest&)> changes[2];
    std::function<bool(const CaseRecord&)> holds;
  };
  const auto marker = [](MarkerLinkOrderTest& t, int32_t x, int32_t y) {
    t.AddMarkerHere(x, y);  // an earlier marker, made before the copies parted
  };
  const Crossing crossings[] = {
      {"two markers added",
       [](MarkerLinkOrderTest& t) { t.Map().form = FORM_MAP; },
       {[](MarkerLinkOrderTest& t) { return Changes{t.AddMarkerHere(10, 10)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.AddMarkerHere(20, 20)}; }},
       [](const CaseRecord& r) {
         return r.markerCount == 2 && std::string(r.markers[0].name) == "map_0" &&
                std::string(r.markers[1].name) == "map_0";
       }},
      // Either add fills the list: every copy keeps the one that orders first.
      {"two markers added at once at 49 markers",
       [&](MarkerLinkOrderTest& t) {
         t.Map().form = FORM_MAP;
         for (int32_t i = 0; i < kMapMarkers - 1; ++i) marker(t, 20 * i, 10);
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.AddMarkerHere(10, 100)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.AddMarkerHere(20, 200)}; }},
       [](const CaseRecord& r) {
         return r.markerCount == kMapMarkers && r.markers[kMapMarkers - 2].y == 10 &&
                r.markers[kMapMarkers - 1].y >= 100;
       }},
      {"one marker deleted on both beside a neighbour",
       [&](MarkerLinkOrderTest& t) {
         t.Map().form = FORM_MAP;
         marker(t, 100, 40);
         marker(t, 104, 40);
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.DeleteMarkerHere(100, 40)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.DeleteMarkerHere(100, 40)}; }},
       [](const CaseRecord& r) { return r.markerCount == 1 && r.markers[0].x == 104; }},
      {"a link's flags while a link before it goes with its marker",
       [&](MarkerLinkOrderTest& t) {
         t.Map().form = FORM_MAP;
         marker(t, 100, 40);
         t.PutLink(0, t.x_, 100, 40);
         t.PutLink(1, t.y_);
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.DeleteMarkerHere(100, 40)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.SetClosenessHere(1, 1)}; }},
       [](const CaseRecord& r) {
         return r.linkCount == 1 && r.links.attributes[0].closeness == 1 && r.links.anchors[0].x == kAnchorNone;
       }},
      {"one link's flags on both",
       [](MarkerLinkOrderTest& t) {
         t.PutLink(0, t.x_);
         t.PutLink(1, t.y_);
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.SetClosenessHere(1, 1)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.SetClosenessHere(1, 1), t.SetClosenessHere(1, 0)}; }},
       [](const CaseRecord& r) { return r.links.attributes[1].closeness == 0; }},
      {"two links added",
       nullptr,
       {[](MarkerLinkOrderTest& t) { return Changes{t.LinkHere(t.x_)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.LinkHere(t.y_)}; }},
       [](const CaseRecord& r) { return r.linkCount == 2; }},
      // Either link fills the map case's list: every copy keeps the one
      // that orders first, on both its sides.
      {"two links added at once at 69 links",
       [](MarkerLinkOrderTest& t) {
         for (uint32_t i = 0; i + 1 < kLinkSlots; ++i) {
           // A link to a case not loaded here, older than both new ones: x's
           // key a year back (serials are random, so another serial in x's
           // second may be y's own), each with a serial of its own.
           t.PutLink(i, t.x_);
           ObjectKey& key = t.Map().links.keys[i];
           key.year = static_cast<uint16_t>(key.year - 1);
           key.serial = static_cast<uint16_t>(key.serial + 1 + i);
           t.Map().links.anchors[i].linkId = 1 + i;
         }
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.LinkHere(t.x_)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.LinkHere(t.y_)}; }},
       [&](const CaseRecord& r) {
         const CaseRecord* x = GetCaseRecord(x_);
         const CaseRecord* y = GetCaseRecord(y_);
         return r.linkCount == kLinkSlots && x->linkCount + y->linkCount == 1 &&
                SameCaseKey(r.links.keys[kLinkSlots - 1], (x->linkCount ? x : y)->ownKey);
       }},
      // The copy that made the link showed the map's board; the others do not.
      {"a link to a map card at a marker",
       [&](MarkerLinkOrderTest& t) {
         t.Map().form = FORM_MAP;
         marker(t, 100, 40);
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.LinkToMapHere(t.x_, 100, 40)}; },
        [](MarkerLinkOrderTest&) { return Changes{}; }},
       [](const CaseRecord& r) {
         return r.linkCount == 1 && r.links.keys[0].anchorKind == kAnchorMarker && r.links.anchors[0].x == 100;
       }},
      // Where the marker went first the link, finding none, is not made.
      {"a link at a marker crossing that marker's delete",
       [&](MarkerLinkOrderTest& t) {
         t.Map().form = FORM_MAP;
         marker(t, 100, 40);
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.DeleteMarkerHere(100, 40)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.LinkToMapHere(t.x_, 100, 40)}; }},
       [&](const CaseRecord& r) {
         return r.markerCount == 0 && r.linkCount == 0 && GetCaseRecord(x_)->linkCount == 0;
       }},
      {"zoom steps crossing at 250",
       [](MarkerLinkOrderTest& t) {
         t.Map().form = FORM_PHOTO;
         t.Map().pictureZoom = 245;
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.ZoomHere(1), t.ZoomHere(-1)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.ZoomHere(1)}; }},
       nullptr},
      {"a zoom step crossing a change of picture",
       [](MarkerLinkOrderTest& t) {
         SetImageSlot(&t.Map(), 0, "img/a.png");
         SetImageSlot(&t.Map(), 1, "img/b.png");
         t.Map().form = FORM_PHOTO;
         t.Map().pictureZoom = 100;
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.ShowPhotoHere(1)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.ZoomHere(1)}; }},
       // The step orders last (at one moment: the greater zoom) and lands on
       // the picture the case shows.
       [](const CaseRecord& r) { return r.pictureSlot == 1 && r.pictureZoom == 105; }},
      {"a zoom step crossing a change of picture and back",
       [](MarkerLinkOrderTest& t) {
         SetImageSlot(&t.Map(), 0, "img/a.png");
         SetImageSlot(&t.Map(), 1, "img/b.png");
         t.Map().form = FORM_PHOTO;
         t.Map().pictureZoom = 100;
       },
       {[](MarkerLinkOrderTest& t) { return Changes{t.ShowPhotoHere(1), t.ShowPhotoHere(0)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.ZoomHere(1)}; }},
       [](const CaseRecord& r) { return r.pictureSlot == 0; }},
      {"a change of picture crossing one that keeps the picture and its zoom",
       [](MarkerLinkOrderTest& t) {
         SetImageSlot(&t.Map(), 0, "img/a.png");
         SetImageSlot(&t.Map(), 1, "img/b.png");
         t.Map().form = FORM_PHOTO;
         t.Map().pictureZoom = 130;
         t.Map().fieldStamps[kStampedZoom] = 1;  // zoomed long ago
       },
       // The second copy's change orders after the first's as a form, but
       // the first's reset of the zoom still orders after that old zoom.
       {[](MarkerLinkOrderTest& t) { return Changes{t.ShowPhotoHere(1)}; },
        [](MarkerLinkOrderTest& t) { return Changes{t.ShowPhotoHere(0)}; }},
       [](const CaseRecord& r) { return r.pictureZoom == 100; }},
  };
  const Copy start = Take();
  for (const Crossing& crossing : crossings) {
    for (uint32_t apart : {0u, 1000u}) {
      SCOPED_TRACE(std::string(crossing.name) + (apart ? ", a second apart" : ", at one moment"));
      ManualClock clock;
      Become(start);
      if (crossing.before) crossing.before(*this);
      const Copy base = Take();
      Copy a = base, b = base, firstFirst = base, lastFirst = base;
      const Changes fromA = Act(a, [&] { return crossing.changes[0](*this); });
      clock.Advance(apart);
      const Changes fromB = Act(b, [&] { return crossing.changes[1](*this); });
      Receive(a, fromB);
      Receive(b, fromA);
      Receive(firstFirst, fromA);
      Receive(firstFirst, fromB);
      Receive(lastFirst, fromB);
      Receive(lastFirst, fromA);
      EXPECT_TRUE(Content(a) == Content(b));
      EXPECT_TRUE(Content(firstFirst) == Content(a));
      EXPECT_TRUE(Content(lastFirst) == Content(a));
      if (crossing.holds) {
        EXPECT_TRUE(crossing.holds(RecordOf(a)));
      }
    }
  }
}

// A peer's marker that orders before the last marker of a full map takes
// its place: the last marker goes as a peer's delete of it would take it,
// with the map's links anchored at it, the links of the board's cases to
// it, and its box on a shown card. A marker ordering after the last one
// changes nothing.
TEST_F(MarkerLinkOrderTest, AMarkerTakingAFullMapsLastPlaceTakesItsLinksAndBoxAlong) {
  const NodeRef shown[2] = {Add("看得见的地图", 0, 0), Add("看得见", 0, 0)};
  const NodeRef hidden[2] = {map_, x_};
  for (const NodeRef* pair : {shown, hidden}) {
    SCOPED_TRACE(pair == shown ? "on the shown board" : "on a board not shown");
    CaseRecord& map = *GetCaseRecord(pair[0]);
    CaseRecord& other = *GetCaseRecord(pair[1]);
    map.form = FORM_MAP;
    for (int32_t i = 0; i < kMapMarkers; ++i) {
      map.markers[i] = MapMarker{"", static_cast<uint16_t>(10 * i), 20};
      std::snprintf(map.markers[i].name, sizeof map.markers[i].name, "map_%d", i);
      map.markerIds[i] = 100 + static_cast<uint64_t>(i);
    }
    map.markerCount = kMapMarkers;
    const uint16_t lastX = 10 * (kMapMarkers - 1);
    // The two sides of a link anchored at the last marker.
    for (auto [from, to] : {std::pair{&map, &other}, std::pair{&other, &map}}) {
      from->links.keys[0] = to->ownKey;
      from->links.keys[0].anchorKind = kAnchorMarker;
      from->links.targets[0] = to == &map ? pair[0] : pair[1];
      from->links.anchors[0] = LinkAnchor{lastX, 20, 7, {}};
      from->linkCount = 1;
    }
    CCaseView* card = ShownCardOf(pair[0]);
    if (card) {
      card->LayoutFromRecord();
      RebuildCardMarkerBoxes(*card);
      card->LoadLinks();
      if (CCaseView* otherCard = ShownCardOf(pair[1])) otherCard->LoadLinks();
    }
    const auto add = [&](uint64_t id) {
      IncomingChange change = Event(ADD_MARKER, pair[0]);
      change.event.x = 5;
      change.event.y = 300;
      change.event.value = kMapMarkers;
      coding::PutU64(change.event.move + kChangeMarkerIdAt, id);
      EXPECT_EQ(ApplyChange(change), kApplyDone);
    };
    const std::vector<char> full = Snapshot(pair[0]);
    add(100 + kMapMarkers);
    EXPECT_EQ(Snapshot(pair[0]), full);

    add(99);
    ASSERT_EQ(map.markerCount, kMapMarkers);
    EXPECT_EQ(map.markers[0].y, 300);
    EXPECT_EQ(map.markerIds[0], 99u);
    EXPECT_EQ(map.markers[kMapMarkers - 1].x, lastX - 10);
    EXPECT_EQ(map.linkCount, 0u);
    EXPECT_EQ(other.linkCount, 0u);
    if (card) {
      ASSERT_EQ(card->markerBoxCount, kMapMarkers);
      for (int32_t i = 0; i < kMapMarkers; ++i)
        EXPECT_EQ(card->markerBoxes[i].x0, map.markers[i].x - kMarkerReach) << i;
    }
  }
}

}  // namespace
