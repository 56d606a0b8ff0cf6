// The board zoom steps: the table of steps, the ten-frame animation keeping
// the top card in place, and the forms shown while zoomed out, which never
// reach the files or the peers.
#include "board/cards/case_view_hooks.h"
#include "board/cards/marker_boxes.h"
#include "case_ops_fixture.h"

namespace {

int g_zoomModes = 0;
int g_zoomEnds = 0;
int g_panX = 0, g_panY = 0;

class ZoomStepsTest : public CaseOpsTest {
 protected:
  void SetUp() override {
    CaseOpsTest::SetUp();
    g_zoomModes = g_zoomEnds = g_panX = g_panY = 0;
    g_zoomHooks.startZoomMode = [] { ++g_zoomModes; };
    g_zoomHooks.endZoomMode = [] { ++g_zoomEnds; };
    // The main view's pan: the origin and every card move.
    g_zoomHooks.panBoard = [](int32_t dx, int32_t dy) {
      g_panX += dx;
      g_panY += dy;
      g_boardView.originX += dx;
      g_boardView.originY += dy;
      for (CCaseView* view : g_caseViews)
        if (view) view->MoveByForm(dx, dy);
    };
  }
  static void RunAnimation() {
    for (int i = 0; i <= kZoomFrames && g_zoomAnimation.animating; ++i) StepZoomAnimation();
  }
};

TEST_F(ZoomStepsTest, StepsFollowTheTableAndRefuseWhileAnimating) {
  MakeWorkspace();
  const int a = AddCase("甲");
  Placed(a, 400, 300);
  g_caseViewOrder[0] = a;
  struct Step {
    int direction;
    float from, to;
  };
  // In at 1 and out at 4 start nothing, yet the mode is set.
  for (const Step& s : {Step{+120, 1, 1}, Step{-120, 1, 2}, Step{-120, 2, 4}, Step{-120, 4, 4},
                        Step{+120, 4, 2}, Step{+120, 2, 1}}) {
    const int modes = g_zoomModes;
    EXPECT_EQ(StartZoomStep(s.direction), 0);
    EXPECT_EQ(g_zoomModes, modes + 1);
    if (s.from == s.to) {
      EXPECT_EQ(g_zoomAnimation.animating, 0);
      continue;
    }
    EXPECT_EQ(g_zoomAnimation.animating, 1);
    EXPECT_EQ(g_zoomAnimation.boardStepCount, kZoomFrames);
    // A second turn within the ten frames is refused.
    StepZoomAnimation();
    EXPECT_EQ(StartZoomStep(s.direction), 0);
    EXPECT_EQ(g_zoomModes, modes + 1);
    RunAnimation();
    EXPECT_EQ(g_zoomAnimation.animating, 0);
    EXPECT_EQ(g_boardZoom, s.to);
  }
  EXPECT_EQ(g_zoomEnds, 4);
}

TEST_F(ZoomStepsTest, AnimationPlacesCardsByZoomAndKeepsTheTopCardCorner) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙");
  Record(a)->x = 400;
  Record(a)->y = 200;
  Record(b)->x = -300;
  Record(b)->y = 100;
  Card(a);
  CCaseView* cb = Card(b);
  g_caseViewOrder[0] = b;
  g_caseViewOrder[1] = a;
  g_boardView.originX = 100;
  g_boardView.originY = 80;
  const int cornerX = cb->HitRect().x0, cornerY = cb->HitRect().y0;
  StartZoomStep(-120);
  StepZoomAnimation();  // zoom 1.0, then 1.1 ...
  StepZoomAnimation();
  EXPECT_FLOAT_EQ(g_boardZoom, 1.1f);
  EXPECT_EQ(g_caseViews[a]->x - g_boardView.originX, static_cast<int>(400 / 1.1f));
  RunAnimation();
  EXPECT_EQ(g_boardZoom, 2.0f);
  EXPECT_EQ(g_caseViews[a]->x - g_boardView.originX, 200);
  EXPECT_EQ(g_caseViews[a]->y - g_boardView.originY, 100);
  // The board was panned so that the top card's corner stays where it was.
  EXPECT_NE(g_panX, 0);
  EXPECT_EQ(cb->HitRect().x0, cornerX);
  EXPECT_EQ(cb->HitRect().y0, cornerY);
}

TEST_F(ZoomStepsTest, ZoomedOutFormsAreViewOnlyAndComeBack) {
  MakeWorkspace();
  const int note = AddCase("便签"), photo = AddCase("照片"), map = AddCase("地图");
  const std::string target = MakeImage("img\\p.png", 60, 40, 0xFF2050A0);
  for (int slot : {photo, map}) {
    SetImageSlot(Record(slot), 4, target);
    Record(slot)->pictureSlot = 4;
  }
  Record(photo)->form = FORM_PHOTO;
  Record(map)->form = FORM_MAP;
  Record(map)->markerCount = 1;
  Record(map)->markers[0].x = 30;
  Record(map)->markers[0].y = 20;
  for (int slot : {note, photo, map}) Store(slot);
  for (int slot : {note, photo, map}) Placed(slot, 200 + 300 * slot, 300);
  g_caseViewOrder[0] = note;
  g_caseViewOrder[1] = photo;
  g_caseViewOrder[2] = map;
  const int photoWidth = g_caseViews[photo]->FormWidth();
  // Changed in memory only: a save would write it.
  Record(note)->x = 777;
  g_peerCount = 2;

  StartZoomStep(-120);
  for (int slot : {note, photo, map}) {
    EXPECT_EQ(g_caseViews[slot]->Form(), FORM_TITLE) << slot;
    EXPECT_EQ(g_caseViews[slot]->HitRect().x1 - g_caseViews[slot]->HitRect().x0,
              g_caseViews[slot]->titleWidth);
  }
  EXPECT_EQ(Record(photo)->form, FORM_PHOTO);
  EXPECT_EQ(Record(map)->form, FORM_MAP);
  RunAnimation();
  StartZoomStep(-120);
  RunAnimation();
  EXPECT_EQ(g_boardZoom, 4.0f);
  StartZoomStep(+120);
  RunAnimation();
  StartZoomStep(+120);  // back to 1: the forms come back at the start of the step
  EXPECT_EQ(g_caseViews[note]->Form(), FORM_NOTE);
  EXPECT_EQ(g_caseViews[photo]->Form(), FORM_PHOTO);
  EXPECT_EQ(g_caseViews[photo]->FormWidth(), photoWidth);
  EXPECT_EQ(g_caseViews[map]->Form(), FORM_MAP);
  EXPECT_EQ(g_caseViews[map]->markerBoxCount, 1);
  RunAnimation();
  EXPECT_EQ(g_boardZoom, 1.0f);

  // Nothing was written or sent by the zoom.
  EXPECT_EQ(StoredRecord(note).x, 0);
  EXPECT_EQ(StoredRecord(photo).form, FORM_PHOTO);
  EXPECT_EQ(StoredRecord(map).form, FORM_MAP);
  EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
