// The link drag: drops on cards, panels, problem labels and the right bar,
// the hint under the mouse, what goes to the peers, and a peer's replay.
#include "board/cases/case_links.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/search_panel.h"
#include "board/state/input_state.h"
#include "storage/sentry_store.h"
#include "case_ops_fixture.h"

namespace {

// The right bar's element list as the problem records hold it.
int32_t FindInElement(int32_t problem, int32_t element, const ObjectKey& key) {
  const ProblemRecord* p = GetProblemRecord(problem);
  if (!p || element < 0 || element >= kProblemElements) return -1;
  const ProblemElement& e = p->elements[element];
  for (int32_t i = 0; i < e.nodeCount; ++i)
    if (SameCaseKey(e.nodeKeys[i], key)) return i;
  return -1;
}

class LinkDragTest : public CaseOpsTest {
 protected:
  LinkLabel label_;
  void TearDown() override {
    delete g_rightBar;
    g_rightBar = nullptr;
    ClearSentryTable();
    CaseOpsTest::TearDown();
  }
  // Problem `index` made in the workspace's problem store (a toggle saves
  // its element), its elements named "要素N".
  static ProblemRecord* StoredProblem(int index, const char* name) {
    if (g_problemTable.root.count == 0) {
      EXPECT_EQ(LoadProblems(), kProblemCreated);
    }
    while (static_cast<int>(g_problemTable.root.count) <= index)
      EXPECT_GE(CreateProblem(("问题" + std::to_string(g_problemTable.root.count)).c_str()), 0);
    ProblemRecord* p = GetProblemRecord(index);
    std::snprintf(p->name, sizeof p->name, "%s", name);
    for (int e = 0; e < kProblemElements; ++e) std::snprintf(p->elements[e].name, 40, "要素%d", e);
    return p;
  }
  // The right bar over the stored problems and the sentry store (its
  // first sentry made by the store).
  static CRightBar& ShownRightBar() {
    if (g_sentryTable.root.count == 0) {
      EXPECT_EQ(LoadSentries(), kSentryCreated);
    }
    if (!g_rightBar) g_rightBar = new CRightBar();
    return *g_rightBar;
  }
  // Drags case `from` and releases over `region` at (x, y).
  void DragAndDrop(int from, int32_t region, int x, int y, int32_t kind = kDragFromCard) {
    BeginLinkDrag(kind, Ref(from), 10, 10);
    input_.hoverRegion = region;
    input_.mouseX = x;
    input_.mouseY = y;
    label_.releaseX = x;
    label_.releaseY = y;
    input_.leftReleased = 1;
    DropLinkDrag(input_, label_);
  }
  static bool Links(int a, int b) { return FindLink(Record(a), Record(b)->ownKey) >= 0; }
  static LinkDragRecord CarriedRecord(const ChangeEvent& event) {
    LinkDragRecord r{};
    std::memcpy(&r, event.link, sizeof r);
    return r;
  }
};

TEST_F(LinkDragTest, CaseOnCaseLinksBothWaysThenUnlinksAndTellsPeers) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙");
  Placed(a, 100, 100);
  CCaseView* cb = Placed(b, 600, 300);
  g_peerCount = 2;

  BeginLinkDrag(kDragFromCard, Ref(a), 10, 10);
  input_.hoverRegion = 100 + a;
  EXPECT_EQ(ClassifyLinkDrop(input_), kDropSelf);
  input_.hoverRegion = 100 + b;
  EXPECT_EQ(ClassifyLinkDrop(input_), kDropLinkable);
  input_.hoverRegion = REGION_EMPTY_BOARD;
  EXPECT_EQ(ClassifyLinkDrop(input_), kDropNone);

  DragAndDrop(a, 100 + b, 650, 340);
  EXPECT_FALSE(LinkDragRunning());
  EXPECT_EQ(input_.leftReleased, 0);
  EXPECT_TRUE(Links(a, b));
  EXPECT_TRUE(Links(b, a));
  EXPECT_EQ(Record(a)->links.keys[0].tag & 0xFF, kLinkDragTag);
  EXPECT_EQ(StoredRecord(a).linkCount, 1u);
  EXPECT_EQ(StoredRecord(b).linkCount, 1u);
  EXPECT_EQ(cb->links.count, 1);
  std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, ADD_LINK);
  EXPECT_STREQ(events[0].text, "case to case");
  const LinkDragRecord sent = CarriedRecord(events[0]);
  EXPECT_EQ(sent.kind, kDragFromCard);
  EXPECT_TRUE(SameCase(sent.caseRef, Ref(a)));
  EXPECT_TRUE(SameCase(sent.target, Ref(b)));
  EXPECT_TRUE(SameCaseKey(sent.targetKey, Record(b)->ownKey));
  EXPECT_EQ(sent.anchorX, 50);  // the release relative to the target card
  EXPECT_EQ(sent.anchorY, 40);
  // The new link's id goes with it, and both sides keep it.
  const uint64_t id = sent.linkId, idOfA = StoredRecord(a).links.anchors[0].linkId,
                 idOfB = StoredRecord(b).links.anchors[0].linkId;
  EXPECT_NE(id, 0u);
  EXPECT_EQ(idOfA, id);
  EXPECT_EQ(idOfB, id);

  BeginLinkDrag(kDragFromCard, Ref(a), 10, 10);
  input_.hoverRegion = 100 + b;
  EXPECT_EQ(ClassifyLinkDrop(input_), kDropLinked);
  DragAndDrop(a, 100 + b, 650, 340);
  EXPECT_FALSE(Links(a, b));
  EXPECT_FALSE(Links(b, a));
  EXPECT_EQ(StoredRecord(a).linkCount, 0u);
  EXPECT_EQ(StoredRecord(b).linkCount, 0u);
  EXPECT_EQ(TakeEvents().size(), 1u);

  // Onto itself: nothing linked, nothing sent.
  DragAndDrop(a, 100 + a, 120, 120);
  EXPECT_EQ(Record(a)->linkCount, 0u);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(LinkDragTest, ARefusedDropIsNotSent) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙"), c = AddCase("丙");
  Placed(a, 100, 100);
  Placed(b, 600, 300);
  Placed(c, 900, 300);
  g_peerCount = 2;
  // The target's list is full: the pair is not linked in either direction.
  Record(c)->linkCount = kLinkSlots;
  DragAndDrop(a, 100 + c, 950, 340);
  EXPECT_EQ(Record(a)->linkCount, 0u);
  EXPECT_FALSE(LinkDragRunning());
  EXPECT_TRUE(TakeEvents().empty());
  Record(c)->linkCount = 0;
  // So is a drop on nothing.
  DragAndDrop(a, REGION_EMPTY_BOARD, 50, 800);
  EXPECT_FALSE(LinkDragRunning());
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(LinkDragTest, PanelRowsAreCaseTargets) {
  MakeWorkspace(2);
  const int a = AddCase("甲"), far = AddCase("远", 1);
  Placed(a, 100, 100);
  // The search panel's hovered hit is the case on the other board.
  CSearchPanel search;
  OpenPanel(SEARCH);
  search.hits.push_back(SearchHit{});
  search.hits[0].ref = Ref(far, 1);
  search.hoverRow = 0;
  g_searchPanel = &search;
  BeginLinkDrag(kDragFromCard, Ref(a), 0, 0);
  input_.hoverRegion = BOARD_MANAGER;  // no row under the mouse there
  EXPECT_EQ(ClassifyLinkDrop(input_), kDropNone);
  input_.hoverRegion = SEARCH;
  EXPECT_EQ(ClassifyLinkDrop(input_), kDropLinkable);
  DragAndDrop(a, SEARCH, 300, 300);
  EXPECT_TRUE(FindLink(Record(a), Record(far, 1)->ownKey) >= 0);
  EXPECT_TRUE(FindLink(Record(far, 1), Record(a)->ownKey) >= 0);
  // A plain link: the anchor point of a panel row is none.
  EXPECT_EQ(Record(a)->links.anchors[0].x, kAnchorNone);
  g_searchPanel = nullptr;
}

TEST_F(LinkDragTest, ElementsAndSentriesToggleOnce) {
  MakeWorkspace();
  const int a = AddCase("甲");
  Placed(a, 100, 100);
  StoredProblem(2, "问题");
  g_peerCount = 2;
  CRightBar& bar = ShownRightBar();
  bar.tab = TAB_PROBLEMS;
  bar.selectedProblem = 2;
  bar.hoverElement = 4;
  BeginLinkDrag(kDragFromCard, Ref(a), 0, 0);
  input_.hoverRegion = RIGHT_BAR;
  EXPECT_EQ(ClassifyLinkDrop(input_), kDropLinkable);
  DragAndDrop(a, RIGHT_BAR, 1500, 200);
  EXPECT_EQ(FindInElement(2, 4, Record(a)->ownKey), 0);
  EXPECT_EQ(+GetProblemRecord(2)->elements[4].nodeCount, 1);
  std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_STREQ(events[0].text, "case to problem");
  EXPECT_EQ(CarriedRecord(events[0]).kind, kDragFromElement);
  BeginLinkDrag(kDragFromCard, Ref(a), 0, 0);
  EXPECT_EQ(ClassifyLinkDrop(input_), kDropLinked);

  // A sentry on the sentries tab.
  bar.tab = TAB_SENTRIES;
  bar.hoverSentry = 0;
  DragAndDrop(a, RIGHT_BAR, 1500, 200);
  EXPECT_EQ(FindSentryWatch(0, Record(a)->ownKey), 0);
  events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(CarriedRecord(events[0]).kind, kDragFromSentry);
  EXPECT_EQ(CarriedRecord(events[0]).target.board, 0);
  EXPECT_TRUE(SameCase(CarriedRecord(events[0]).caseRef, Ref(a)));

  // An element dragged onto a card: the card's case goes into it, once.
  CancelLinkDrag();
  BeginLinkDrag(kDragFromElement, NodeRef{0, 2, 5, 0}, 1500, 230);
  input_.hoverRegion = 100 + a;
  label_.releaseX = 130;
  label_.releaseY = 120;
  DropLinkDrag(input_, label_);
  EXPECT_EQ(FindInElement(2, 5, Record(a)->ownKey), 0);
  events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(CarriedRecord(events[0]).dropX, 30);
  // An element dropped on an element ends the drag without change.
  bar.tab = TAB_PROBLEMS;
  BeginLinkDrag(kDragFromElement, NodeRef{0, 2, 5, 0}, 1500, 230);
  input_.hoverRegion = RIGHT_BAR;
  DropLinkDrag(input_, label_);
  EXPECT_EQ(+GetProblemRecord(2)->elements[5].nodeCount, 1);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_FALSE(LinkDragRunning());
}

TEST_F(LinkDragTest, DropOnAProblemLabelOpensThePickerWhoseRowLinks) {
  MakeWorkspace();
  const int a = AddCase("甲");
  Placed(a, 100, 100);
  ProblemRecord* p = StoredProblem(3, "问题三");
  p->elements[1].nodeCount = 2;
  g_peerCount = 2;
  DragAndDrop(a, kRegionLabelBase + 3, 400, 200);
  EXPECT_TRUE(LinkDragRunning());
  EXPECT_TRUE(ProblemPickerOpen());
  EXPECT_EQ(input_.leftReleased, 0);
  EXPECT_EQ(g_problemPicker.x, 400);
  EXPECT_STREQ(label_.targetTitle, "问题三");
  EXPECT_STREQ(label_.sourceTitle, "甲");
  EXPECT_STREQ(g_problemPicker.rows[1], "要素1 (2)");
  p->elements[1].nodeCount = 0;

  // The alpha climbs by 16 a frame and stops at 239.
  for (int expected : {160, 176, 192, 208, 224, 239, 239}) {
    HitTestProblemPicker(input_, 0, 0);
    EXPECT_EQ(g_problemPicker.alpha, expected);
  }
  // A release in row 6 puts the case into element 6 and closes.
  HitTestProblemPicker(input_, 450, 200 + 35 * 6 + 10);
  EXPECT_EQ(g_problemPicker.highlighted, 6);
  input_.leftReleased = 1;
  HitTestProblemPicker(input_, 450, 200 + 35 * 6 + 10);
  EXPECT_EQ(FindInElement(3, 6, Record(a)->ownKey), 0);
  EXPECT_EQ(+GetProblemRecord(3)->elements[6].nodeCount, 1);
  EXPECT_FALSE(ProblemPickerOpen());
  EXPECT_FALSE(LinkDragRunning());
  std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_STREQ(events[0].text, "case to problem");
  EXPECT_EQ(CarriedRecord(events[0]).target.frame, 3);
  EXPECT_EQ(CarriedRecord(events[0]).target.board, 6);

  // A release exactly on a row edge links nothing but closes.
  DragAndDrop(a, kRegionLabelBase + 3, 400, 200);
  input_.leftReleased = 1;
  HitTestProblemPicker(input_, 450, 200 + 35 * 2);
  EXPECT_EQ(+GetProblemRecord(3)->elements[2].nodeCount, 0);
  EXPECT_EQ(+GetProblemRecord(3)->elements[6].nodeCount, 1);
  EXPECT_FALSE(ProblemPickerOpen());

  // A problem deleted while the picker is open closes it.
  DragAndDrop(a, kRegionLabelBase + 3, 400, 200);
  g_problemTable.records[3].reset();
  HitTestProblemPicker(input_, 450, 210);
  EXPECT_FALSE(ProblemPickerOpen());
  EXPECT_FALSE(LinkDragRunning());
}

TEST_F(LinkDragTest, ReplayLinksBothSidesOrNone) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙"), map = AddCase("地图");
  Placed(a, 100, 100);
  LinkDragRecord r{};
  r.mode = 1;
  r.kind = kDragFromSearch;
  r.caseRef = Ref(a);
  r.caseKey = Record(a)->ownKey;
  r.target = Ref(b);
  r.targetKey = Record(b)->ownKey;
  r.anchorX = r.anchorY = -1;

  // One side full: neither direction.
  Record(b)->linkCount = kLinkSlots;
  CompleteLinkOperation(r);
  EXPECT_EQ(Record(a)->linkCount, 0u);
  Record(b)->linkCount = 0;
  // A key that no longer names the case there: nothing.
  LinkDragRecord stale = r;
  stale.targetKey.serial ^= 0x5A5A;
  CompleteLinkOperation(stale);
  EXPECT_EQ(Record(a)->linkCount, 0u);
  // Linked both ways, then the same record unlinks both.
  CompleteLinkOperation(r);
  EXPECT_TRUE(Links(a, b) && Links(b, a));
  CompleteLinkOperation(r);
  EXPECT_FALSE(Links(a, b) || Links(b, a));
  EXPECT_EQ(StoredRecord(b).linkCount, 0u);

  // A map target: the anchor point comes from the record, not the local drag.
  CaseRecord* m = Record(map);
  m->form = FORM_MAP;
  m->markerCount = 2;
  m->markers[1].x = 80;
  m->markers[1].y = 60;
  Placed(map, 500, 500);
  BeginLinkDrag(kDragFromCard, Ref(b), 0, 0);  // a local drag under way elsewhere
  g_linkDrag.anchorX = g_linkDrag.anchorY = 1;
  r.target = Ref(map);
  r.targetKey = m->ownKey;
  r.anchorX = 82;
  r.anchorY = 58;
  CompleteLinkOperation(r);
  ASSERT_EQ(Record(a)->linkCount, 1u);
  EXPECT_EQ(Record(a)->links.keys[0].anchorKind, kAnchorMarker);
  EXPECT_EQ(Record(a)->links.anchors[0].x, 80);
  ASSERT_EQ(m->linkCount, 1u);
  EXPECT_EQ(m->links.keys[0].anchorKind, kAnchorMarker);
  EXPECT_EQ(m->links.anchors[0].y, 60);
}

TEST_F(LinkDragTest, ReplayOfElementAndSentryChecksWhatThePeerNames) {
  MakeWorkspace();
  const int a = AddCase("甲");
  StoredProblem(1, "问题");
  ShownRightBar();
  LinkDragRecord r{};
  r.mode = 1;
  r.kind = kDragFromElement;
  r.caseRef = Ref(a);
  r.caseKey = Record(a)->ownKey;
  r.target = NodeRef{0, 1, 9, 0};
  CompleteLinkOperation(r);
  EXPECT_EQ(FindInElement(1, 9, Record(a)->ownKey), 0);
  for (NodeRef bad : {NodeRef{0, -1, 0, 0}, NodeRef{0, kProblemSlots, 0, 0}, NodeRef{0, 1, 10, 0}}) {
    r.target = bad;
    CompleteLinkOperation(r);
  }
  EXPECT_EQ(+GetProblemRecord(1)->elements[9].nodeCount, 1);
  EXPECT_EQ(FindInElement(1, 9, Record(a)->ownKey), 0);
  r.kind = kDragFromSentry;
  r.target = NodeRef{0, 0, kSentrySlots, -1};
  CompleteLinkOperation(r);
  r.target = NodeRef{0, 0, 0, -1};
  r.caseKey.serial ^= 1;  // not the case at that place
  CompleteLinkOperation(r);
  EXPECT_EQ(+GetSentryRecord(0)->watchCount, 0);
  r.caseKey.serial ^= 1;
  CompleteLinkOperation(r);
  EXPECT_EQ(FindSentryWatch(0, Record(a)->ownKey), 0);
}

}  // namespace
