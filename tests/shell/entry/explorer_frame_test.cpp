// The relation explorer in the real frame loop: drawn over its backdrop,
// every point of the window its region, drags pan and turn it, clicks pick
// a view and a filter, Esc and a board switch close it.
#include <algorithm>
#include <cstdlib>

#include "analysis/explorer.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/clock.h"
#include "shell/entry/animation_mode.h"
#include "shell/input/input_routing.h"

namespace {

class ExplorerLoop : public MainViewTest, public FrameSteps {
 protected:
  void PrepareHeader() override {
    a_ = AddCase("甲", 0, 0);
    b_ = AddCase("乙", 800, 300);
  }
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting();
    g_animationMode = ANIM_NONE;
  }
  void TearDown() override {
    g_boardHooks = {};
    g_explorerHooks = {};
    input::Reset();
    MainViewTest::TearDown();
  }
  void Drag(int x, int y, int dx, int dy) {
    clock_.Advance(1000);
    input::MouseMove(x, y);
    Frames();
    input::MouseButton(x, y, mouse_flag_left, true);
    Frames();
    // Small steps, as a hand makes them: the first one still lies on what
    // was pressed.
    const int steps = std::max(std::abs(dx), std::abs(dy)) / 2;
    for (int i = 1; i <= steps; ++i) {
      input::MouseMove(x + dx * i / steps, y + dy * i / steps);
      Frames();
    }
    input::MouseButton(x + dx, y + dy, mouse_flag_left, false);
    Frames();
    Frames();  // the hover step reads the release as a click
  }
  void Click(int x, int y) { Drag(x, y, 0, 0); }
  // 甲 links to 乙; the explorer opens on 甲.
  CRelationExplorer& OpenOnTheLinkedCase() {
    CaseRecord* a = GetCaseRecord(NodeRef{0, 0, 0, a_});
    a->linkCount = 1;
    a->links.targets[0] = NodeRef{0, 0, 0, b_};
    OpenExplorerForCase(NodeRef{0, 0, 0, a_});
    return *g_relationExplorer;
  }
  ManualClock clock_;
  int a_ = 0, b_ = 0;
};

TEST_F(ExplorerLoop, OpensTurnsPansFiltersAndCloses) {
  ASSERT_NE(g_relationExplorer, nullptr);
  CRelationExplorer& e = OpenOnTheLinkedCase();
  ASSERT_TRUE(RelationExplorerOpen());
  ASSERT_EQ(e.root.childCount(), 1);
  EXPECT_EQ(HitTestRegion(800, 450), REGION_EXPLORER);
  EXPECT_EQ(Compose(), 0);
  EXPECT_EQ(Compose(), 0);
  SaveFrame("explorer_in_frame.png");

  // Window 1600 x 900: e = 767, pad centre (807, 850).
  Drag(400, 300, 40, 20);  // on empty space: pans, and the press stops the spin
  EXPECT_EQ(e.spacePan2X, 40);
  EXPECT_EQ(e.spacePan2Y, 20);
  EXPECT_EQ(e.autoRotate, 0);
  EXPECT_EQ(g_dragRegion, kDragNone);
  const Mat4 still = e.camera.view;
  Frames(3);
  EXPECT_EQ(std::memcmp(&still, &e.camera.view, sizeof still), 0);
  Drag(807, 850, 30, 0);  // on the ball: turns
  EXPECT_NE(std::memcmp(&still, &e.camera.view, sizeof still), 0);
  EXPECT_EQ(e.spacePan2X, 40);
  EXPECT_FLOAT_EQ(e.controls.ballX, 807);  // back at the centre after the release

  Click(767 + 120 + 35, 850 - 28 + 12);  // the MEMORY tab
  EXPECT_EQ(e.view, MEMORY);
  Click(807 + 290 + 40, 850 - 35 + 13);  // the 搁置 row
  EXPECT_EQ(e.statusToggles[1], 0);
  EXPECT_EQ(Compose(), 0);

  g_focusRegion = kRegionCardBase;
  input::Char(27);
  Frames();
  EXPECT_FALSE(RelationExplorerOpen());
  EXPECT_EQ(e.root.childCount(), 0);

  // A board switch closes an open explorer.
  OpenExplorerForCase(NodeRef{0, 0, 0, a_});
  ASSERT_TRUE(RelationExplorerOpen());
  CloseExplorerIfOpen();
  EXPECT_FALSE(RelationExplorerOpen());
  EXPECT_EQ(e.root.key.kind, -1);
}

// A skin change with the explorer open keeps the explorer and its tree and
// repaints the board's backdrop as if the explorer were closed (a fresh
// board picture that blurs over the next frames), not the problem backdrop.
TEST_F(ExplorerLoop, SkinChangeWithTheExplorerOpenRepaintsTheBoardBackdrop) {
  ASSERT_NE(g_relationExplorer, nullptr);
  CRelationExplorer& e = OpenOnTheLinkedCase();
  ASSERT_TRUE(RelationExplorerOpen());
  for (int skin : {SKIN_WHITE, SKIN_STARS}) {
    SCOPED_TRACE(skin);
    if (g_workspaceHeader.skin == skin) continue;
    g_backdropBlurCount = kBackdropBlurDone;
    SetSkin(skin);
    EXPECT_EQ(g_workspaceHeader.skin, skin);
    EXPECT_TRUE(RelationExplorerOpen());
    EXPECT_EQ(e.root.key.slot, a_);
    EXPECT_EQ(e.root.childCount(), 1);
    EXPECT_EQ(g_backdropBlurCount, 0);
    Frames(3);
    SaveFrame(skin == SKIN_WHITE ? "explorer_skin_change_white.png" : "explorer_skin_change_stars.png");
  }
}

}  // namespace
