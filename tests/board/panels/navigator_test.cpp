#include <gtest/gtest.h>

#include <vector>

#include "board/cards/shown_cards.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "panels_fixture.h"
#include "platform/window.h"
#include "shot_path.h"

namespace {

class Navigator : public PanelsTest {
 public:
  void SetUp() override {
    PanelsTest::SetUp();
    g_window.width = 1600;
    g_window.height = 900;
    manager_ = std::make_unique<CBoardManager>();
    g_boardManager = manager_.get();
    g_navigatorHooks.panBoard = [](int32_t dx, int32_t dy) { pans.push_back({dx, dy}); };
    pans.clear();
  }
  void TearDown() override {
    g_boardManager = nullptr;
    PanelsTest::TearDown();
  }
  struct Pan {
    int32_t dx, dy;
  };
  static inline std::vector<Pan> pans;
  std::unique_ptr<CBoardManager> manager_;
};

TEST_F(Navigator, SitsUnderTheBoardManagerAndPansWhereTheMapIsPressed) {
  CNavigator nav;
  EXPECT_EQ(nav.mapX, manager_->x + 14);
  EXPECT_EQ(nav.mapY, manager_->y + manager_->height - 135);
  EXPECT_EQ(nav.switchX[3], manager_->x + 156);
  g_boardView.originX = 100;
  g_boardView.originY = 200;
  // Held after a press elsewhere (a pan that crosses the map): nothing.
  input_.pressX = nav.mapX - 40;
  input_.pressY = nav.mapY + 5;
  nav.OnClick(input_, 1, nav.mapX, nav.mapY + 5);
  EXPECT_TRUE(pans.empty());
  input_.pressX = nav.mapX;
  nav.OnClick(input_, 1, nav.mapX, nav.mapY + 5);
  ASSERT_EQ(pans.size(), 2u);
  EXPECT_EQ(pans[0].dx, 3840 - 100);
  EXPECT_EQ(pans[0].dy, 2160 - 200);
  EXPECT_EQ(pans[1].dx, 0);
  // Without the button held the map does nothing.
  nav.OnClick(input_, 0, nav.mapX + 90, nav.mapY + 35);
  EXPECT_EQ(pans.size(), 2u);
}

TEST_F(Navigator, ASwitchFlipsOncePerClick) {
  CNavigator nav;
  const int32_t x = nav.switchX[2] + 10, y = nav.switchY + 10;
  // A release on it after a press on the next switch flips nothing.
  input_.pressX = nav.switchX[3] + 10;
  input_.pressY = y;
  input_.leftReleased = 1;
  nav.OnClick(input_, 0, x, y);
  EXPECT_EQ(g_statusFilter[2], 1);
  input_.pressX = x;
  nav.OnClick(input_, 0, x, y);
  nav.OnClick(input_, 0, x, y);  // the same click seen again in this frame
  EXPECT_EQ(g_statusFilter[2], 0);
  EXPECT_EQ(nav.switches[2], 0);
  EXPECT_EQ(input_.leftReleased, 0);
  input_.leftReleased = 1;
  nav.OnClick(input_, 0, x, y);
  EXPECT_EQ(g_statusFilter[2], 1);
  EXPECT_EQ(g_statusFilter[0] + g_statusFilter[1] + g_statusFilter[3], 3);
}

TEST_F(Navigator, DrawsDotsOfTheShownStatusesOnly) {
  const int a = AddCase("甲");
  Record(a)->status = STATUS_SERIOUS;
  Store(a);
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  for (int skin : {2, 3}) {
    SetSkin(skin);
    CNavigator nav;
    CCaseView* view = g_caseViews[a];
    ASSERT_NE(view, nullptr);
    IMAGE frame(400, 900);
    nav.Draw(&frame);
    const std::string path = ShotPath("navigator_skin" + std::to_string(skin) + ".png");
    savepng(&frame, path.c_str());
    EXPECT_EQ(getpixel(nav.mapX + view->navDotX, nav.mapY + view->navDotY, &frame), 0xFFED1C24u);
    ToggleStatusFilter(STATUS_SERIOUS);
    IMAGE hidden(400, 900);
    nav.Draw(&hidden);
    EXPECT_NE(getpixel(nav.mapX + view->navDotX, nav.mapY + view->navDotY, &hidden), 0xFFED1C24u);
  }
}

// Frames composed only around something else leave the board manager and
// its navigator out: their pulses move on all the same, and they ask for
// the next frame as when drawn. After such frames the panel looks as it
// does after frames that drew it every time.
TEST_F(Navigator, PanelsOutsideTheDrawingLimitMoveTheirPulsesOn) {
  const int a = AddCase("甲");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  ASSERT_NE(g_caseViews[a], nullptr);
  g_caseViews[a]->watched = 1;
  ASSERT_TRUE(g_caseViews[a]->IsTopCard());
  struct Run {
    float pulseAlpha, ringRadius;
    bool askedEachFrame = true;
    std::vector<color_t> panel;
  };
  const auto run = [&](bool limited) {
    CBoardManager manager;
    CNavigator nav;
    g_boardManager = &manager;
    g_navigator = &nav;
    manager.tab = TAB_CASES;
    manager.Layout();
    IMAGE frame(1600, 900);
    Run r{};
    TakeRedrawRequest();
    for (int f = 0; f < 40; ++f) {
      // The first frame is whole; the others only far right of the panels.
      if (limited && f > 0) LimitDrawing(&frame, 1000, 100, 1100, 200);
      manager.Draw(&frame);
      r.askedEachFrame = TakeRedrawRequest() && r.askedEachFrame;
      UnlimitDrawing(&frame);
    }
    frame.Reset(1600, 900, 0xFF000000);
    manager.Draw(&frame);
    for (int y = manager.y; y < manager.y + manager.height; ++y)
      r.panel.insert(r.panel.end(), frame.row(y) + manager.x, frame.row(y) + manager.x + manager.width);
    r.pulseAlpha = manager.pulseAlpha;
    r.ringRadius = nav.ringRadius;
    g_navigator = nullptr;
    g_boardManager = manager_.get();
    return r;
  };
  const Run drawn = run(false), skipped = run(true);
  EXPECT_TRUE(drawn.askedEachFrame);
  EXPECT_TRUE(skipped.askedEachFrame);
  EXPECT_FLOAT_EQ(skipped.pulseAlpha, drawn.pulseAlpha);
  EXPECT_FLOAT_EQ(skipped.ringRadius, drawn.ringRadius);
  EXPECT_GT(drawn.ringRadius, 20.0f);
  EXPECT_TRUE(skipped.panel == drawn.panel);
}

}  // namespace
