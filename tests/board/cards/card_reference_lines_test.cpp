// Lines from the front card to problem labels, element rows and the
// timeline; the collections they use; the link-drag overlay; screenshots of
// a drag over a linked card and of a zoomed-out board.
#include "board/cards/card_link_lines.h"
#include "board/cards/marker_boxes.h"
#include "board/cases/case_links.h"
#include "board/panels/right_bar.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "case_ops_fixture.h"
#include "shot_path.h"

namespace {

constexpr color_t kGoodLine = 0xFF22B14C;

int32_t g_labelCount = 0;

class ReferenceLinesTest : public CaseOpsTest {
 protected:
  void SetUp() override {
    CaseOpsTest::SetUp();
    g_labelCount = 0;
    // The status dots as the main view makes them: a disc on black.
    const color_t colours[4] = {0xFF626262, kGoodLine, 0xFFB9001C, 0xFFC4BA00};
    for (int s = 0; s < 4; ++s) {
      dots_[s].reset(newimage(10, 10));
      PIMAGE dot = dots_[s].get();
      setfillcolor(0xFF000000, dot);
      bar(0, 0, 10, 10, dot);
      setcolor(colours[s], dot);
      circle(5, 5, 5, dot);
      setfillcolor(colours[s], dot);
      floodfill(5, 5, colours[s], dot);
      g_statusDotImages[s] = dot;
    }
    g_cardLineSources.visibleLabels = [](int32_t* problems, int32_t capacity) {
      int32_t n = 0;
      for (int32_t p = 0; p < g_labelCount && n < capacity; ++p) problems[n++] = p;
      return n;
    };
    g_cardLineSources.labelBox = [](int32_t problem, ProblemLabelBox* out) {
      *out = ProblemLabelBox{100 + 110 * problem, 100, 60, 32};
      return true;
    };
  }
  int Count(color_t colour) const {
    int n = 0;
    for (int y = 0; y < canvas_.height(); ++y)
      for (int x = 0; x < canvas_.width(); ++x) n += canvas_.row(y)[x] == colour;
    return n;
  }
  void TearDown() override {
    for (PIMAGE& dot : g_statusDotImages) dot = nullptr;
    delete g_rightBar;
    g_rightBar = nullptr;
    ClosePanel(RIGHT_BAR);
    CaseOpsTest::TearDown();
  }
  // Every element of problems 0..11 holds `key`, except problem 2: only its
  // elements 1 and 7, with serial 0 (an old store's link, which matches
  // every case of that second).
  static void ReferToCase(const ObjectKey& key) {
    ObjectKey anyOfTheSecond = key;
    anyOfTheSecond.serial = 0;
    for (int p = 0; p < 12; ++p) {
      ProblemRecord* problem = AddProblem(p, "问题");
      for (int e = 0; e < kProblemElements; ++e) {
        if (p == 2 && e != 1 && e != 7) continue;
        problem->elements[e].nodeKeys[0] = p == 2 ? anyOfTheSecond : key;
        problem->elements[e].nodeCount = 1;
      }
    }
  }
  ImagePtr dots_[4];
  // A good card at (700, 700) that every one of `labels` problem labels
  // refers to.
  CCaseView* GoodCardUnderLabels(int labels, int* slot = nullptr) {
    MakeWorkspace();
    const int a = AddCase("甲");
    Record(a)->ownKey.serial = 1;
    Record(a)->status = STATUS_GOOD;
    ReferToCase(Record(a)->ownKey);
    CCaseView* card = Placed(a, 700, 700);
    g_labelCount = labels;
    CollectReferencingProblems(*card);
    if (slot) *slot = a;
    return card;
  }
  void Shot(const char* name) {
    const std::string path = ShotPath(name);
    EXPECT_EQ(savepng(&canvas_, path.c_str()), kImageOk);
  }
};

TEST_F(ReferenceLinesTest, ProblemLinesSpreadOverTheFirstNineLabels) {
  int a = 0;
  CCaseView* card = GoodCardUnderLabels(12, &a);
  ASSERT_EQ(card->referencingLabelCount, 12);
  EXPECT_EQ(card->referencingLabels[11], 11);
  canvas_.Reset(1600, 900, 0xFFF3F4F5);
  DrawProblemLines(*card);
  const int w = card->FormWidth(), step = w / 22;
  ASSERT_GT(step, 1);
  // Label ends get their dots; starts spread by w/22 nine times, then stay.
  for (int p : {0, 11}) EXPECT_EQ(canvas_.row(60 - 16)[100 + 110 * p + 50], kGoodLine) << p;
  EXPECT_EQ(canvas_.row(715)[700 + w / 2 + 9 * step], kGoodLine);
  EXPECT_NE(canvas_.row(715)[700 + w / 2 + 10 * step + 2], kGoodLine);
  // Another case: only problem 2's label refers to it.
  Record(a)->ownKey.serial = 2;
  CollectReferencingProblems(*card);
  ASSERT_EQ(card->referencingLabelCount, 1);
  EXPECT_EQ(card->referencingLabels[0], 2);
}

// A problem line ends in the case's status dot (keyed on its black
// ground), not in a filled square.
TEST_F(ReferenceLinesTest, ProblemLineEndsInTheStatusDot) {
  CCaseView* card = GoodCardUnderLabels(1);
  ASSERT_EQ(card->referencingLabelCount, 1);
  canvas_.Reset(1600, 900, 0xFFF3F4F5);
  DrawProblemLines(*card);
  const int ex = 100 + 50, ey = 60 - 16;
  EXPECT_EQ(canvas_.row(ey + 1)[ex + 1], kGoodLine);
  // The square's corners stay the board's.
  for (auto [x, y] : {std::pair{ex - 4, ey - 4}, std::pair{ex + 4, ey - 4}, std::pair{ex - 4, ey + 4}})
    EXPECT_EQ(canvas_.row(y)[x], 0xFFF3F4F5u) << x << "," << y;
  Shot("problem_line_dot.png");
}

TEST_F(ReferenceLinesTest, ElementRowsOfTheSelectedProblem) {
  MakeWorkspace();
  const int a = AddCase("甲");
  Record(a)->status = STATUS_GOOD;
  CCaseView* card = Placed(a, 300, 300);
  ReferToCase(Record(a)->ownKey);
  EXPECT_LT(CollectElementRefs(*card), 0);  // no right bar, nothing selected
  g_rightBar = new CRightBar();
  CRightBar& bar = *g_rightBar;
  bar.selectedProblem = 2;
  EXPECT_EQ(CollectElementRefs(*card), 2);
  ASSERT_EQ(card->elementCount, 2);
  EXPECT_EQ(card->elements[0], 1);
  EXPECT_EQ(card->elements[1], 7);
  canvas_.Reset(1600, 900, 0xFFF3F4F5);
  // The element list at x 1392, its rows from y 100.
  bar.x = 1392;
  bar.y = 0;
  bar.height = 402;
  ASSERT_EQ(bar.elementPanelTop(), 100);
  ClosePanel(RIGHT_BAR);
  bar.elementLineSide = -1;
  DrawElementLines(*card);  // no element list shown: nothing
  EXPECT_EQ(Count(kGoodLine), 0);
  OpenPanel(RIGHT_BAR);
  DrawElementLines(*card);
  EXPECT_EQ(bar.elementLineSide, 1);  // the card lies left of the list
  EXPECT_EQ(canvas_.row(100 + 30 + 15)[1393], kGoodLine);
  EXPECT_EQ(canvas_.row(100 + 7 * 30 + 15)[1393], kGoodLine);
  card->MoveBy(1300 - card->x, 0);  // overlapping the list: from its left edge to the list's right
  DrawElementLines(*card);
  EXPECT_EQ(bar.elementLineSide, 0);
  EXPECT_EQ(canvas_.row(100 + 30 + 15)[1392 + 207], kGoodLine);
}

TEST_F(ReferenceLinesTest, TimelineConnectorEndsBesideOrAtTheEntry) {
  MakeWorkspace();
  const int a = AddCase("甲");
  CCaseView* card = Placed(a, 200, 100);
  struct Case {
    int32_t entryX, endX;
  };
  // Panel from x 400, 600 wide; the entry left of it, inside, right of it.
  for (const Case& c : {Case{-80, 390}, Case{250, 400 + 20 + 250 + 6}, Case{700, 1010}}) {
    TimelineEntryBox box{400, 600, 600, 20, 30, c.entryX, 40};
    GetTimelineConnector(*card, box);
    EXPECT_EQ(card->connector[kConnEndX], c.endX) << c.entryX;
    EXPECT_EQ(card->connector[kConnEndY], 600 + 30 + 40);
    EXPECT_EQ(card->connector[kConnStartX], 200 + card->FormWidth() / 2 - 10);
    EXPECT_EQ(card->connector[kConnFirstLeg], (670 - 100) / 2);
  }
}

TEST_F(ReferenceLinesTest, DragOverlayHintsOverCardsAndTheScreenshot) {
  MakeWorkspace();
  const int a = AddCase("来源"), b = AddCase("已关联"), c = AddCase("未关联");
  CCaseView* ca = Placed(a, 200, 300);
  Placed(b, 800, 200);
  Placed(c, 800, 550);
  g_caseViewCount = 3;
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(b), Ref(a)), kLinkOk);
  BeginLinkDrag(kDragFromCard, Ref(a), ca->x + ca->FormWidth() / 2, ca->y + 10);
  const color_t box = 0xFFFCFCFC;  // the hint box's fill in WHITE
  struct Over {
    int slot;
    bool hint;
  };
  for (const Over& o : {Over{a, true}, Over{c, false}, Over{b, true}}) {
    canvas_.Reset(1600, 900, 0xFFF3F4F5);
    for (int s : {c, b, a}) g_caseViews[s]->Draw(input_, 0);
    input_.hoverRegion = 100 + o.slot;
    input_.mouseX = g_caseViews[o.slot]->x + 60;
    input_.mouseY = g_caseViews[o.slot]->y + 60;
    DrawLinkDragOverlay(input_, &canvas_);
    EXPECT_EQ(canvas_.row(input_.mouseY - 15)[input_.mouseX + 90] == box, o.hint) << o.slot;
  }
  EXPECT_GT(Count(0xFF5300A6), 100);  // the drag line
  Shot("link_drag_over_linked.png");
}

TEST_F(ReferenceLinesTest, ScreenshotOfAZoomedOutBoard) {
  MakeWorkspace();
  const int a = AddCase("中心"), b = AddCase("左上"), c = AddCase("右下"), map = AddCase("地图");
  SetImageSlot(Record(map), 0, MakeImage("img/map.png", 300, 200, 0xFF9CC3A0));
  Record(map)->pictureSlot = 0;
  Record(map)->form = FORM_MAP;
  Record(a)->x = 600, Record(a)->y = 500;
  Record(b)->x = 100, Record(b)->y = 100;
  Record(c)->x = 1300, Record(c)->y = 900;
  Record(map)->x = 1200, Record(map)->y = 100;
  g_boardView.originX = 200;
  g_boardView.originY = 100;
  for (int s : {a, b, c, map}) Card(s);
  g_caseViewOrder[0] = a, g_caseViewOrder[1] = b, g_caseViewOrder[2] = c, g_caseViewOrder[3] = map;
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(b)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(c)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(map)), kLinkOk);
  StartZoomStep(-120);
  for (int i = 0; i <= kZoomFrames; ++i) StepZoomAnimation();
  ASSERT_EQ(g_boardZoom, 2.0f);
  canvas_.Reset(1600, 900, 0xFFF3F4F5);
  for (int i = 3; i >= 0; --i) g_caseViews[g_caseViewOrder[i]]->Draw(input_, 0);
  DrawLinkLines(*g_caseViews[a], 0);
  Shot("board_zoomed_out.png");
  EXPECT_EQ(g_caseViews[map]->Form(), FORM_TITLE);
  EXPECT_EQ(g_caseViews[c]->x, 1300 / 2 + 200);
  EXPECT_GT(Count(0xFF505050), 100);  // the link lines between the title cards
}

}  // namespace
