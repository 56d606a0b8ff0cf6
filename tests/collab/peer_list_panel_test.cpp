#include "collab/peer_list_panel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "mesh_fixture.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "res/skin_images.h"
#include "shot_path.h"
#include "storage/workspace_header.h"
#include "temp_folder.h"

namespace {

// A press and its release at one point, as the panel sees the release's frame.
PointerFrame Click(int x, int y) { return {x, y, false, true, x, y}; }

class PeerListPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSkinImages();
    BecomeInstance(60, "我");
    ResetPeerTable();
    // The panel stores its moves and resizes in g_workspaceHeader, so a workspace path in this
    // test's folder and the header's defaults are set before any panel is built.
    ASSERT_EQ(SetWorkspacePath((folder_.path() + "/ws.tqs").c_str()), kHeaderOk);
    SetWorkspaceHeaderDefaults(&g_workspaceHeader);
  }
  void TearDown() override { ResetCollabFloor(); }  // the workspace let go of before its folder goes
  void AddPeers(int n) {
    for (int i = 0; i < n; ++i)
      AddOrUpdatePeer("127.26.60." + std::to_string(i + 2), UserIdentity{});
  }
  TempFolder folder_;
};

TEST_F(PeerListPanelTest, PlacementResizeAndScrollingKeepTheirLimits) {
  AddPeers(2);
  CPeerListPanel panel(1200, 800, PeerListLook{});
  EXPECT_EQ(panel.w, 200);
  EXPECT_EQ(panel.h, 280);
  EXPECT_EQ(panel.rowCount, 3);
  EXPECT_EQ(panel.visibleRows, 6);
  panel.OnWheel(-1);  // three rows fit: nothing scrolls
  EXPECT_EQ(panel.firstRow, 0);
  // 190 is the whole scroll track: with every row visible the thumb fills it, and a thumb's offset
  // can range only over 190 - thumbHeight.
  EXPECT_EQ(panel.thumbHeight, 190);

  struct {
    int x, y, expectX, expectY;
  } moves[] = {{-60, 100, -90, 131}, {-49, 129, -49, 131}, {1150, 720, 1140, 710}, {300, 300, 300, 300}};
  for (const auto& m : moves) {
    panel.MoveTo(m.x, m.y);
    EXPECT_EQ(panel.x, m.expectX) << m.x;
    EXPECT_EQ(panel.y, m.expectY) << m.y;
  }
  // Only the last move, to (300, 300), is expected in the header.
  int storedX = g_workspaceHeader.peerListX;
  EXPECT_EQ(storedX, 300);

  // Dragged by the title strip to x = -60, placed at -90 on release.
  ASSERT_EQ(panel.OnDrag(310, 310, -360, 0, kDragStep), 1);
  panel.OnRelease(-50, 310);
  EXPECT_EQ(panel.x, -90);

  // Resizing upward keeps 280; downward grows and is stored.
  panel.MoveTo(300, 300);
  panel.Layout();
  // (498, 578) is two pixels inside the bottom-right corner of the 200×280 panel at (300, 300),
  // where a resize drag starts.
  ASSERT_EQ(panel.OnDrag(498, 578, 0, -100, kDragStep), 1);
  panel.OnDrag(498, 478, 0, -100, kDragStep);
  panel.OnRelease(498, 478);
  // A drag upward cannot take the panel below its 280-pixel height.
  EXPECT_EQ(panel.h, 280);
  panel.OnDrag(498, 578, 0, 100, kDragStep);
  panel.OnDrag(498, 680, 0, 102, kDragStep);
  panel.OnRelease(498, 680);
  EXPECT_EQ(panel.h, 380);
  int storedH = g_workspaceHeader.peerListHeight;
  EXPECT_EQ(storedH, 380);
}

TEST_F(PeerListPanelTest, ScrollsWithElevenRowsAndNeverDividesByNone) {
  ClearPeerTable();
  CPeerListPanel empty(1200, 800, PeerListLook{});
  EXPECT_EQ(empty.rowCount, 0);
  EXPECT_EQ(empty.thumbHeight, 190);
  // With no rows pixelsPerRow stays 0, and the wheel and a hover where a row would be must still
  // work without dividing by it.
  EXPECT_EQ(empty.pixelsPerRow, 0);
  empty.OnWheel(-1);
  EXPECT_FALSE(empty.OnHover(Click(empty.x + 50, empty.y + 70)));
  EXPECT_EQ(empty.hoveredRow, -1);

  ResetPeerTable();
  AddPeers(10);
  CPeerListPanel panel(1200, 800, PeerListLook{});
  EXPECT_EQ(panel.rowCount, 11);
  // Eight steps down would pass the end; firstRow stops at rowCount - visibleRows.
  for (int i = 0; i < 8; ++i) panel.OnWheel(-1);
  EXPECT_EQ(panel.firstRow, 5);  // 11 rows, 6 visible
  panel.OnWheel(1);
  EXPECT_EQ(panel.firstRow, 4);
  EXPECT_GE(panel.thumbOffset, 0);
  EXPECT_LE(panel.thumbOffset, 190 - panel.thumbHeight);
}

TEST_F(PeerListPanelTest, FollowsTheTableOnHoverUnlessTheTableIsBusy) {
  CPeerListPanel panel(1200, 800, PeerListLook{});
  EXPECT_EQ(panel.rowCount, 1);
  // The peer is added after the panel was built, so the panel's copy of the table still has one
  // row until a hover refreshes it.
  AddPeers(1);
  std::atomic<bool> held{false}, release{false};
  // Holds g_peerTableLock until told to release it, so the next hover finds the table busy.
  std::thread holder([&] {
    CriticalSectionGuard guard(g_peerTableLock);
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  panel.OnHover(PointerFrame::Elsewhere());  // the lock is held elsewhere: the old copy stays
  EXPECT_EQ(panel.rowCount, 1);
  release = true;
  holder.join();
  // y + 95 falls on the second row, the new peer's.
  panel.OnHover(PointerFrame{panel.x + 50, panel.y + 95});
  EXPECT_EQ(panel.rowCount, 2);
  EXPECT_EQ(panel.hoveredRow, 1);

  // Clicking the close button reports the close; a release there whose
  // press fell on a row, or a press held there, does not.
  const int cx = panel.closeButton.x + 5, cy = panel.closeButton.y + 5;
  // The release is on the close button but its press was on a row.
  EXPECT_FALSE(panel.OnHover(PointerFrame{cx, cy, false, true, panel.x + 50, panel.y + 95}));
  // Thirty frames of the button held down over the close button never report a close, though the
  // button shows hovered.
  for (int frame = 0; frame < 30; ++frame) EXPECT_FALSE(panel.OnHover(PointerFrame{cx, cy, true, false, cx, cy}));
  EXPECT_TRUE(panel.closeHovered);
  EXPECT_TRUE(panel.OnHover(Click(cx, cy)));

  // The panel is drawn into a 500×600 image saved under ShotPath, and one pixel inside the panel
  // at (30, 43) must carry the look's text colour.
  PIMAGE frame = newimage(500, 600);
  panel.MoveTo(150, 140);
  panel.Layout();
  panel.OnHover(PointerFrame{panel.x + 50, panel.y + 95});
  panel.Draw(frame, true);
  savepng(frame, ShotPath("peer_list_panel.png").c_str());
  EXPECT_EQ(getpixel(panel.x + 30, panel.y + 43, frame), PeerListLook{}.text);
  delimage(frame);
}

}  // namespace
