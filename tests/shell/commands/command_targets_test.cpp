// The command set with every piece of the program installed as the main
// window installs them: commands reach the panels and services they name,
// and the panels' own buttons run their commands.
#include <cstring>
#include <filesystem>
#include <string>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "assistant/assistant_slots.h"
#include "board/cases/link_drag.h"
#include "board/panels/board_manager.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "commands_fixture.h"
#include "frame_steps.h"
#include "platform/file_dialog.h"
#include "shell/bars/about_panel.h"
#include "storage/related_nodes.h"

namespace {

TEST_F(WiredCommandsTest, MenuCommandsReachTheirPanels) {
  // Arranged in a row right of the board manager: the cards stand apart
  // no more.
  const int32_t x2 = Card(2).x;
  Run(CMD_COMPACT);
  EXPECT_LT(Card(2).x, x2);
  EXPECT_EQ(Card(1).y, Card(0).y);
  EXPECT_EQ(Card(2).y, Card(0).y);

  Run(CMD_ABOUT);
  EXPECT_EQ(PanelIsOpen(ABOUT), 1);
  Run(CMD_ABOUT);
  EXPECT_EQ(PanelIsOpen(ABOUT), 0);

  const int32_t conversations = g_assistantSlotCount;
  Run(CMD_NEW_ASSISTANT);
  EXPECT_EQ(g_assistantSlotCount, conversations + 1);
  Menu().conversationIndex = conversations;
  Menu().Execute(Input(), CMD_DELETE_CONVERSATION);
  EXPECT_EQ(g_assistantSlotCount, conversations);
}

TEST_F(WiredCommandsTest, DeletedCasesLeaveTheRightBarsListsOnTheRestOfTheirCases) {
  const int p = CreateProblem("问题");
  ASSERT_GE(p, 0);
  ObjectKey stamp{};
  MakeObjectKey(kKindDateStamp, &stamp);
  const int s = CreateSentry("哨", stamp);
  ASSERT_GE(s, 0);
  const ObjectKey key1 = RecordOf(1).ownKey, key2 = RecordOf(2).ownKey;
  ASSERT_EQ(AppendElementLink(p, 0, key1, Ref(1)), kRightBarAdded);
  ASSERT_EQ(AppendElementLink(p, 0, key2, Ref(2)), kRightBarAdded);
  ASSERT_EQ(AppendSentryWatch(s, key2, Ref(2)), kRightBarAdded);

  Menu().Build(CardRegion(0), Card(0).x + 5, Card(0).y + 5, -1);
  Menu().Execute(Input(), CMD_DELETE_CASE);
  EXPECT_EQ(+GetSentryRecord(s)->watchRefs[0].slot, 1);
  // The element's links are counted (and found) on the cases' new slots.
  CountProblemStatuses(p);
  const ProblemElement* element = ProblemElementAt(p, 0);
  ASSERT_EQ(element->nodeCount, 2);
  EXPECT_EQ(element->nodeRefs[0].slot, 0);
  EXPECT_EQ(element->nodeRefs[1].slot, 1);

  // The linked case itself goes from the list.
  const int card = [&] {
    for (int v = 0; v < kCaseSlots; ++v)
      if (g_caseViews[v] && g_caseViews[v]->record && g_caseViews[v]->ref.slot == 0) return v;
    return -1;
  }();
  ASSERT_GE(card, 0);
  Menu().Build(CardRegion(card), Card(card).x + 5, Card(card).y + 5, -1);
  Menu().Execute(Input(), CMD_DELETE_CASE);
  element = ProblemElementAt(p, 0);
  ASSERT_EQ(element->nodeCount, 1);
  EXPECT_EQ(std::memcmp(&element->nodeKeys[0], &key2, sizeof key2), 0);
  EXPECT_EQ(+GetSentryRecord(s)->watchCount, 1);
  EXPECT_EQ(+GetSentryRecord(s)->watchRefs[0].slot, 0);
}

TEST_F(WiredCommandsTest, ExportWritesTheExplorersPicture) {
  OpenExplorerForCase(Ref(0));
  ASSERT_TRUE(ExplorerIsOpen());
  const std::string path = dir_ + "/关系.jpg";
  file_dialog_memory::PushAnswer(path);
  Run(CMD_EXPORT_IMAGE);
  std::error_code error;
  EXPECT_GT(std::filesystem::file_size(OsPath(path), error), 0u);
  EXPECT_FALSE(error);
}

TEST_F(WiredCommandsTest, PanelButtonsRunTheirCommands) {
  // The board manager's preview button on the second board's row.
  CBoardManager& m = *g_boardManager;
  OpenPanel(BOARD_MANAGER);
  m.tab = TAB_BOARDS;
  m.Layout();
  const int32_t row1 = m.listTop() + 64 * (1 - m.scroll[TAB_BOARDS].firstRow);
  m.OnMouse(Input(), PointerFrame{m.x + 110, row1 + 15, false, true, m.x + 110, row1 + 15});
  EXPECT_EQ(m.tab, TAB_PREVIEW);
  EXPECT_EQ(m.previewBoard, 1);

  // The right bar's assessment button on the first problem's row.
  const int p = CreateProblem("问题");
  ASSERT_GE(p, 0);
  CRightBar& bar = *g_rightBar;
  OpenPanel(RIGHT_BAR);
  bar.tab = TAB_PROBLEMS;
  bar.SyncCounts();
  bar.Layout();
  const int32_t rowP = bar.listTop() + 64 * (p - bar.problemScroll.firstRow);
  bar.OnMouse(PointerFrame{bar.x + 110, rowP + 15, false, true, bar.x + 110, rowP + 15});
  ASSERT_NE(g_problemAssessment, nullptr);
  EXPECT_EQ(g_problemAssessment->open, 1);
  EXPECT_EQ(g_problemAssessment->index, p);
}

TEST_F(WiredCommandsTest, LinkItemsStartTheDragFromWhatTheMenuWasBuiltOn) {
  // From a card: the card's case, from its own anchor.
  Menu().Build(CardRegion(1), Card(1).x + 5, Card(1).y + 5, -1);
  Menu().Execute(Input(), CMD_LINK);
  EXPECT_EQ(g_linkDragKind, kDragFromCard);
  EXPECT_EQ(g_linkDrag.caseRef.slot, Card(1).ref.slot);
  EXPECT_EQ(std::memcmp(&g_linkDrag.caseKey, &Card(1).record->ownKey, sizeof(ObjectKey)), 0);
  EXPECT_EQ(g_linkDrag.startX, Card(1).body.linkAnchorX);
  EXPECT_EQ(g_linkDrag.startY, Card(1).body.linkAnchorY);
  CancelLinkDrag();

  // From an element of the right bar's shown problem: the element, from
  // its row's left end.
  const int p = CreateProblem("问题");
  ASSERT_GE(p, 0);
  CRightBar& bar = *g_rightBar;
  OpenPanel(RIGHT_BAR);
  bar.tab = TAB_PROBLEMS;
  bar.SyncCounts();
  bar.SelectProblem(p);
  bar.Layout();
  const int32_t y = bar.elementPanelTop() + 30 * 3 + 10;
  bar.OnMouse(PointerFrame{bar.x + 50, y});
  ASSERT_EQ(bar.hoverElement, 3);
  Menu().Build(RIGHT_BAR, bar.x + 50, y, -1);
  Menu().Execute(Input(), CMD_LINK_FROM_LIST);
  EXPECT_EQ(g_linkDragKind, kDragFromElement);
  EXPECT_EQ(g_linkDrag.target.frame, p);
  EXPECT_EQ(g_linkDrag.target.board, 3);
  EXPECT_EQ(g_linkDrag.startX, bar.x);
  EXPECT_NEAR(g_linkDrag.startY, y, 15);
  CancelLinkDrag();
}

// A workspace closed with the assistant shown opens with it shown, so the
// first click on its toggle closes a panel the user sees.
class AssistantShownTest : public WiredCommandsTest {
 protected:
  void PrepareHeader() override {
    WiredCommandsTest::PrepareHeader();
    g_workspaceHeader.assistantShown = 1;
  }
};

TEST_F(AssistantShownTest, TheAssistantIsBackOnThePanelStack) {
  EXPECT_EQ(PanelIsOpen(ASSISTANT), 1);
  EXPECT_GE(FindOpenPanel(ASSISTANT), 0);
}

// A new workspace: its first note only.
class FreshWorkspaceTest : public WiredCommandsTest {
 protected:
  FreshWorkspaceTest() { cases_ = 0; }
  void PrepareHeader() override {
    WiredCommandsTest::PrepareHeader();
    g_newWorkspace = 1;
  }
  void SetUp() override {
    WiredCommandsTest::SetUp();
    input::Reset();
  }
  void TearDown() override {
    input::Reset();
    WiredCommandsTest::TearDown();
  }
  // A right click on the first card's title, through the input queue.
  static void RightClickFirstCard() {
    const CaseViewRect& card = g_caseViewRects[0];
    const int x = card.x0 + 60, y = card.y0 + 14;
    input::MouseMove(x, y);
    RunFrames();
    input::MouseButton(x, y, mouse_flag_right, true);
    RunFrames();
    input::MouseButton(x, y, mouse_flag_right, false);
    RunFrames();
  }
};

TEST_F(FreshWorkspaceTest, TheFirstNotesMenuOpensTheExplorerOnIt) {
  RunFrames(2);
  ASSERT_EQ(g_caseViewCount, 1);
  // Window 1600 x 900: the explorer's turning ball is centred at (807, 850).
  const color_t underBall = Pixel(807, 850);

  // By a click on the row.
  RightClickFirstCard();
  ASSERT_EQ(g_autoMenuVisible, 0);
  ASSERT_EQ(Menu().region, CardRegion(0));
  const int x = Menu().rowX[CMD_SORT] + 40, y = Menu().rowY[CMD_SORT] + 10;
  ASSERT_GT(y, 10);  // the row is in the menu
  input::MouseMove(x, y);
  RunFrames();
  input::MouseButton(x, y, mouse_flag_left, true);
  RunFrames();
  input::MouseButton(x, y, mouse_flag_left, false);
  RunFrames(3);
  EXPECT_EQ(g_autoMenuVisible, -1);
  ASSERT_GE(g_explorerState, 0);
  EXPECT_TRUE(SameCase(g_relationExplorer->root.key, NodeRef{0, 0, 0, 0}));
  EXPECT_EQ(HitTestRegion(800, 450), REGION_EXPLORER);
  EXPECT_EQ(Compose(), 0);
  EXPECT_NE(Pixel(807, 850), underBall);
  SaveFrame("explorer_from_card_menu.png");

  // By the accelerator, as a keyboard sends it: key down, its character, key up.
  CloseExplorerIfOpen(g_mainView->input);
  RunFrames();
  ASSERT_EQ(g_explorerState, -1);
  RightClickFirstCard();
  ASSERT_EQ(g_autoMenuVisible, 0);
  input::KeyDown('S');
  input::Text("s");
  RunFrames();
  input::KeyUp('S');
  RunFrames(2);
  EXPECT_EQ(g_autoMenuVisible, -1);
  EXPECT_GE(g_explorerState, 0);
}

}  // namespace
