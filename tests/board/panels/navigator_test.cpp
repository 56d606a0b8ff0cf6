#include <gtest/gtest.h>

#include <vector>

#include "board/cards/shown_cards.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "panels_fixture.h"
#include "shot_path.h"

namespace {

class Navigator : public PanelsTest {
 public:
  void SetUp() override {
    PanelsTest::SetUp();
    g_windowWidth = 1600;
    g_windowHeight = 900;
    manager_ = std::make_unique<CBoardManager>();
    g_boardManager = manager_.get();
    g_navigatorHooks.panBoard = [](int32_t dx, int32_t dy) { pans.push_back({dx, dy}); };
    pans.clear();
  }
  void TearDown() override {
    g_navigatorHooks = NavigatorHooks{};
    g_boardManager = nullptr;
    for (uint8_t& f : g_statusFilter) f = 1;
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
  nav.OnClick(1, nav.mapX, nav.mapY + 5);
  ASSERT_EQ(pans.size(), 2u);
  EXPECT_EQ(pans[0].dx, 3840 - 100);
  EXPECT_EQ(pans[0].dy, 2160 - 200);
  EXPECT_EQ(pans[1].dx, 0);
  // Without the button held the map does nothing.
  nav.OnClick(0, nav.mapX + 90, nav.mapY + 35);
  EXPECT_EQ(pans.size(), 2u);
}

TEST_F(Navigator, ASwitchFlipsOncePerClick) {
  CNavigator nav;
  const int32_t x = nav.switchX[2] + 10, y = nav.switchY + 10;
  g_leftReleased = 1;
  nav.OnClick(0, x, y);
  nav.OnClick(0, x, y);  // the same click seen again in this frame
  EXPECT_EQ(g_statusFilter[2], 0);
  EXPECT_EQ(nav.switches[2], 0);
  EXPECT_EQ(g_leftReleased, 0);
  g_leftReleased = 1;
  nav.OnClick(0, x, y);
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

}  // namespace
