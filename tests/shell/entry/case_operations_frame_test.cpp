// The case operations through the real frame loop: a wheel turn over the
// empty board zooms out in ten frames and tells the peers; a link drag from
// one card released over another links the two.
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/case_links.h"
#include "board/cases/link_drag.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "shell/entry/animation_mode.h"
#include "shell/input/input_routing.h"
#include "shell/view/board_draw.h"

namespace {

class CaseOperationsFrameTest : public MainViewTest, public FrameSteps {
 protected:
  void PrepareHeader() override {
    a_ = AddCase("甲", 100, 200);
    b_ = AddCase("乙", 700, 300);
  }
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    g_animationMode = ANIM_NONE;
  }
  void TearDown() override {
    input::Reset();
    MainViewTest::TearDown();
  }
  int a_ = 0, b_ = 0;
};

TEST_F(CaseOperationsFrameTest, WheelOnTheEmptyBoardZoomsOutAndTellsPeers) {
  Frames(2);
  g_peerCount = 2;
  input::MouseMove(1200, 800);
  Frames();
  input::MouseWheel(1200, 800, -120);
  Frames();
  EXPECT_EQ(g_animationMode, ANIM_ZOOM);
  Frames(12);
  EXPECT_EQ(g_boardZoom, 2.0f);
  EXPECT_EQ(g_zoomAnimation.animating, 0);
  EXPECT_EQ(g_caseViews[a_]->Form(), FORM_TITLE);
  ASSERT_NE(g_outgoingChanges.Head(), nullptr);
  const ChangeEvent& event = g_outgoingChanges.Head()->event;
  EXPECT_EQ(event.code, ZOOM_BOARD);
  EXPECT_EQ(event.where.kind, -120);
}

TEST_F(CaseOperationsFrameTest, ALinkDragReleasedOverACardLinksBoth) {
  Frames(2);
  CCaseView* from = g_caseViews[a_];
  CCaseView* to = g_caseViews[b_];
  ASSERT_TRUE(from && to);
  BeginLinkDrag(kDragFromCard, from->ref, from->x + 20, from->y + 10);
  const int x = to->x + 40, y = to->y + 15;
  input::MouseMove(x, y);
  Frames();
  input::MouseButton(x, y, mouse_flag_left, true);
  Frames();
  input::MouseButton(x, y, mouse_flag_left, false);
  Frames();
  EXPECT_FALSE(LinkDragRunning());
  EXPECT_GE(FindLink(from->record, to->record->ownKey), 0);
  EXPECT_GE(FindLink(to->record, from->record->ownKey), 0);
}

// A click on a card's title bar raises it, and the raise describes it.
TEST_F(CaseOperationsFrameTest, AClickRaisesACardWithItsInfoText) {
  Frames(2);
  CCaseView* card = g_caseViews[b_];
  ASSERT_NE(g_caseViewOrder[0], b_);
  ASSERT_STREQ(card->infoText, "");
  const int x = card->x + 60, y = card->y + 12;
  MoveTo(x, y);
  Press(x, y);
  Release(x, y);
  EXPECT_EQ(g_caseViewOrder[0], b_);
  EXPECT_NE(std::strstr(card->infoText, "\n属性: 实体, 物体\n表现形式: case\n"), nullptr)
      << card->infoText;
}

}  // namespace
