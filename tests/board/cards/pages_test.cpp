// The links and values pages: the scroll table, link removal keeping the
// four arrays in step, and link targets resolved through the grid.
#include "board_fixture.h"

class PagesTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    MakeWorkspace();
    slot_ = AddCase("源");
  }
  // Links from the test's case to `n` new cases, anchors and closeness
  // telling them apart.
  void LinkTo(int n) {
    CaseRecord* r = Record(slot_);
    for (int i = 0; i < n; ++i) {
      const int target = AddCase(("目标" + std::to_string(i)).c_str());
      r = Record(slot_);
      r->links.keys[i] = Record(target)->ownKey;
      r->links.targets[i] = NodeRef{0, 0, 0, target};
      r->links.anchors[i].x = static_cast<uint16_t>(100 + i);
      r->links.attributes[i].closeness = static_cast<uint16_t>(i % 2);
      r->linkCount = static_cast<uint32_t>(i + 1);
    }
  }
  // A card whose pages give V visible rows on a track of T pixels.
  CCaseView* ScrollCard(int visibleRows, int track) {
    CCaseView* view = Card(slot_);
    view->editorHeight = visibleRows * 30;
    view->pageHeight = track;
    view->LoadLinks();
    return view;
  }
  int slot_ = 0;
};

TEST_F(PagesTest, ScrollTable) {
  LinkTo(20);
  CCaseView* view = ScrollCard(5, 130);
  Record(slot_)->page = kPageLinks;
  const PageScroll& s = view->pageScroll[kPageLinks];
  EXPECT_EQ(s.visibleRows, 5);
  EXPECT_EQ(s.thumbLength, 32);
  EXPECT_EQ(s.pixelsPerRow, 6);
  for (int notch = 0; notch < 6; ++notch) view->OnWheel(-120, -1, 0);
  EXPECT_EQ(s.firstRow, 6);
  EXPECT_EQ(s.thumbPosition, 36);
  view->OnWheel(120, -1, 0);
  EXPECT_EQ(s.firstRow, 5);
  EXPECT_EQ(s.thumbPosition, 30);

  // A thumb drag to the bottom shows exactly the last V rows.
  PageScroll& drag = view->pageScroll[kPageLinks];
  drag.thumbAtDragStart = drag.thumbPosition;
  drag.firstRowAtDragStart = drag.firstRow;
  drag.dragDistance = 0;
  view->OnWheel(-9999, -1, 500);
  EXPECT_EQ(s.firstRow, 15);
  EXPECT_EQ(s.thumbPosition, 130 - 32);
  view->OnWheel(-9999, -1, -5000);
  EXPECT_EQ(s.firstRow, 0);
  EXPECT_EQ(s.thumbPosition, 0);
}

TEST_F(PagesTest, RowsThatFitAndNoRowsNeverScroll) {
  LinkTo(3);
  CCaseView* view = ScrollCard(5, 130);
  Record(slot_)->page = kPageLinks;
  const PageScroll& s = view->pageScroll[kPageLinks];
  EXPECT_EQ(s.thumbLength, 130);
  view->OnWheel(-120, -1, 0);
  EXPECT_EQ(s.firstRow, 0);
  EXPECT_EQ(s.thumbPosition, 0);

  // The values page has no rows: no division by the row count, no scroll.
  Record(slot_)->page = kPageValues;
  const PageScroll& v = view->pageScroll[kPageValues];
  EXPECT_EQ(v.thumbLength, 130);
  EXPECT_GT(v.pixelsPerRow, 0);
  view->OnWheel(-9999, -1, 40);
  view->OnWheel(-120, -1, 0);
  EXPECT_EQ(v.firstRow, 0);
  EXPECT_EQ(v.thumbPosition, 0);
}

TEST_F(PagesTest, RemovingALinkKeepsTheFourArraysInStep) {
  LinkTo(3);
  CCaseView* view = Card(slot_);
  view->LoadLinks();
  const CaseRecord before = *Record(slot_);
  view->RemoveLink(10000);
  const CaseRecord& r = *Record(slot_);
  ASSERT_EQ(r.linkCount, 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.links.targets[i].slot, before.links.targets[i + 1].slot);
    EXPECT_EQ(r.links.keys[i].serial, before.links.keys[i + 1].serial);
    EXPECT_EQ(r.links.anchors[i].x, before.links.anchors[i + 1].x);
    EXPECT_EQ(r.links.attributes[i].closeness, before.links.attributes[i + 1].closeness);
    EXPECT_EQ(view->links.targets[i].slot, before.links.targets[i + 1].slot);
  }
  EXPECT_EQ(r.links.anchors[2].x, 0);  // the freed entry is cleared
  EXPECT_EQ(r.links.targets[2].slot, 0);
  EXPECT_EQ(view->links.count, 2);

  // Codes that name no link remove nothing.
  for (int code : {10002, 10070, 19999, 20000, 9999, -1}) view->RemoveLink(code);
  EXPECT_EQ(Record(slot_)->linkCount, 2u);
  EXPECT_EQ(view->links.count, 2);
}

TEST_F(PagesTest, LinkTargetsAreResolvedThroughTheGrid) {
  LinkTo(2);
  CCaseView* view = Card(slot_);
  view->LoadLinks();
  const int target = view->links.targets[1].slot;
  EXPECT_EQ(view->LinkTargetRecord(1), Record(target));
  EXPECT_EQ(view->links.timeKeys[1], ObjectTimeKey(Record(target)->ownKey));
  // The target's board is unloaded: the card holds no stale pointer.
  LoadedCase gone = g_caseGrid.Take(0, 0, target);
  EXPECT_EQ(view->LinkTargetRecord(1), nullptr);
  Record(slot_)->page = kPageLinks;
  view->RenderPage(0);  // draws the row without its target
  g_caseGrid.Put(0, 0, target, std::move(gone.record), std::move(gone.body));
  EXPECT_EQ(view->LinkTargetRecord(5), nullptr);
}

// The hover pass visits every card above the pointer; a title card renders
// its page again only while it is the top card.
TEST_F(PagesTest, AHoveredTitleCardRendersItsPageOnlyOnTop) {
  const int other = AddCase("另一");
  for (int slot : {slot_, other}) Record(slot)->form = FORM_TITLE;
  CCaseView* cards[2] = {Card(slot_), Card(other)};
  g_caseViewOrder[0] = slot_;
  g_caseViewOrder[1] = other;
  constexpr color_t kStale = 0xFF123456;
  const color_t fill = PaletteOfSkin(kSkinWhite).pageFill;
  for (CCaseView* card : cards) {
    setfillcolor(kStale, card->pageImage.get());
    bar(0, 0, card->pageWidth, card->pageHeight, card->pageImage.get());
    card->OnHover(input_, 0, card->x + 5, card->y + 5);
  }
  EXPECT_EQ(cards[0]->pageImage->row(cards[0]->pageHeight - 2)[150], fill);
  EXPECT_EQ(cards[1]->pageImage->row(cards[1]->pageHeight - 2)[150], kStale);
}
