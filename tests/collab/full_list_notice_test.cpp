// When two copies add to a list that has room for one more, the element
// that orders later goes on the copy that made it: its user is told, naming
// the card and the element; an element another copy made goes without a
// word.
#include <cstring>
#include <string>
#include <vector>

#include "apply_fixture.h"
#include "board/cards/map_markers.h"
#include "board/cases/case_links.h"
#include "board/cases/link_drag.h"
#include "board/cases/made_here.h"
#include "board/cases/stored_case_changes.h"
#include "board/cases/value_order.h"
#include "board/state/main_thread_tasks.h"
#include "collab/change_event_builders.h"
#include "platform/coding.h"

namespace {

std::vector<std::string> g_notices;

class FullListNoticeTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    g_peerCount = 1;
    RunMainThreadTasks();  // what earlier tests left for the main thread
    g_notices.clear();
    g_boardHooks.showNotice = [](const char* text) { g_notices.push_back(text); };
    Show(0, 0);
  }
  // What the notices said once the main thread's tasks ran.
  static std::vector<std::string> Told() {
    RunMainThreadTasks();
    std::vector<std::string> told;
    told.swap(g_notices);
    return told;
  }
};

TEST_F(FullListNoticeTest, AValueMadeHereThatAFullListLetsGoIsToldWithItsCard) {
  const NodeRef a = Add("账目", 1, 0);
  CaseRecord* r = GetCaseRecord(a);
  for (int i = 0; i < 29; ++i) {  // a peer's values
    std::snprintf(r->valueNames[i], sizeof r->valueNames[i], "v%d", i);
    r->valueOrder[i].id = 1000 + i;
  }
  r->valueCount = 29;
  std::strcpy(r->valueNames[29], "我的");  // the 30th, added here
  r->valueCount = 30;
  GiveNewValueId(*r, 29);

  // A peer's value made at the same moment orders before it: it goes.
  CaseRecord theirs = *r;
  std::strcpy(theirs.valueNames[29], "他的");
  theirs.valueOrder[29].id = 5000;
  auto add = NewValueEvent(ADD_VALUE, a, theirs, 29);
  ASSERT_NE(add, nullptr);
  ASSERT_EQ(ApplyChange(IncomingChange{*add, {}}), kApplyDone);
  EXPECT_STREQ(r->valueNames[29], "他的");
  const std::vector<std::string> told = Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("「账目」"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("「我的」"), std::string::npos) << told[0];

  // The next one that orders first takes the peer's place without a word.
  theirs.valueOrder[29].id = 4000;
  std::strcpy(theirs.valueNames[29], "第三");
  add = NewValueEvent(ADD_VALUE, a, theirs, 29);
  ASSERT_EQ(ApplyChange(IncomingChange{*add, {}}), kApplyDone);
  EXPECT_STREQ(r->valueNames[29], "第三");
  EXPECT_TRUE(Told().empty());
}

TEST_F(FullListNoticeTest, AMarkerMadeHereThatAFullMapLetsGoIsToldWithItsCard) {
  const NodeRef m = Add("地图", 1, 0);
  CaseRecord* r = GetCaseRecord(m);
  r->form = FORM_MAP;
  for (int i = 0; i < 49; ++i)
    ASSERT_EQ(AddMapMarker(10 + i, 10, m, 1000 + static_cast<uint64_t>(i), i), kStoredChangeOk);
  const uint64_t mine = NewMarkerId(*r);
  ASSERT_EQ(AddMapMarker(200, 200, m, mine, 49), kStoredChangeOk);
  ASSERT_EQ(r->markerCount, 50);

  IncomingChange add = Event(ADD_MARKER, m);
  add.event.value = 49;
  add.event.x = 300, add.event.y = 300;
  coding::PutU64(add.event.move + kChangeMarkerIdAt, 5000);
  ASSERT_EQ(ApplyChange(add), kApplyDone);
  EXPECT_EQ(r->markers[49].x, 300);
  const std::vector<std::string> told = Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("「地图」"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("「map_49」"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("位标"), std::string::npos) << told[0];
}

// A peer's link that orders before the last link of a full case takes its
// place, whichever end of the peer's drag the full case is; the last link
// made here goes both ways and is told by the linked case's title.
TEST_F(FullListNoticeTest, ALinkMadeHereThatAFullCaseLetsGoIsToldWithItsCard) {
  for (const bool fullIsTarget : {false, true}) {
    SCOPED_TRACE(fullIsTarget ? "the full case is the drop target" : "the full case is dragged");
    const NodeRef full = Add("账目", 1, 0), mine = Add("我的目标", 1, 0);
    CaseRecord* r = GetCaseRecord(full);
    for (uint32_t i = 0; i + 1 < kLinkSlots; ++i) {  // a peer's links, to cases not loaded here
      r->links.keys[i] = r->ownKey;
      r->links.keys[i].year = 2001;
      r->links.keys[i].serial = static_cast<uint16_t>(i);
      r->links.targets[i] = NodeRef{kNodeCase, 1, 1, 600 + static_cast<int32_t>(i)};
      r->links.anchors[i].x = r->links.anchors[i].y = kAnchorNone;
      r->links.anchors[i].linkId = 1000 + i;
    }
    r->linkCount = kLinkSlots - 1;
    // The 70th, made here by a link drag.
    const auto drag = [](const NodeRef& from, const NodeRef& to, uint64_t id) {
      LinkDragRecord d{};
      d.mode = 1;
      d.kind = kDragFromCard;
      d.caseKey = GetCaseRecord(from)->ownKey;
      d.caseRef = from;
      d.targetKey = GetCaseRecord(to)->ownKey;
      d.target = to;
      d.anchorX = d.anchorY = d.dropX = d.dropY = -1;
      d.linkId = id;
      return d;
    };
    ASSERT_EQ(ApplyLinkDrop(drag(full, mine, NewLinkId(full, mine)), kLinkDragTag, kLinkDragTag), kLinkDropOk);
    ASSERT_EQ(r->linkCount, kLinkSlots);
    ASSERT_EQ(GetCaseRecord(mine)->linkCount, 1u);

    // Two peers' links made at the same moment, each ordering before it.
    for (const uint64_t theirs : {uint64_t{5000}, uint64_t{4000}}) {
      const NodeRef other = Add("他的", 1, 0);
      IncomingChange add = Event(ADD_LINK);
      const LinkDragRecord d = fullIsTarget ? drag(other, full, theirs) : drag(full, other, theirs);
      std::memcpy(add.event.link, &d, sizeof d);
      ASSERT_EQ(ApplyChange(add), kApplyDone);
      EXPECT_EQ(r->linkCount, kLinkSlots);
      EXPECT_GE(FindLink(r, GetCaseRecord(other)->ownKey), 0);
      const std::vector<std::string> told = Told();
      if (theirs == 5000) {  // it lets go of the link made here
        EXPECT_EQ(GetCaseRecord(mine)->linkCount, 0u);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("「账目」"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find("「我的目标」"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find("关联"), std::string::npos) << told[0];
      } else {  // then of the first peer's link, without a word
        EXPECT_TRUE(told.empty());
      }
    }
  }
}

}  // namespace
