// Ctrl held over a card: its links to the cards of the board drawn as dark
// red dashed connectors beneath the cards; a link made at a map marker only
// to a map.
#include "board/cards/case_view_tables.h"
#include "board/cases/case_links.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "main_view_fixture.h"

namespace {

class LinkConnectorsTest : public MainViewTest {
 protected:
  void PrepareHeader() override {
    HideSidePanels();
    a_ = AddCase("甲", 100, 500);
    above_ = AddCase("乙", 600, 100);   // wholly above: the connector rises
    below_ = AddCase("丙", 1100, 700);  // lower: the run crosses open board at y 600
  }
  void TearDown() override {
    Input().ctrlHeld = 0;
    Input().hoverRegion = -1;
    MainViewTest::TearDown();
  }
  static NodeRef Ref(int slot) { return NodeRef{0, 0, 0, slot}; }
  int Red(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += Pixel(x, y) == kDarkRed;
    return n;
  }
  static constexpr color_t kDarkRed = 0xFFA80000;
  int a_ = 0, above_ = 0, below_ = 0;
};

TEST_F(LinkConnectorsTest, CtrlOverACardDrawsItsLinks) {
  ASSERT_EQ(g_caseViews[a_]->y, 500 + g_boardView.originY);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a_), Ref(above_)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a_), Ref(below_)), kLinkOk);
  const CCaseView& a = *g_caseViews[a_];
  const int startX = a.x + a.FormWidth() / 2;
  // The rising leg to the card above, and the run toward the lower card.
  const auto rising = [&] { return Red(startX - 1, a.y - 190, startX + 1, a.y - 10); };
  const auto run = [&] { return Red(a.x + 300, a.y + 99, a.x + 900, a.y + 101); };

  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(rising(), 0);  // no Ctrl: nothing
  EXPECT_EQ(run(), 0);

  Input().ctrlHeld = 1;
  Input().hoverRegion = kRegionCardBase + a_;
  ASSERT_EQ(Compose(), 0);
  SaveFrame("link_connectors.png");
  EXPECT_GT(rising(), 0);
  EXPECT_GT(run(), 0);

  // Made at a map marker, the link to the lower note is not drawn.
  g_caseViews[a_]->record->links.keys[1].anchorKind = kAnchorMarker;
  ASSERT_EQ(Compose(), 0);
  EXPECT_GT(rising(), 0);
  EXPECT_EQ(run(), 0);

  // Ctrl over a card without links: nothing.
  Input().hoverRegion = kRegionCardBase + below_;
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(rising(), 0);
}

}  // namespace
