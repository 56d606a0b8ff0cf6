#include <gtest/gtest.h>

#include "board/panels/panel_stack.h"
#include "board/panels/search_panel.h"
#include "panels_fixture.h"
#include "platform/clipboard.h"
#include "platform/key_code.h"
#include "shot_path.h"

namespace {

class SearchPanel : public PanelsTest {
 public:
  void SetUp() override {
    PanelsTest::SetUp();
    g_window.width = 1600;
    g_window.height = 900;
  }
  static void SetBody(int slot, const char* text, int board = 0, int frame = 0) {
    std::strcpy(g_caseGrid.Body(frame, board, slot)->text, text);
  }
  static int32_t Found(CSearchPanel& panel, const char* text) {
    panel.SetQuery(text);
    panel.hits.clear();
    return panel.SearchBoard(0, 0, 0);
  }
};

TEST_F(SearchPanel, TitleBeforeBodyBeforeContentSlots) {
  const int both = AddCase("Plan A");
  SetBody(both, "the Plan in the body");
  const int body = AddCase("other");
  SetBody(body, "a Plan only here");
  const int slot = AddCase("third");
  CaseRecord* r = Record(slot);
  r->contents[7].type = kContentFile;
  std::strcpy(r->contents[7].target, "docs/Plan.txt");
  AddCase("plan in lower case");

  CSearchPanel panel;
  ASSERT_EQ(Found(panel, "Plan"), 3);
  const int32_t expected[3][2] = {{both, kHitTitle}, {body, kHitBody}, {slot, kHitContentSlot}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panel.hits[i].ref.slot, expected[i][0]);
    EXPECT_EQ(panel.hits[i].type, expected[i][1]);
  }
  EXPECT_EQ(Found(panel, ""), 0);
}

TEST_F(SearchPanel, MatchesStartOnlyAtCharacterStarts) {
  struct Case {
    const char* text;
    const char* query;
    bool found;
  };
  const Case cases[] = {
      {"\x88\x41", "A", false},          // the trail byte of a double-byte character
      {"\x88\x41" "A", "A", true},       // the character after it
      {"x\x88\x41\x88\x41", "A", false},
      {"A\x81\x81" "B", "\x81" "B", false},  // a pattern starting on a trail byte
      {"ab\x81\x81" "B", "\x81\x81", true},
      {"abc", "abcd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FindAtCharacterStart(c.text, c.query), c.found) << c.text << " " << c.query;
}

TEST_F(SearchPanel, PasteKeepsWholeCharactersWithinTheQuery) {
  struct Case {
    std::string clip;
    size_t kept;
  };
  const std::string ascii40(40, 'x');
  const std::string splitAt24 = std::string(24, 'x') + "\xB0\xA1" + std::string(14, 'y');
  const Case cases[] = {{ascii40, 25}, {splitAt24, 24}, {std::string(300, 'z'), 25}};
  for (const Case& c : cases) {
    CSearchPanel panel;
    ASSERT_TRUE(ClipboardSetText(c.clip));
    panel.OnKey(input_, kKeyCtrlV);
    EXPECT_EQ(panel.query.Text(), c.clip.substr(0, c.kept));
    EXPECT_EQ(panel.query.caret(), static_cast<int>(c.kept));
  }
}

TEST_F(SearchPanel, HistoryKeepsFiveDistinctQueries) {
  AddCase("a b c d e f");
  CSearchPanel panel;
  for (const char* q : {"a", "b", "a", "c", "d", "e", "f"}) {
    panel.SetQuery(q);
    panel.OnKey(input_, kKeyEnter);
  }
  const char* expected[kSearchHistory] = {"f", "e", "d", "c", "b"};
  for (int i = 0; i < kSearchHistory; ++i) EXPECT_STREQ(panel.history[i], expected[i]) << i;
}

// A history entry is chosen by a press and a release on it; a release on
// it after a press on the entry above chooses nothing.
TEST_F(SearchPanel, AHistoryEntryIsChosenOnlyByAPressOnIt) {
  AddCase("a b");
  CSearchPanel panel;
  OpenPanel(SEARCH);
  for (const char* q : {"a", "b"}) {
    panel.SetQuery(q);
    panel.OnKey(input_, kKeyEnter);
  }
  panel.SetQuery("");
  panel.historyOpen = 1;
  const Rect& list = panel.layout.historyList;
  const int32_t x = list.x + 20, second = list.y + 26 + 13;
  panel.OnMouse(input_, x, second);
  ASSERT_EQ(panel.hoverOption, 1);
  input_.pressX = x;
  input_.pressY = list.y + 13;
  panel.OnRelease(input_);
  EXPECT_EQ(panel.query.Text(), "");
  input_.pressY = second;
  panel.OnRelease(input_);
  EXPECT_EQ(panel.query.Text(), "a");
  EXPECT_EQ(panel.historyOpen, 0);
  ClosePanel(SEARCH);
}

TEST_F(SearchPanel, ListStopsAtAHundredAndEmptySearchesSaySo) {
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 75; ++i) AddCase("命中", b);
  CSearchPanel panel;
  panel.scope = 1;
  panel.SetQuery("命中");
  EXPECT_EQ(panel.RunSearch(), 0);
  EXPECT_EQ(panel.hits.size(), 100u);
  EXPECT_EQ(panel.countText, "100 个结果");
  EXPECT_EQ(panel.hits[99].ref.board, 1);
  // Every board without a hit keeps the earlier results; the shown board
  // without one says so with an empty list.
  panel.SetQuery("无");
  EXPECT_EQ(panel.RunSearch(), -1);
  EXPECT_EQ(panel.hits.size(), 100u);
  EXPECT_EQ(panel.countText, "100 个结果");
  panel.scope = 0;
  EXPECT_EQ(panel.RunSearch(), -1);
  EXPECT_TRUE(panel.hits.empty());
  EXPECT_EQ(panel.countText, "0 个结果");
}

TEST_F(SearchPanel, TheShownBoardIsSearchedInItsOwnFrame) {
  AddCase("目标", 1, kKindCaseObject, 0);
  const int inFrameOne = AddCase("目标", 1, kKindCaseObject, 1);
  g_currentFrame = 1;
  g_boardOfFrame[1] = 1;
  CSearchPanel panel;
  panel.SetQuery("目标");
  ASSERT_EQ(panel.RunSearch(), 0);
  ASSERT_EQ(panel.hits.size(), 1u);
  EXPECT_EQ(panel.hits[0].ref.frame, 1);
  EXPECT_EQ(panel.hits[0].ref.slot, inFrameOne);

  // No jump to another board while one is loading.
  g_currentFrame = 0;
  g_boardOfFrame[1] = 0;
  SetBoardLoadProgress(50);
  panel.ChooseResult(input_, 0);
  EXPECT_EQ(g_caseJump.pending, 0);
}

// The whole panel stays inside the window: only a drop past the left edge
// tucks it away there, its strip and close button still in the window.
TEST_F(SearchPanel, PlacesAreKeptWithinTheWindow) {
  g_workspaceHeader.searchX = 99999;
  g_workspaceHeader.searchY = 200;
  CSearchPanel panel;
  EXPECT_EQ(panel.x, 1600 - 452);
  struct Case {
    int32_t x, y, wantX, wantY;
  };
  const Case cases[] = {{-60, 100, -134, 131},  {-49, 130, -49, 130},   {1356, 600, 1356, 600},
                        {1357, 601, 1356, 600}, {1540, 840, 1356, 600}, {5000, 5000, 1356, 600}};
  for (const Case& c : cases) {
    panel.MoveTo(c.x, c.y);
    EXPECT_EQ(panel.x, c.wantX) << c.x;
    EXPECT_EQ(panel.y, c.wantY) << c.y;
    EXPECT_EQ(+g_workspaceHeader.searchX, c.wantX);
    EXPECT_EQ(g_panelTable[SEARCH].x1, c.wantX + kSearchWidth);
  }
}

// A panel made tall in a large window is shortened to the room below the
// bars of a smaller one, so its grip stays within reach; its height is
// saved so.
TEST_F(SearchPanel, APanelTallerThanTheWindowIsShortenedToFit) {
  CSearchPanel panel;
  panel.MoveTo(300, 131);
  panel.SaveSize(kSearchWidth, 760);
  ASSERT_EQ(panel.height, 760);
  g_window.width = 900;
  g_window.height = 600;
  panel.MoveTo(panel.x, panel.y);
  EXPECT_EQ(panel.height, 600 - 131);
  EXPECT_EQ(panel.y, 131);
  EXPECT_EQ(g_panelTable[SEARCH].y1, 600);
  EXPECT_EQ(+g_workspaceHeader.searchHeight, 600 - 131);
  // A resize past the lower edge stops at it.
  panel.MoveTo(300, 200);
  panel.SaveSize(kSearchWidth, 500);
  EXPECT_EQ(panel.y + panel.height, 600);
}

TEST_F(SearchPanel, DrawsInBothSkins) {
  for (int i = 0; i < 12; ++i) SetBody(AddCase(i % 3 ? "会议记录" : "计划"), "计划的细节");
  for (int skin : {2, 3}) {
    SetSkin(skin);
    CSearchPanel panel;
    OpenPanel(SEARCH);
    panel.MoveTo(20, 140);
    panel.SetQuery("计划");
    panel.RunSearch();
    panel.hoverRow = 1;
    panel.historyOpen = 1;
    IMAGE frame(400, 500);
    panel.Draw(input_, &frame);
    const std::string path = ShotPath("search_skin" + std::to_string(skin) + ".png");
    savepng(&frame, path.c_str());
    EXPECT_NE(getpixel(30, 300, &frame), 0xFF000000u);
  }
}

}  // namespace

namespace {

TEST_F(SearchPanel, DraggedByItsTitleBarAndKeptInTheWindowOnRelease) {
  CSearchPanel panel;
  OpenPanel(SEARCH);
  panel.MoveTo(300, 300);
  EXPECT_TRUE(panel.OnDrag(input_, 320, 310, -200, -100, kDragStep));
  EXPECT_TRUE(panel.OnDrag(input_, 120, 210, -180, -100, kDragStep));
  EXPECT_EQ(panel.x, -80);
  EXPECT_EQ(panel.y, 100);
  EXPECT_TRUE(panel.OnDrag(input_, 0, 0, 0, 0, kDragEnd));
  EXPECT_EQ(panel.x, -134);
  EXPECT_EQ(panel.y, 131);
  EXPECT_EQ(+g_workspaceHeader.searchY, 131);
  // A press on the close button does not move the panel.
  EXPECT_FALSE(panel.OnDrag(input_, panel.x + 230, panel.y + 8, 10, 10, kDragStep));
}

}  // namespace
