// The explorer's views and input: tabs, the status filter, drags, the
// ball, hover, the situation columns, rings and sentry marks, projection
// of damaged clouds, the animations, and screenshots of every view.
#include <limits>

#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "explorer_fixture.h"
#include "platform/files.h"
#include "storage/sentry_store.h"
#include "storage/store_writer.h"

namespace analysistest {
namespace {

// Window 1280 x 800: e = 607, pad centre (647, 750).
constexpr int kPadX = 647, kPadY = 750;
constexpr int kMemoryTab[2] = {762, 734}, kSpaceTab[2] = {762, 774}, kSituationTab[2] = {852, 734};
// Filter rows: all, CaseStatus 0..3.
constexpr int kRow[5][2] = {{977, 772}, {977, 728}, {977, 754}, {1067, 728}, {1067, 754}};

class View : public ExplorerTest {
 protected:
  // A (good) links to B (serious), C (serious), D (none); B links to C.
  void Family() {
    CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "Alpha");
    CaseRecord& b = Add(Case(1), 0, NODE_PERSON, STATUS_SERIOUS, "Bravo");
    Add(Case(2), 0, NODE_TASK, STATUS_SERIOUS, "Charlie");
    Add(Case(3), 0, NODE_EVENT, STATUS_NONE, "Delta");
    Link(a, Case(1));
    Link(a, Case(2));
    Link(a, Case(3));
    Link(b, Case(2));
    OpenExplorerForCase(Case(0));
  }
  ExplorerNode& Leaf(int i) { return Child(E().root, i); }
  Mat4 View0() const { return g_relationExplorer->camera.view; }
  static float MaxDiff(const Mat4& a, const Mat4& b) {
    float d = 0;
    for (int i = 0; i < 16; ++i) d = std::max(d, std::fabs(a.m[i] - b.m[i]));
    return d;
  }
};

TEST_F(View, FirstOpenShowsSpaceAndTheChosenViewStays) {
  Family();
  EXPECT_EQ(E().view, SPACE);
  EXPECT_EQ(E().controls.tabs[SPACE].selected, 1);
  Hover(kMemoryTab[0], kMemoryTab[1], true);
  EXPECT_EQ(E().view, MEMORY);
  EXPECT_EQ(E().controls.tabs[SPACE].selected, 0);
  OpenExplorerForCase(Case(1));
  EXPECT_EQ(E().view, MEMORY);
  EXPECT_EQ(E().controls.tabs[MEMORY].selected, 1);
  // A click on the current view's tab rebuilds nothing.
  E().memoryPanX = 40;
  const float before = E().root.curves[0][0].x;
  Hover(kMemoryTab[0], kMemoryTab[1], true);
  EXPECT_EQ(E().root.curves[0][0].x, before);
  Hover(kSituationTab[0], kSituationTab[1], true);
  EXPECT_EQ(E().view, SITUATION);
  Hover(kSpaceTab[0], kSpaceTab[1], true);
  EXPECT_EQ(E().view, SPACE);
}

TEST_F(View, StatusFilterRows) {
  Family();
  Hover(kRow[0][0], kRow[0][1], true);  // "all" off turns the four off
  for (int i = 0; i < 5; ++i) EXPECT_EQ(E().statusToggles[i], 0) << i;
  for (int i = 1; i <= 4; ++i) Hover(kRow[i][0], kRow[i][1], true);
  EXPECT_EQ(E().statusToggles[0], 0);
  Hover(10, 300);  // the next frame turns "all" on by itself
  EXPECT_EQ(E().statusToggles[0], 1);
  // In the SITUATION view a click only hovers.
  E().view = SITUATION;
  Hover(kRow[2][0], kRow[2][1], true);
  EXPECT_EQ(E().filterHover, 2);
  EXPECT_EQ(E().statusToggles[2], 1);
}

TEST_F(View, DragsRotatePanAndMoveTheBall) {
  Family();
  const Mat4 start = View0();
  struct Case {
    const char* what;
    bool ctrl;
    int x, y;
    bool rotates;
  } cases[] = {
      {"on the ball", false, kPadX, kPadY, true},
      {"on empty space", false, 300, 300, false},
      {"Ctrl anywhere", true, 300, 300, true},
  };
  for (const Case& c : cases) {
    E().camera.view = start;
    E().spacePan2X = 0;
    input_.ctrlHeld = c.ctrl;
    EXPECT_EQ(E().OnDrag(input_, c.x, c.y, 100, 0, kDragStep), 1) << c.what;
    EXPECT_EQ(MaxDiff(E().camera.view, start) > 0.1f, c.rotates) << c.what;
    EXPECT_EQ(E().spacePan2X, c.rotates ? 0 : 100) << c.what;
    EXPECT_EQ(input_.dragRegion, c.rotates ? kDragNone : REGION_EXPLORER) << c.what;
    EXPECT_EQ(E().OnDrag(input_, c.x, c.y, 0, 0, kDragEnd), 1);
    EXPECT_EQ(input_.dragRegion, kDragNone);
    EXPECT_EQ(E().dragMode, 0);
  }
  input_.ctrlHeld = 0;
  // From the ball far to the right: the ball stops at its disc's edge, the
  // rotation follows the whole step.
  E().camera.view = start;
  E().OnDrag(input_, kPadX, kPadY, 100, 0, kDragStep);
  EXPECT_FLOAT_EQ(E().controls.ballX, kPadX + 25);
  EXPECT_FLOAT_EQ(E().controls.ballY, kPadY);
  Mat4 expected = start;
  expected.RotateX(1.0f);
  EXPECT_LT(MaxDiff(E().camera.view, expected), 1e-5f);
  E().OnDrag(input_, kPadX, kPadY, 0, 0, kDragEnd);
  EXPECT_FLOAT_EQ(E().controls.ballX, kPadX);
  // A full manual turn (dx summing to about 200 pi) comes back to the start.
  E().camera.view = start;
  for (int i = 0; i < 628; ++i) E().OnDrag(input_, kPadX, kPadY, 1, 0, kDragStep);
  EXPECT_LT(MaxDiff(E().camera.view, start), 0.01f);
}

TEST_F(View, MemoryPanMovesCurvesAndSurvivesViewSwitches) {
  Family();
  Hover(kMemoryTab[0], kMemoryTab[1], true);
  const CurveSamples before = E().root.curves[0];
  const int32_t x = E().root.x;
  EXPECT_EQ(E().OnDrag(input_, 300, 300, 12, -5, kDragStep), 1);
  EXPECT_EQ(E().memoryPanX, 12);
  EXPECT_FLOAT_EQ(E().root.curves[0][10].x, before[10].x + 12);
  EXPECT_FLOAT_EQ(E().root.curves[0][10].y, before[10].y - 5);
  EXPECT_EQ(E().root.x, x);
  E().OnDrag(input_, 300, 300, 0, 0, kDragEnd);
  Hover(kSituationTab[0], kSituationTab[1], true);
  Hover(kMemoryTab[0], kMemoryTab[1], true);
  EXPECT_EQ(E().memoryPanX, 12);
  EXPECT_FLOAT_EQ(E().root.curves[0][10].x, before[10].x + 12);
  // Outside the drag area nothing starts.
  EXPECT_EQ(E().OnDrag(input_, 10, 10, 5, 5, kDragStep), 0);
}

TEST_F(View, HoverFindsNodesInEveryView) {
  Family();
  Hover(kMemoryTab[0], kMemoryTab[1], true);
  ExplorerNode& b = Leaf(0);
  Hover(b.x + 3, b.y + 3);
  EXPECT_EQ(E().hoverFound, 1);
  EXPECT_EQ(E().hoverKey.slot, 1);
  EXPECT_EQ(b.labelAlpha, 255);
  EXPECT_EQ(Leaf(1).labelAlpha, 160);
  NodeRef hovered{};
  EXPECT_TRUE(ExplorerHoveredNode(&hovered));
  Hover(5, 5);
  EXPECT_EQ(E().hoverFound, -1);

  E().view = SPACE;
  // The cloud is drawn at random, so another node's label may cover B's at
  // this projection; the others are moved off the canvas to hit B alone.
  for (size_t i = 0; i < E().screenPoints.size(); ++i)
    if (static_cast<int>(i) != b.visit) E().screenPoints[i] = Vec2f{-10000, -10000};
  const Vec2f p = E().screenPoints[b.visit];
  Hover(static_cast<int>(p.x) + 20, static_cast<int>(p.y) - 15);
  EXPECT_EQ(E().hoverKey.slot, 1);
  // A filtered status cannot be hit.
  E().statusToggles[1 + STATUS_SERIOUS] = 0;
  Hover(static_cast<int>(p.x) + 20, static_cast<int>(p.y) - 15);
  EXPECT_EQ(E().hoverFound, -1);

  E().view = SITUATION;
  const SituationColumn& serious = E().situation[STATUS_SERIOUS];
  Hover(E().situationX + serious.x[1] + 2, E().situationY + serious.y[1] + 2);
  EXPECT_EQ(E().hoverKey.slot, 2);
}

TEST_F(View, SituationColumnsByStatus) {
  Family();
  const SituationColumn* s = E().situation;
  EXPECT_EQ(s[STATUS_GOOD].count, 1);
  EXPECT_EQ(s[STATUS_GOOD].node[0], &E().root);
  ASSERT_EQ(s[STATUS_SERIOUS].count, 2);
  EXPECT_EQ(s[STATUS_SERIOUS].y[1], 30);
  EXPECT_EQ(s[STATUS_SERIOUS].x[1], 252 * 2);
  EXPECT_EQ(s[STATUS_NONE].count, 1);
  EXPECT_EQ(s[STATUS_WARNING].count, 0);
  EXPECT_EQ(E().situationY, 800 / 2 - 30);
  EXPECT_EQ(E().situationX, 1280 / 2 - 504);
  // A status change rebuilds without moving a dragged block.
  E().situationX += 50;
  g_caseGrid.Record(0, 0, 3)->status = STATUS_WARNING;
  E().BuildSituation(1);
  EXPECT_EQ(s[STATUS_WARNING].count, 1);
  EXPECT_EQ(E().situationX, 1280 / 2 - 504 + 50);
}

TEST_F(View, PulseRingsAndSentryMarks) {
  Family();
  SetExplorerPulseRing(4.0f, Case(0));  // the root never takes a ring
  EXPECT_EQ(E().root.ringImportance, 0);
  SetExplorerPulseRing(4.0f, Case(2));  // built under A, cut under B: the built one
  EXPECT_FLOAT_EQ(Leaf(1).ringRadius, 20);
  EXPECT_EQ(Child(Leaf(0), 0).ringImportance, 0);
  ClearExplorerPulseRings();
  EXPECT_EQ(Leaf(1).ringImportance, 0);

  // Watched: only one node even though C is listed twice.
  const CaseRecord& c = *g_caseGrid.Record(0, 0, 2);
  const uint64_t day = static_cast<uint64_t>(ObjectTimeKey(c.ownKey) / 1000000);
  int marked = 0;
  for (auto& child : E().root.children)
    if (E().MarkWatchedNode(day, child.get(), Case(2)) == 0) ++marked;
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(Leaf(1).watched, 1);
  EXPECT_EQ(Child(Leaf(0), 0).watched, -1);
  EXPECT_EQ(E().MarkWatchedNode(day + 1, &E().root, Case(2)), -1);
  // A window of one day marks the cases of that day only.
  g_sentryWindow.startDate = g_sentryWindow.endDate = static_cast<int64_t>(day);
  EXPECT_EQ(E().MarkProbeRange(&E().root), -1);
  EXPECT_EQ(Leaf(1).inProbeRange, 1);
  EXPECT_EQ(Leaf(0).inProbeRange, -1);  // another day
  E().ClearSentryMarks(&E().root);
  EXPECT_EQ(Leaf(1).inProbeRange, -1);
  EXPECT_EQ(Leaf(1).watched, -1);
}

TEST_F(View, RingFromThreeReplacesTheBox) {
  Family();
  Hover(kMemoryTab[0], kMemoryTab[1], true);
  ExplorerNode& d = Leaf(2);
  for (float importance : {2.9f, 3.0f}) {
    SetExplorerPulseRing(importance, Case(3));
    ClearFrame(0xff202020);
    E().Draw();
    const color_t corner = getpixel(d.x + d.boxWidth - 3, d.y + 3, frame_.get());
    EXPECT_EQ(corner == 0xfff5f5f5, importance < 3.0f) << importance;
  }
}

TEST_F(View, SameCloudAtEveryOpenAndDamagedPointsAreNeitherDrawnNorHit) {
  // Case 0's folder (created 2024-01-01).
  const std::string folder = g_workspaceRoot + "1\\case\\2024\\01\\01";
  ASSERT_TRUE(MakeDirs(folder));
  Family();
  const std::string cloudFile = folder + "\\00_00_00_00000000.pos";
  FinishStoreWrites();  // the cloud as the disk holds it
  EXPECT_EQ(FileLength(cloudFile), kPosCloudSize);
  const PosCloud first = E().cloud;
  OpenExplorerForCase(Case(0));
  EXPECT_EQ(std::memcmp(&first, &E().cloud, sizeof first), 0);
  // A point behind the eye and a NaN point.
  ExplorerNode& b = Leaf(0);
  ExplorerNode& c = Leaf(1);
  const Vec2f was = E().screenPoints[b.visit];
  E().camera.points[b.visit] = {0, 0, 900};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  E().camera.points[c.visit] = {nan, 1, 1};
  E().ProjectPoints();
  EXPECT_EQ(E().screenValid[b.visit], 0);
  EXPECT_EQ(E().screenValid[c.visit], 0);
  EXPECT_EQ(E().screenValid[0], 1);
  Hover(static_cast<int>(was.x) + 20, static_cast<int>(was.y) - 15);
  EXPECT_NE(E().hoverKey.slot, 1);
  E().Draw();  // nothing converted from the damaged points

  // A damaged ".pos" file of case 1 (created 2024-01-02): NaN and huge points.
  const std::string other = g_workspaceRoot + "1\\case\\2024\\01\\02";
  ASSERT_TRUE(MakeDirs(other));
  auto damaged = std::make_unique<PosCloud>();
  damaged->count = kPosCloudPoints;
  for (uint32_t i = 0; i < kPosCloudPoints; ++i) damaged->points[i] = {nan, 1e30f, -1e30f};
  ASSERT_TRUE(ReplaceFileContents(other + "\\00_00_00_00000000.pos", damaged.get(), sizeof(PosCloud)));
  OpenExplorerForCase(Case(1));
  ASSERT_EQ(E().root.childCount(), 1);
  EXPECT_EQ(E().screenValid[0], 1);  // the root's own point
  EXPECT_EQ(E().screenValid[1], 0);
  for (int v : {MEMORY, SPACE, SITUATION}) {
    E().view = v;
    E().Draw();
  }
  Hover(640, 400);
}

TEST_F(View, BreathingFadeInAndPulseSequences) {
  Family();
  Hover(kMemoryTab[0], kMemoryTab[1], true);
  struct Run {
    bool hp;
    int turnFrame;  // the frame at which the alpha reaches 255
  } runs[] = {{false, 48}, {true, 96}};
  for (const Run& r : runs) {
    SetHighPerformance(r.hp);
    E().breathAlpha = 49;
    E().breathFalling = 0;
    for (int f = 1; f < r.turnFrame; ++f) E().Draw();
    EXPECT_EQ(E().breathAlpha, 49 + (r.hp ? 2 : 4) * (r.turnFrame - 1)) << r.hp;
    E().Draw();
    EXPECT_EQ(E().breathAlpha, 255);
    E().Draw();
    EXPECT_EQ(E().breathAlpha, 255 - (r.hp ? 2 : 4));
  }
  // Fade-in: 112 for a built node, +16 per frame, 255 from 240 on.
  OpenExplorerForCase(Case(0));
  E().view = MEMORY;
  EXPECT_EQ(Leaf(0).fadeIn, 112);
  EXPECT_EQ(E().root.fadeIn, 0);
  for (int f = 0; f < 8; ++f) E().Draw();
  EXPECT_EQ(Leaf(0).fadeIn, 240);
  E().Draw();
  EXPECT_EQ(Leaf(0).fadeIn, 255);

  // Watched pulse of a text node on STARS in MEMORY: colour step x3 x 60/fps.
  UseSkin(2);
  for (int fps : {60, 30}) {
    SetHighPerformance(fps == 60);
    g_frameRate = fps;
    ExplorerNode& d = Leaf(2);
    d.watched = 1;
    d.pulseRadius = 10;
    d.pulseColour[0] = 54;
    E().Draw();
    EXPECT_NEAR(d.pulseColour[0], 54 - 0.2f * 3 * 60 / fps, 1e-4) << fps;
    EXPECT_FLOAT_EQ(d.pulseRadius, fps == 60 ? 11.5f : 13.0f);
    d.pulseRadius = 99;
    E().Draw();
    EXPECT_FLOAT_EQ(d.pulseRadius, 1);
    EXPECT_FLOAT_EQ(d.pulseColour[0], 54);
    // SPACE: +2 (+1 in high performance) and a colour step x2.
    E().view = SPACE;
    d.pulseRadius = 10;
    E().Draw();
    EXPECT_FLOAT_EQ(d.pulseRadius, fps == 60 ? 11.0f : 12.0f);
    EXPECT_NEAR(d.pulseColour[0], 54 - 0.4f, 1e-4);
    E().view = MEMORY;
  }
}

TEST_F(View, AutoRotationRunsUntilTheFirstPress) {
  Family();
  const Mat4 start = View0();
  E().Draw();  // the control panel's first frame
  E().Draw();
  EXPECT_GT(MaxDiff(View0(), start), 0);
  input_.leftDown = 1;
  Hover(300, 300);
  input_.leftDown = 0;
  EXPECT_EQ(E().autoRotate, 0);
  const Mat4 stopped = View0();
  E().Draw();
  EXPECT_EQ(MaxDiff(View0(), stopped), 0);
}

TEST_F(View, ScreenshotsOfEveryViewInBothSkinsAndTheBackdrop) {
  Family();
  SetExplorerPulseRing(3.5f, Case(3));
  g_sentryWindow.startDate = 0;
  g_sentryWindow.endDate = 99999999;
  E().MarkProbeRange(&Leaf(0));
  for (int skin : {2, 3}) {
    UseSkin(skin);
    RelayoutExplorer(true);
    for (int v : {MEMORY, SPACE, SITUATION}) {
      E().view = v;
      ClearFrame(skin == 3 ? 0xfffcfcfc : 0xff0d1b22);
      E().Draw();
      E().Draw();
      Shot(std::string("explorer_") + (skin == 3 ? "white_" : "stars_") + std::to_string(v));
    }
  }
  // The backdrop leaves out the close button and restores the overlay's own.
  E().view = MEMORY;
  ImagePtr backdrop(newimage(1280, 800));
  setbkcolor(0xff404040, backdrop.get());
  cleardevice(backdrop.get());
  RenderExplorerBackdrop(backdrop.get());
  Shot("explorer_backdrop", backdrop.get());
  EXPECT_EQ(E().nodeAlpha, 255);
  EXPECT_EQ(E().showCloseButton, 1);
  EXPECT_EQ(gettarget(), frame_.get());
  ClearFrame(0xff404040);
  E().Draw();
  auto differing = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += getpixel(x, y, frame_.get()) != getpixel(x, y, backdrop.get());
    return n;
  };
  EXPECT_GT(differing(1280 - 45, kPadY - 50, 1280, kPadY - 21), 0);  // the close button
  EXPECT_EQ(differing(1280 - 45, kPadY - 10, 1280, kPadY + 10), 0);  // the panel below it
  // Dimmed boxes in the backdrop.
  const ExplorerNode& d = Leaf(1);
  EXPECT_NE(getpixel(d.x + d.boxWidth - 3, d.y + 3, frame_.get()), getpixel(d.x + d.boxWidth - 3, d.y + 3, backdrop.get()));
}

// The program's relayout (a new window size, a skin change) with the
// explorer open shows the controls as an open at that size and in that skin
// shows them: placed for the size, in the new skin's images. The tree keeps
// the place its open gave it; the pans start again.
TEST_F(View, ARelayoutShowsTheControlsAsAnOpenAtTheNewSizeAndSkin) {
  Family();
  E().view = MEMORY;
  E().BuildLinkCurves();
  // The control panel's band: from above the close button to the bottom.
  constexpr int kW = 1000, kH = 700, kBand = kH - 50 - 55;
  const auto settle = [&] {
    for (int i = 0; i < 16; ++i) {  // the control panel slides in, the labels fade in
      ClearFrame(0xff0d1b22);
      E().Draw();
    }
    return std::vector<color_t>(frame_->pixels() + kBand * frame_->width(),
                                frame_->pixels() + frame_->width() * frame_->height());
  };
  settle();
  E().memoryPanX = 40;
  g_window.width = kW;
  g_window.height = kH;
  UseSkin(2);
  frame_.reset(newimage(kW, kH));
  settarget(frame_.get());
  RelayoutExplorer(true);
  EXPECT_EQ(E().canvasWidth, kW);
  EXPECT_EQ(E().memoryPanX, 0);
  const std::vector<color_t> relaid = settle();
  Shot("explorer_relayout");
  OpenExplorerForCase(Case(0));
  ASSERT_EQ(E().view, MEMORY);
  EXPECT_TRUE(settle() == relaid);
}

}  // namespace
}  // namespace analysistest
