// The assessment windows as a user reaches them: opened and re-targeted by
// the assess rows, and following what the user or a peer changes in the
// cases they show (a value button, a rename, a deleted map marker).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/assessment_window.h"
#include "board/cards/marker_boxes.h"
#include "board/cases/case_links.h"
#include "board/state/input_state.h"
#include "collab/change_event_queue.h"
#include "platform/files.h"
#include "shell/bars/tool_bar.h"
#include "shell/input/input_routing.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "shot_path.h"
#include "user_paths_fixture.h"

namespace {

class AssessmentPathsTest : public UserPathsTest {
 protected:
  AssessmentPathsTest() { cases_ = 3; }
  void TearDown() override {
    Input().markerMode = MarkerMode{};
    UserPathsTest::TearDown();
  }

  static CAssessmentWindow& CaseWindow() { return *g_caseAssessment; }
  static CAssessmentWindow& ProblemWindow() { return *g_problemAssessment; }
  static NodeRef Ref(int slot) { return NodeRef{0, 0, 0, slot}; }

  // The assess row on card `slot`'s title bar; the window then stands at
  // the bottom of the main window, clear of the cards.
  static void AssessCard(int slot) {
    ASSERT_TRUE(ChooseFromMenu(Card(slot).x + 60, Card(slot).y + 10, CMD_ASSESS_CASE));
    ASSERT_EQ(CaseWindow().open, 1);
    CaseWindow().ClampPosition(100, kHeight - 60);
  }

  // The heading strip of the report page (section (1) is shown: nothing
  // but its heading lies that high).
  static std::vector<color_t> HeadingStrip(const CAssessmentWindow& w) {
    std::vector<color_t> strip;
    for (int y = 15; y < 45; ++y)
      for (int x = 0; x < 600; ++x) strip.push_back(getpixel(x, y, w.pageImage.get()));
    return strip;
  }

  static int ResourceSum(const CAssessmentWindow& w, const char* name) {
    for (int r = 0; r < w.report.resourceCount; ++r)
      if (std::strcmp(w.report.resources[r].name, name) == 0) return w.report.resources[r].sum;
    return -1;
  }
};

// The assess rows open a window on their object and, while it is open,
// turn it to another: tab and scroll back to the start, the window where
// the user left it.
TEST_F(AssessmentPathsTest, AssessRowsOpenAndRetargetTheWindows) {
  AssessCard(0);
  CAssessmentWindow& w = CaseWindow();
  EXPECT_GE(FindOpenPanel(CASE_ASSESSMENT), 0);
  EXPECT_EQ(w.root.slot, 0);
  w.currentTab = kTabResources;
  w.scrollY = -400;
  const int x = w.x, y = w.y;
  ASSERT_TRUE(ChooseFromMenu(Card(1).x + 60, Card(1).y + 10, CMD_ASSESS_CASE));
  EXPECT_EQ(w.open, 1);
  EXPECT_EQ(w.root.slot, 1);
  EXPECT_EQ(w.title, "评估 - 卡1");
  EXPECT_EQ(w.currentTab, kTabProgress);
  EXPECT_EQ(w.scrollY, 0);
  EXPECT_EQ(w.x, x);
  EXPECT_EQ(w.y, y);

  // The board manager's rows: board 1, then board 0 in the open window.
  CBoardManager& m = *g_boardManager;
  m.tab = TAB_BOARDS;
  m.Layout();
  const auto boardRowY = [&m](int board) { return m.listTop() + 64 * (board - m.scroll[TAB_BOARDS].firstRow) + 35; };
  ASSERT_TRUE(ChooseFromMenu(m.x + 30, boardRowY(1), CMD_ASSESS_BOARD));
  CAssessmentWindow& p = ProblemWindow();
  ASSERT_EQ(p.open, 1);
  EXPECT_EQ(p.kind, 2);
  EXPECT_EQ(p.index, 1);
  EXPECT_EQ(p.report.nodeCount, 1);  // "远方"
  p.ClampPosition(700, kHeight - 60);
  ASSERT_TRUE(ChooseFromMenu(m.x + 30, boardRowY(0), CMD_ASSESS_BOARD));
  EXPECT_EQ(p.open, 1);
  EXPECT_EQ(p.index, 0);
  EXPECT_EQ(p.report.nodeCount, 3);
  EXPECT_EQ(p.y, kHeight - 60);
}

// Opened from a card's menu and from the board manager's, each window is
// whole in the main window at the smallest size its grip allows and at
// larger ones, in both skins: every tab, the minimise and the close button
// inside it, and each of them answers a click.
TEST_F(AssessmentPathsTest, TheWindowsAreWholeAndAnswerAtEverySizeOfTheMainWindow) {
  const int sizes[][2] = {{kMinWindowWidth, kMinWindowHeight}, {1000, 640}, {1200, 700}, {kWidth, kHeight}};
  for (int skin : {SKIN_STARS, SKIN_WHITE})
    for (const auto& size : sizes) {
      const int width = size[0], height = size[1];
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (skin == SKIN_WHITE ? " white" : " stars"));
      SetSkin(skin);
      g_window.width = static_cast<uint16_t>(width);
      g_window.height = static_cast<uint16_t>(height);
      ResizeMainView(width, height);
      Frames(2);
      for (const bool caseWindow : {true, false}) {
        SCOPED_TRACE(caseWindow ? "case window" : "board window");
        if (caseWindow) {
          ASSERT_TRUE(ChooseFromMenu(Card(0).x + 60, Card(0).y + 10, CMD_ASSESS_CASE));
        } else {
          CBoardManager& m = *g_boardManager;
          m.tab = TAB_BOARDS;
          m.Layout();
          ASSERT_TRUE(ChooseFromMenu(m.x + 30, m.listTop() + 35, CMD_ASSESS_BOARD));
        }
        CAssessmentWindow& w = caseWindow ? CaseWindow() : ProblemWindow();
        ASSERT_EQ(w.open, 1);
        Frames(2);
        // In the main window and below its top bar and tool bar, which
        // are drawn over the panels.
        const auto inside = [&](int x0, int y0, int x1, int y1) {
          return x0 >= 0 && y0 >= 2 * kToolBarHeight && x1 <= width && y1 <= height;
        };
        EXPECT_TRUE(inside(w.x, w.y, w.x + w.width, w.y + w.height)) << w.x << "," << w.y << " " << w.width;
        for (int i = 0; i < kAssessmentTabs; ++i)
          EXPECT_TRUE(inside(w.x + w.tabX[i], w.y + 18, w.x + w.tabX[i] + w.tabWidth[i], w.y + 39)) << i;
        const Rect minimise = w.minimiseButton, close = w.closeButton;
        EXPECT_TRUE(inside(minimise.x, minimise.y, minimise.x + minimise.w, minimise.y + minimise.h));
        EXPECT_TRUE(inside(close.x, close.y, close.x + close.w, close.y + close.h));
        if (width == kMinWindowWidth)
          SaveFrame(caseWindow ? (skin == SKIN_WHITE ? "assessment_900x600_case_white.png"
                                                     : "assessment_900x600_case_stars.png")
                               : (skin == SKIN_WHITE ? "assessment_900x600_board_white.png"
                                                     : "assessment_900x600_board_stars.png"));
        // The last tab, then minimise and restore by the same button.
        Click(w.x + w.tabX[kTabRelations] + w.tabWidth[kTabRelations] / 2, w.y + 28);
        EXPECT_EQ(w.currentTab, kTabRelations);
        Click(minimise.x + minimise.w / 2, minimise.y + minimise.h / 2);
        ASSERT_EQ(w.minimised, 1);
        Click(w.minimiseButton.x + w.minimiseButton.w / 2, w.minimiseButton.y + w.minimiseButton.h / 2);
        ASSERT_EQ(w.minimised, 0);
        Click(w.closeButton.x + w.closeButton.w / 2, w.closeButton.y + w.closeButton.h / 2);
        EXPECT_EQ(w.open, 0);
      }
    }
}

// Esc closes the window in front as its close button does, one a key.
TEST_F(AssessmentPathsTest, EscClosesTheAssessmentInFront) {
  AssessCard(0);
  ASSERT_TRUE(ChooseFromMenu(Card(1).x + 60, Card(1).y + 10, CMD_ASSESS_CASE));
  CBoardManager& m = *g_boardManager;
  m.tab = TAB_BOARDS;
  m.Layout();
  ASSERT_TRUE(ChooseFromMenu(m.x + 30, m.listTop() + 35, CMD_ASSESS_BOARD));
  ASSERT_EQ(ProblemWindow().open, 1);
  ASSERT_EQ(Input().focusRegion, PROBLEM_ASSESSMENT);
  Type(27);
  EXPECT_EQ(ProblemWindow().open, 0);
  EXPECT_LT(FindOpenPanel(PROBLEM_ASSESSMENT), 0);
  EXPECT_EQ(CaseWindow().open, 1);
  // The case window, brought to the front, takes the next Esc.
  Click(CaseWindow().x + 200, CaseWindow().y + 10);
  ASSERT_EQ(Input().focusRegion, CASE_ASSESSMENT);
  Type(27);
  EXPECT_EQ(CaseWindow().open, 0);
  EXPECT_LT(FindOpenPanel(CASE_ASSESSMENT), 0);
}

// A click on a card's add or subtract value button changes the figures of
// the open assessment that shows the case.
TEST_F(AssessmentPathsTest, AValueButtonChangesTheOpenAssessmentsFigures) {
  CCaseView& card = Card(1);
  CaseRecord& r = *card.record;
  r.page = kPageValues;
  r.valueCount = 1;
  std::strcpy(r.valueNames[0], "gold");
  r.values[0] = 5;
  r.overlayValues[0].amount = 3;
  card.RenderPage(1);
  AssessCard(1);
  ASSERT_EQ(ResourceSum(CaseWindow(), "gold"), 5);

  Click(card.x + 100, card.y + 10);  // the card in front
  const int right = card.pageAreaLeft + card.pageWidth, rowY = card.pageAreaTop + 6 + 8;
  Click(right - 50, rowY);  // add
  EXPECT_EQ(r.values[0], 8);
  EXPECT_EQ(ResourceSum(CaseWindow(), "gold"), 8);
  Click(right - 30, rowY);  // subtract
  Click(right - 30, rowY);
  EXPECT_EQ(r.values[0], 2);
  EXPECT_EQ(ResourceSum(CaseWindow(), "gold"), 2);
}

// The report's heading names the case as it is called now: after the
// user's rename and after a peer's, it reads as a window opened afresh on
// the renamed case reads.
TEST_F(AssessmentPathsTest, TheReportHeadingFollowsARename) {
  AssessCard(0);
  CAssessmentWindow& w = CaseWindow();
  const std::vector<color_t> before = HeadingStrip(w);
  const auto headingAsOpenedAfresh = [&w] {
    OpenCaseAssessmentFromCommand(g_mainView->input, w.root);
    return HeadingStrip(w);
  };

  ASSERT_TRUE(ChooseFromMenu(Card(0).x + 60, Card(0).y + 10, CMD_RENAME));
  ASSERT_EQ(g_renameBoxOpen, 1);
  Type(1);  // the whole field selected: typing replaces it
  Type("Local name");
  Type(13);
  ASSERT_STREQ(RecordOf(0).title, "Local name");
  const std::vector<color_t> local = HeadingStrip(w);
  EXPECT_TRUE(local != before);
  EXPECT_TRUE(local == headingAsOpenedAfresh());

  auto change = std::make_unique<IncomingChange>();
  change->event.code = RENAME_CASE;
  change->event.where = Ref(0);
  change->event.key = RecordOf(0).ownKey;
  std::strcpy(change->event.name, "Peer name");
  QueueIncomingChange(std::move(change));
  Frames(2);
  ASSERT_STREQ(RecordOf(0).title, "Peer name");
  const std::vector<color_t> peer = HeadingStrip(w);
  EXPECT_TRUE(peer != local);
  EXPECT_TRUE(peer == headingAsOpenedAfresh());
  EXPECT_EQ(savepng(w.pageImage.get(), ShotPath("assessment_heading_renamed.png").c_str()), 0);
}

// A map marker deleted by a click takes the links anchored at it, in the
// map and in the other cases; an open assessment that holds either end
// collects its cases again.
TEST_F(AssessmentPathsTest, ADeletedMapMarkerRecollectsTheOpenAssessment) {
  IMAGE img(300, 200);
  setfillcolor(0xFF80A080, &img);
  bar(0, 0, 300, 200, &img);
  constexpr const char* kMap = "1\\img\\map.png";
  const std::string path = g_workspaceRoot + kMap;
  ASSERT_TRUE(MakeDirs(path.substr(0, path.find_last_of("\\/"))));
  ASSERT_EQ(savepng(&img, path.c_str()), 0);
  CCaseView& map = Card(0);
  map.record->contents[2].type = kContentImage;
  std::snprintf(map.record->contents[2].target, sizeof map.record->contents[2].target, "%s", kMap);
  map.ConvertToMap(2);
  ASSERT_EQ(map.Form(), FORM_MAP);
  Frames();

  struct Row {
    const char* name;
    int root;
    bool linkBack;  // the other case links to the map at the marker too
    int nodesBefore;
  } rows[] = {
      {"root is the other case, linked both ways", 1, true, 2},
      {"root is the map, which alone links", 0, false, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int mx = 50, my = 40;
    ASSERT_EQ(AddMarker(map, map.x + mx, map.y + my), 0);
    ASSERT_EQ(LinkCases(1, 3, kAnchorMarker, Ref(0), Ref(1), {mx, my}), kLinkOk);
    if (row.linkBack) {
      ASSERT_EQ(LinkCases(1, 3, kAnchorPlain, Ref(1), Ref(0), {mx, my}), kLinkOk);
    }
    OpenCaseAssessmentFromCommand(g_mainView->input, Ref(row.root));
    CaseWindow().ClampPosition(100, kHeight - 60);
    ASSERT_EQ(CaseWindow().report.nodeCount, row.nodesBefore);

    Input().markerMode = MarkerMode{1, kMarkerDelete, 0};  // as the tool bar's delete-marker item leaves it
    Click(map.x + mx + 1, map.y + my + 1);
    ASSERT_EQ(map.record->markerCount, 0);
    ASSERT_EQ(map.record->linkCount, 0u);
    ASSERT_EQ(RecordOf(1).linkCount, 0u);
    EXPECT_EQ(CaseWindow().report.nodeCount, 1);
    EXPECT_EQ(CaseWindow().report.nodes[0].node.slot, row.root);
    CaseWindow().Close(g_mainView->input);
  }
}

}  // namespace
