// The relation explorer in the real frame loop: drawn over its backdrop,
// every point of the window its region, drags pan and turn it, clicks pick
// a view and a filter, Esc and a board switch close it.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "analysis/explorer.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/view_state.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/clock.h"
#include "redraw_session.h"
#include "shell/entry/animation_mode.h"
#include "shell/input/input_routing.h"
#include "storage/random.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return static_cast<bool>(in) || in.eof();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

class ExplorerLoop : public MainViewTest, public FrameSteps {
 protected:
  void PrepareHeader() override {
    g_rngSeed = 4242;  // the same keys and the same point cloud in every run
    a_ = AddCase("甲", 0, 0);
    b_ = AddCase("乙", 800, 300);
  }
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    g_animationMode = ANIM_NONE;
  }
  void TearDown() override {
    SetRedrawEveryFrame(false);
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
  EXPECT_EQ(Input().dragRegion, kDragNone);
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

  Input().focusRegion = kRegionCardBase;
  input::Char(27);
  Frames();
  EXPECT_FALSE(RelationExplorerOpen());
  EXPECT_EQ(e.root.childCount(), 0);

  // A board switch closes an open explorer.
  OpenExplorerForCase(NodeRef{0, 0, 0, a_});
  ASSERT_TRUE(RelationExplorerOpen());
  CloseExplorerIfOpen(g_mainView->input);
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

// The three views as the window shows them, composing only what changes:
// the spinning cloud by its part of the window, then the memory and
// situation views with a breathing ring and at rest. Every frame shows what
// composing every frame whole shows.
TEST_F(ExplorerLoop, EveryViewShowsWhatComposingEveryFrameWholeShows) {
  // Window 1600 x 900: e = 767, pad centre (807, 850); the tabs' middles.
  constexpr int kMemoryTab[2] = {767 + 120 + 35, 850 - 28 + 12};
  constexpr int kSituationTab[2] = {767 + 210 + 35, 850 - 28 + 12};
  const auto click = [](int f, int at, const int (&where)[2]) {
    if (f == at) input::MouseMove(where[0], where[1]);
    if (f == at + 1) input::MouseButton(where[0], where[1], mouse_flag_left, true);
    if (f == at + 2) input::MouseButton(where[0], where[1], mouse_flag_left, false);
  };
  // The cloud is random where its file is new: the second run opens on the
  // first run's file.
  std::string cloudPath, cloudBytes;
  const auto script = [&](int f) {
    if (f == 0) {
      if (!cloudPath.empty()) ASSERT_TRUE(WriteWholeFile(cloudPath, cloudBytes));
      OpenOnTheLinkedCase();
      for (const auto& entry : std::filesystem::recursive_directory_iterator(OsPath(dir_)))
        if (entry.path().extension() == ".pos") cloudPath = entry.path().string();
      ASSERT_FALSE(cloudPath.empty());
      ASSERT_TRUE(ReadWholeFile(cloudPath, &cloudBytes));
    }
    click(f, 50, kMemoryTab);
    if (f == 100) PostMainThreadTask([this] { SetExplorerPulseRing(3.5f, NodeRef{0, 0, 0, b_}); });
    click(f, 130, kSituationTab);
    if (f == 170) PostMainThreadTask([] { ClearExplorerPulseRings(); });
  };
  constexpr int kFrames = 200;
  const RedrawRun whole = RunRedrawSession(true, kFrames, script);
  TearDown();
  SetUp();
  const RedrawRun onDemand = RunRedrawSession(false, kFrames, script);

  ASSERT_EQ(whole.shown.size(), static_cast<size_t>(kFrames));
  ASSERT_EQ(onDemand.shown.size(), static_cast<size_t>(kFrames));
  for (int f = 0; f < kFrames; ++f) ASSERT_EQ(onDemand.shown[f], whole.shown[f]) << "frame " << f;
  ASSERT_EQ(g_relationExplorer->view, SITUATION);
  // The cloud spins: a frame each time. The memory view settles and rests
  // until the ring breathes; the situation view rests once it is gone.
  EXPECT_EQ(CountFlags(onDemand.composed, 0, 50), 50);
  EXPECT_EQ(CountFlags(onDemand.composed, 88, 100), 0);
  EXPECT_EQ(CountFlags(onDemand.composed, 100, 170), 70);
  EXPECT_EQ(CountFlags(onDemand.composed, 175, kFrames), 0);
}

// A spinning frame composes only the part of the window around the cloud
// and the ball: a pixel of the frame image outside it is not drawn again.
TEST_F(ExplorerLoop, ASpinningFrameDrawsOnlyAroundTheCloud) {
  CRelationExplorer& e = OpenOnTheLinkedCase();
  ASSERT_EQ(e.view, SPACE);
  // Below the tool bar, left of the cloud and far from the pad.
  const int x = 10, y = 300;
  color_t before = 0, mark = 0;
  uint32_t composed = 0;
  int kept = 0;
  ScreenRect cloud{};
  // The first frames, and the settling after the open, then two more.
  RunFramesWhile([&](int f) {
    if (f == 39) {
      cloud = e.SpaceExtent();
      before = getpixel(x, y, g_frameImage);
      mark = before ^ 0x00ff00ff;
      putpixel(x, y, mark, g_frameImage);
      composed = headless_window::Get().framesComposed;
    }
    if (f > 39) kept += getpixel(x, y, g_frameImage) == mark ? 1 : 0;
    return f < 41;
  });
  ASSERT_EQ(e.autoRotate, 1);
  ASSERT_LT(cloud.left, cloud.right);
  ASSERT_LT(x, cloud.left - 10);
  EXPECT_EQ(headless_window::Get().framesComposed, composed + 2);
  EXPECT_EQ(kept, 2);
  // Composing whole draws it again.
  SetRedrawEveryFrame(true);
  Frames();
  EXPECT_EQ(getpixel(x, y, g_frameImage), before);
}

// A headless scene that animates runs at its frame rate, not as fast as it
// can compose: over a measured time it composes no more frames than the
// pace allows (the rate here is the foreground's 30).
TEST_F(ExplorerLoop, AHeadlessAnimatingSceneKeepsToItsPace) {
  OpenOnTheLinkedCase();
  Frames(2);
  const uint32_t composed = headless_window::Get().framesComposed;
  const auto start = std::chrono::steady_clock::now();
  Frames(20);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint32_t made = headless_window::Get().framesComposed - composed;
  EXPECT_EQ(g_frameRate.load(), 30);
  EXPECT_EQ(made, 20u);
  EXPECT_LE(made, 1 + seconds * 30 + 1) << seconds << " s";
}

}  // namespace
