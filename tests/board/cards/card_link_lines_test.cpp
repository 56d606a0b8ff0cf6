// Lines from cards: connector geometry, which links are drawn in which
// mode, their colours, and a screenshot of a board with links and marker
// links.
#include "board/cards/card_link_lines.h"
#include "board/cards/shown_cards.h"
#include "board/cases/case_links.h"
#include "board_fixture.h"
#include "shot_path.h"

namespace {

// Fixture for the link-line tests. Ref builds a board-0 reference, Placed puts a card at a screen
// position, Clear blanks the canvas, and Count tallies pixels of one colour.
class LinkLinesTest : public BoardTest {
 protected:
  static NodeRef Ref(int slot) { return NodeRef{0, 0, 0, slot}; }
  // MoveBy takes offsets, so the difference from the card's current x and y lands it exactly at
  // (x, y).
  static CCaseView* Placed(int slot, int x, int y) {
    CCaseView* card = Card(slot);
    card->MoveBy(x - card->x, y - card->y);
    return card;
  }
  // Resets to the board background, so the link colours start at a count of zero.
  void Clear() { canvas_.Reset(1600, 900, 0xFFF3F4F5); }
  // Counts only exact colour matches, which is why the checks ask for more than 50 or 100 pixels
  // rather than an exact number.
  int Count(color_t colour) const {
    int n = 0;
    for (int y = 0; y < canvas_.height(); ++y)
      for (int x = 0; x < canvas_.width(); ++x) n += canvas_.row(y)[x] == colour;
    return n;
  }
};

inline constexpr color_t kWhiteLink = 0xFF505050;
// The colour of a link whose attribute has closeness 1. The plain link colour is the one above.
inline constexpr color_t kWhiteClose = 0xFF1E84D2;
inline constexpr color_t kMarkerLink = 0xFF6B4D94;

TEST_F(LinkLinesTest, ConnectorEndsAtTheTopOrTheBottomOfTheTarget) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙");
  CCaseView* ca = Placed(a, 400, 400);
  CCaseView* cb = Placed(b, 100, 100);
  const int wa = ca->FormWidth(), wb = cb->FormWidth(), hb = cb->FormHeight();
  // Precondition: b's bottom edge (100 + hb) lies above a's top edge (400), so b is wholly above
  // a.
  ASSERT_LT(100 + hb, 400);
  GetConnectorGeometry(*ca, *cb);  // wholly above: its bottom centre
  EXPECT_EQ(ca->connector[kConnStartX], 400 + wa / 2);
  EXPECT_EQ(ca->connector[kConnStartY], 400);
  EXPECT_EQ(ca->connector[kConnEndX], 100 + wb / 2);
  EXPECT_EQ(ca->connector[kConnEndY], 100 + hb);
  EXPECT_EQ(ca->connector[kConnFirstLeg], -150);
  EXPECT_EQ(ca->connector[kConnRun], -300);
  // Setting y directly puts b's bottom at 400 - hb + hb = 400, exactly a's top edge. Touching does
  // not count as wholly above, so the end moves to b's top.
  cb->y = 400 - hb;  // touching: not wholly above, its top
  GetConnectorGeometry(*ca, *cb);
  EXPECT_EQ(ca->connector[kConnEndY], 400 - hb);
}

TEST_F(LinkLinesTest, OnlyDrawableTargetsAreDrawnInTheirMode) {
  MakeWorkspace(2);
  const int a = AddCase("甲"), b = AddCase("乙"), map = AddCase("地图"), c = AddCase("丙");
  const int far = AddCase("远", 1);
  Record(map)->form = FORM_MAP;
  Record(map)->markerCount = 1;
  Record(map)->markers[0].x = 20;
  Record(map)->markers[0].y = 20;
  CCaseView* ca = Placed(a, 100, 500);
  Placed(b, 700, 100);
  Placed(c, 1200, 500);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(b)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(c)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), NodeRef{0, 0, 1, far}), kLinkOk);
  // Attribute index 1 is the second link, a to c. It is drawn in kWhiteClose, while a to b stays
  // kWhiteLink, so both colours are expected.
  Record(a)->links.attributes[1].closeness = 1;

  Clear();
  DrawLinkLines(*ca, 0);
  EXPECT_GT(Count(kWhiteLink), 100);
  EXPECT_GT(Count(kWhiteClose), 100);
  Clear();
  DrawLinkLines(*ca, 1);  // not a map: nothing in mode 1
  EXPECT_EQ(Count(kWhiteLink) + Count(kWhiteClose), 0);
  // Filtered-out status and missing cards draw nothing.
  Record(b)->status = STATUS_SERIOUS;
  // A filter entry of 0 hides cards of that status, so b is skipped. c is made missing by freeing
  // its view and nulling its slot.
  g_statusFilter[STATUS_SERIOUS] = 0;
  delete g_caseViews[c];
  g_caseViews[c] = nullptr;
  Clear();
  DrawLinkLines(*ca, 0);
  // The filter is restored before the check, so a failed expectation cannot leave the global
  // filter hiding serious cases.
  g_statusFilter[STATUS_SERIOUS] = 1;
  EXPECT_EQ(Count(kWhiteLink) + Count(kWhiteClose), 0);

  // A map's marker link: only in mode 1, never to another map.
  CCaseView* cm = Placed(map, 300, 100);
  // The anchor (20, 20) matches marker 0 set on the map above.
  ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(map), Ref(a), {20, 20}), kLinkOk);
  // cm was created by Placed before this link existed, so its link list is reloaded to include it.
  cm->LoadLinks();
  Clear();
  DrawLinkLines(*cm, 0);
  EXPECT_EQ(Count(kMarkerLink) + Count(kWhiteLink), 0);
  Clear();
  DrawLinkLines(*cm, 1);
  EXPECT_GT(Count(kMarkerLink), 50);
  // With a now a map, the marker link falls under the "never to another map" rule and draws
  // nothing.
  Record(a)->form = FORM_MAP;
  Clear();
  DrawLinkLines(*cm, 1);
  EXPECT_EQ(Count(kMarkerLink), 0);
}

TEST_F(LinkLinesTest, ScreenshotOfABoardWithLinksAndMarkerLinks) {
  MakeWorkspace();
  const int a = AddCase("中心"), b = AddCase("上方"), c = AddCase("右下"), map = AddCase("地图");
  SetImageSlot(Record(map), 0, MakeImage("img/map.png", 300, 200, 0xFF9CC3A0));
  Record(map)->markerCount = 2;
  Record(map)->markers[0].x = 60;
  Record(map)->markers[0].y = 80;
  Record(map)->markers[1].x = 200;
  Record(map)->markers[1].y = 150;
  CCaseView* ca = Placed(a, 600, 450);
  Placed(b, 250, 80);
  Placed(c, 1150, 600);
  CCaseView* cm = Placed(map, 1000, 80);
  ASSERT_EQ(cm->ConvertToMap(0), kCaseViewOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(b)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(c)), kLinkOk);
  Record(a)->links.attributes[1].closeness = 1;
  ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(map), Ref(a), {60, 80}), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(map), Ref(c), {200, 150}), kLinkOk);
  // Four cards are shown, so the count covers the four views drawn below.
  g_caseViewCount = 4;
  canvas_.Reset(1600, 900, 0xFFF3F4F5);
  // Cards are drawn with the map first and a last, then both kinds of link are drawn on top.
  for (int s : {map, b, c, a}) g_caseViews[s]->Draw(input_, 0);
  DrawLinkLines(*ca, 0);
  DrawLinkLines(*cm, 1);
  const std::string path = ShotPath("board_link_lines.png");
  EXPECT_EQ(savepng(&canvas_, path.c_str()), kImageOk);
  EXPECT_GT(Count(kMarkerLink), 50);
}

}  // namespace
