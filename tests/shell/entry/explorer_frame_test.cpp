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
#include "storage/store_writer.h"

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
  ASSERT_TRUE(ExplorerIsOpen());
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
  EXPECT_FALSE(ExplorerIsOpen());
  EXPECT_NE(HitTestRegion(800, 450), REGION_EXPLORER);  // the board sees it closed
  EXPECT_EQ(e.root.childCount(), 0);

  // A board switch closes an open explorer.
  OpenExplorerForCase(NodeRef{0, 0, 0, a_});
  ASSERT_TRUE(ExplorerIsOpen());
  CloseExplorerIfOpen(g_mainView->input);
  EXPECT_FALSE(ExplorerIsOpen());
  EXPECT_EQ(e.root.key.kind, -1);
}

// A skin change with the explorer open keeps the explorer and its tree and
// repaints the board's backdrop as if the explorer were closed (a fresh
// board picture that blurs over the next frames), not the problem backdrop.
TEST_F(ExplorerLoop, SkinChangeWithTheExplorerOpenRepaintsTheBoardBackdrop) {
  ASSERT_NE(g_relationExplorer, nullptr);
  CRelationExplorer& e = OpenOnTheLinkedCase();
  ASSERT_TRUE(ExplorerIsOpen());
  for (int skin : {SKIN_WHITE, SKIN_STARS}) {
    SCOPED_TRACE(skin);
    if (g_workspaceHeader.skin == skin) continue;
    g_backdropBlurCount = kBackdropBlurDone;
    SetSkin(skin);
    EXPECT_EQ(g_workspaceHeader.skin, skin);
    EXPECT_TRUE(ExplorerIsOpen());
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
      FinishStoreWrites();  // nothing of the first run lands over the cloud written here
      if (!cloudPath.empty()) {
        ASSERT_TRUE(WriteWholeFile(cloudPath, cloudBytes));
      }
      OpenOnTheLinkedCase();
      FinishStoreWrites();  // the cloud the open made, as the disk holds it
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

// In the smallest window the grip allows, with the board manager and the
// right bar open over the overlay, every view shows its controls and the
// situation view its four columns clear of both panels, and each of them
// takes the pointer: a filter row, the tabs, a row of every column, the
// close button. In both skins.
class SmallExplorerLoop : public ExplorerLoop {
 protected:
  void PrepareHeader() override {
    ExplorerLoop::PrepareHeader();
    c_ = AddCase("丙", 300, 600);
    d_ = AddCase("丁", 600, 600);
  }
  // The root 良好 and one case of every other status linked to it.
  CRelationExplorer& OpenOnFourStatuses() {
    const int slots[4] = {c_, a_, d_, b_};  // by status 0..3
    for (int status = 0; status < 4; ++status) GetCaseRecord(NodeRef{0, 0, 0, slots[status]})->status = status;
    CaseRecord* a = GetCaseRecord(NodeRef{0, 0, 0, a_});
    a->linkCount = 3;
    a->links.targets[0] = NodeRef{0, 0, 0, b_};
    a->links.targets[1] = NodeRef{0, 0, 0, c_};
    a->links.targets[2] = NodeRef{0, 0, 0, d_};
    OpenExplorerForCase(NodeRef{0, 0, 0, a_});
    return *g_relationExplorer;
  }
  int c_ = 0, d_ = 0;
};

TEST_F(SmallExplorerLoop, EveryViewIsWholeAndTakesThePointerBesideTheSidePanels) {
  g_window.width = kMinWindowWidth;
  g_window.height = kMinWindowHeight;
  ResizeMainView(kMinWindowWidth, kMinWindowHeight);
  ASSERT_GE(FindOpenPanel(BOARD_MANAGER), 0);
  ASSERT_GE(FindOpenPanel(RIGHT_BAR), 0);
  const PanelRecord left = g_panelTable[BOARD_MANAGER], right = g_panelTable[RIGHT_BAR];
  ASSERT_EQ(right.x1, kMinWindowWidth);
  // A rectangle wholly in the window and under neither side panel.
  const auto clear = [&](int x0, int y0, int x1, int y1) {
    const auto meets = [&](const PanelRecord& p) { return x0 < p.x1 && p.x0 < x1 && y0 < p.y1 && p.y0 < y1; };
    return x0 >= 0 && y0 >= 0 && x1 <= kMinWindowWidth && y1 <= kMinWindowHeight && !meets(left) && !meets(right);
  };
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SCOPED_TRACE(skin);
    SetSkin(skin);
    CRelationExplorer& e = OpenOnFourStatuses();
    ASSERT_TRUE(ExplorerIsOpen());
    const ExplorerControls& k = e.controls;
    Frames(3);
    Click(k.tabs[SPACE].x + 35, k.tabs[SPACE].y + 12);  // the last open left the situation shown
    ASSERT_EQ(e.view, SPACE);
    for (const ExplorerControl& c : k.tabs) EXPECT_TRUE(clear(c.x, c.y, c.x + c.w, c.y + c.h)) << c.x;
    for (const ExplorerControl& c : k.filters) EXPECT_TRUE(clear(c.x, c.y, c.x + c.w, c.y + c.h)) << c.x;
    EXPECT_TRUE(clear(k.close.x, k.close.y, k.close.x + k.close.w, k.close.y + k.close.h)) << k.close.x;
    EXPECT_TRUE(clear(k.padX - 50, k.padY - 50, k.padX + 50, k.padY + 50)) << k.padX;
    SaveFrame(skin == SKIN_WHITE ? "explorer_900x600_space_white.png" : "explorer_900x600_space_stars.png");

    // The 警告 row turns its status off; the tab shows the situation.
    const ExplorerControl& warning = k.filters[4];
    Click(warning.x + 40, warning.y + 13);
    EXPECT_EQ(e.statusToggles[4], 0);
    Click(warning.x + 40, warning.y + 13);
    EXPECT_EQ(e.statusToggles[4], 1);
    Click(k.tabs[MEMORY].x + 35, k.tabs[MEMORY].y + 12);
    ASSERT_EQ(e.view, MEMORY);
    Frames(3);
    SaveFrame(skin == SKIN_WHITE ? "explorer_900x600_memory_white.png" : "explorer_900x600_memory_stars.png");
    Click(k.tabs[SITUATION].x + 35, k.tabs[SITUATION].y + 12);
    ASSERT_EQ(e.view, SITUATION);
    Frames(3);
    SaveFrame(skin == SKIN_WHITE ? "explorer_900x600_situation_white.png" : "explorer_900x600_situation_stars.png");
    for (int status = 0; status < 4; ++status) {
      SCOPED_TRACE(status);
      const SituationColumn& column = e.situation[status];
      ASSERT_EQ(column.count, 1);
      const int x = e.situationX + column.x[0], y = e.situationY + column.y[0];
      // The heading "搁置 (1)" above the bar, and the row: icon and title.
      EXPECT_TRUE(clear(x, y - 70, x + 14 + 110, y - 38));
      const ExplorerNode& n = *column.node[0];
      EXPECT_TRUE(clear(x, y - 3, x + 17 + 7 * static_cast<int>(n.label.size()), y + 16)) << x;
      MoveTo(x + 5, y + 5);
      Frames();  // the hover step reads the last frame's pointer
      EXPECT_EQ(e.hoverFound, 1);
      EXPECT_EQ(e.hoverKey.slot, n.key.slot);
    }
    Click(k.close.x + 20, k.close.y + 14);
    EXPECT_FALSE(ExplorerIsOpen());
  }
  g_window.width = kWidth;
  g_window.height = kHeight;
  ResizeMainView(kWidth, kHeight);
}

}  // namespace
