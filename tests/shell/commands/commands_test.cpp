// Commands run for a built menu: what they write to the record and its
// file, which change events they queue (none without peers), board
// deletion, and a peer's change that lands while a menu or box is open.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/cases/case_lifecycle.h"
#include "board/cases/case_links.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "collab/apply_change.h"
#include "commands_fixture.h"
#include "frame_steps.h"
#include "platform/coding.h"
#include "platform/key_code.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

namespace {

class CommandsExecuteTest : public CommandsTest {
 protected:
  void BuildOnCard(int slot) { Menu().Build(CardRegion(slot), Card(slot).x + 5, Card(slot).y + 5, -1); }
  static int32_t Today() {
    ObjectKey now{};
    MakeObjectKey(kKindDateStamp, &now);
    return now.year * 10000 + now.month * 100 + now.day;
  }
  static void TypeText(const char* text) {
    for (const char* p = text; *p; ++p) NewBoxOnKey(Input(), static_cast<KeyCode>(static_cast<uint8_t>(*p)));
  }
};

TEST_F(CommandsExecuteTest, StatusAndAttributesSaveAndTellPeersOnly) {
  struct Case {
    int command;
    int status, nodeType, importance, difficulty, cognition;
    uint32_t code;
  } cases[] = {
      {CMD_STATUS_GOOD, 1, 0, 0, 0, 0, CASE_STATUS},
      {CMD_STATUS_WARNING, 3, 0, 0, 0, 0, CASE_STATUS},
      {CMD_STATUS_NONE, 0, 0, 0, 0, 0, CASE_STATUS},
      {CMD_TYPE_PERSON, 0, 103, 0, 0, 0, CASE_ATTRIBUTES},
      {71, 0, 103, 2, 0, 0, CASE_ATTRIBUTES},
      {84, 0, 103, 2, 1, 0, CASE_ATTRIBUTES},
      {88, 0, 103, 2, 1, 2, CASE_ATTRIBUTES},
  };
  const ObjectKey key = RecordOf(1).ownKey;
  uint64_t lastStamps[kStampedFieldCount] = {};
  for (int peers : {0, 2}) {
    g_peerCount = peers;
    CaseRecord& r = RecordOf(1);
    r.nodeType = r.importance = r.difficulty = r.cognition = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      BuildOnCard(1);
      Menu().Execute(Input(), c.command);
      const CaseRecord saved = FileRecordOf(1);
      EXPECT_EQ(+saved.status, c.status);
      EXPECT_EQ(+saved.nodeType, c.nodeType);
      EXPECT_EQ(+saved.importance, c.importance);
      EXPECT_EQ(+saved.difficulty, c.difficulty);
      EXPECT_EQ(+saved.cognition, c.cognition);
      if (c.code == CASE_STATUS) {
        EXPECT_EQ(+saved.statusChangeDate, Today());
      }
      // Each change moves its field's stamp on, in the file too, with or
      // without peers.
      const int32_t field = StampedFieldOfCode(c.code);
      EXPECT_GT(saved.fieldStamps[field], lastStamps[field]);
      lastStamps[field] = saved.fieldStamps[field];
      const std::vector<ChangeEvent> events = TakeEvents();
      if (peers == 0) {
        EXPECT_TRUE(events.empty());
        continue;
      }
      ASSERT_EQ(events.size(), 1u);
      const ChangeEvent& e = events[0];
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(+e.where.slot, 1);
      EXPECT_EQ(std::memcmp(&e.key, &key, sizeof key), 0);
      EXPECT_EQ(ChangeEventFieldStamp(e), saved.fieldStamps[field]);
      if (c.code == CASE_STATUS) {
        EXPECT_EQ(e.value, c.status);
      } else {
        EXPECT_EQ(std::memcmp(e.name, &saved.nodeType, 16), 0);
      }
    }
  }
}

TEST_F(CommandsExecuteTest, ValueLinesAreCheckedBeforeTheyAreUsed) {
  CaseRecord& r = RecordOf(0);
  r.valueCount = 2;
  std::strcpy(r.valueNames[0], "金");
  std::strcpy(r.valueNames[1], "木");
  r.values[0] = 5;
  r.values[1] = 7;
  r.overlayValues[1].amount = 3;
  r.valueOrder[0].id = 0x50000;
  r.valueOrder[1].id = 0x70000;
  g_peerCount = 1;
  BuildOnCard(0);
  // A line the menu saw that the record no longer holds changes nothing.
  Menu().valueLine = 2;
  Menu().Execute(Input(), CMD_CLEAR_VALUE);
  Menu().Execute(Input(), CMD_DELETE_VALUE);
  EXPECT_EQ(r.valueCount, 2);
  EXPECT_TRUE(TakeEvents().empty());
  Menu().valueLine = 1;
  Menu().Execute(Input(), CMD_CLEAR_VALUE);
  EXPECT_EQ(+FileRecordOf(0).values[1], 0);
  Menu().valueLine = 0;
  Menu().Execute(Input(), CMD_DELETE_VALUE);
  const CaseRecord saved = FileRecordOf(0);
  EXPECT_EQ(+saved.valueCount, 1);
  EXPECT_STREQ(saved.valueNames[0], "木");
  EXPECT_EQ(+saved.overlayValues[0].amount, 3);
  EXPECT_EQ(saved.valueNames[1][0], '\0');
  // Each value's id and edit stamp move with it; the events name the value
  // by its id, and the clear carries the stamp the file holds.
  EXPECT_EQ(saved.valueOrder[0].id, 0x70000u);
  EXPECT_NE(saved.valueOrder[0].changed, 0u);
  EXPECT_EQ(saved.valueOrder[1].id, 0u);
  const std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, EDIT_VALUE);
  EXPECT_EQ(events[0].value, 1);
  EXPECT_EQ(ChangeEventValueId(events[0]), 0x70000u);
  EXPECT_EQ(ChangeEventFieldStamp(events[0]), saved.valueOrder[0].changed);
  EXPECT_EQ(events[1].code, DELETE_VALUE);
  EXPECT_EQ(events[1].value, 0);
  EXPECT_EQ(ChangeEventValueId(events[1]), 0x50000u);
}

TEST_F(CommandsExecuteTest, LinkClosenessOnlyOnAStoredLink) {
  RecordOf(0).linkCount = 1;
  BuildOnCard(0);
  Menu().sourceNode = NodeRef{0, 0, 0, 0};
  Menu().source = MenuTarget::OfCase(Menu().sourceNode);
  Menu().linkLine = 4;
  Menu().Execute(Input(), CMD_CLOSE_LINK);
  EXPECT_EQ(+RecordOf(0).links.attributes[4].closeness, 0);
  Menu().linkLine = 0;
  Menu().Execute(Input(), CMD_CLOSE_LINK);
  EXPECT_EQ(+FileRecordOf(0).links.attributes[0].closeness, 1);
  Menu().Execute(Input(), CMD_LOOSE);
  EXPECT_EQ(+FileRecordOf(0).links.attributes[0].closeness, 0);
}

// A flag change names its link by the link's key copy and anchor, which a
// peer finds whatever the link's index there, and carries the stamp the
// entry keeps in the file.
TEST_F(CommandsExecuteTest, LinkFlagsTellPeersWhichLinkAndWhen) {
  CaseRecord& r = RecordOf(0);
  r.linkCount = 2;
  r.links.keys[1] = RecordOf(1).ownKey;
  r.links.keys[1].anchorKind = 3;
  r.links.anchors[1].x = 100;
  r.links.anchors[1].y = 40;
  g_peerCount = 1;
  BuildOnCard(0);
  Menu().sourceNode = NodeRef{0, 0, 0, 0};
  Menu().source = MenuTarget::OfCase(Menu().sourceNode);
  Menu().linkLine = 1;
  uint64_t last = 0;
  for (int command : {CMD_CLOSE_LINK, CMD_LOOSE}) {
    Menu().Execute(Input(), command);
    const std::vector<ChangeEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    const ChangeEvent& e = events[0];
    const auto* payload = reinterpret_cast<const uint8_t*>(e.name);
    const CaseRecord saved = FileRecordOf(0);
    EXPECT_EQ(e.code, LINK_FLAGS);
    EXPECT_EQ(e.value, 1);
    EXPECT_EQ(std::memcmp(payload, &saved.links.attributes[1], sizeof(LinkAttributes)), 0);
    EXPECT_EQ(std::memcmp(payload + kChangeLinkKeyAt, &r.links.keys[1], sizeof(ObjectKey)), 0);
    EXPECT_EQ(coding::GetU16(payload + kChangeLinkAnchorAt), 100);
    EXPECT_EQ(coding::GetU16(payload + kChangeLinkAnchorAt + 2), 40);
    const uint64_t stamp = ChangeEventFieldStamp(e);
    EXPECT_GT(stamp, last);
    EXPECT_EQ(coding::GetU64(reinterpret_cast<const uint8_t*>(&saved.links.attributes[1]) + kLinkFlagStampAt), stamp);
    last = stamp;
  }
}

TEST_F(CommandsExecuteTest, DeletingACaseTellsPeersItsKey) {
  g_peerCount = 1;
  const ObjectKey key = RecordOf(0).ownKey;
  BuildOnCard(0);
  Menu().Execute(Input(), CMD_DELETE_CASE);
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 1u);
  EXPECT_STREQ(RecordOf(0).title, "卡1");
  const std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, DELETE_CASE);
  EXPECT_STREQ(events[0].text, "删除 case");
  EXPECT_EQ(std::memcmp(&events[0].key, &key, sizeof key), 0);
  EXPECT_EQ(events[0].value, 0);
  // A map card is only sent to the bottom.
  RecordOf(0).form = FORM_MAP;
  BuildOnCard(0);
  Menu().Execute(Input(), CMD_DELETE_CASE);
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 1u);
}

// The main view without the board panels, the bars or the assistant.
TEST_F(CommandsExecuteTest, EveryCommandRunsWithoutThePanelsItReaches) {
  const int kNoAction[] = {5, 6, 21, 22, 38, 43, 44, 45, 46, 49, 53, 58, 60, 61, 62, 63, 64, 104, 105};
  RecordOf(0).page = kPageValues;
  for (int command : kNoAction) {
    BuildOnCard(0);
    const CaseRecord before = RecordOf(0);
    Menu().Execute(Input(), command);
    EXPECT_EQ(std::memcmp(&before, &RecordOf(0), sizeof before), 0) << command;
    EXPECT_EQ(g_newBoxType, -1) << command;
    EXPECT_EQ(g_renameBoxOpen, 0) << command;
  }
  // Every command on a card's menu, on the empty board's and on the top
  // bar's, one after the other: nothing reaches past what exists.
  for (int region : {CardRegion(1), int{REGION_EMPTY_BOARD}, int{REGION_TOP_BAR}}) {
    for (int command = 0; command < kCommandCount; ++command) {
      if (command == CMD_DELETE_CASE) continue;  // keeps the card for the next ones
      if (IsCardRegion(region) && !g_caseViews[1]) break;
      Menu().Build(region, 300, 300, -1);
      Menu().Execute(Input(), command);
      CloseNewBox();
      CloseRenameBox();
      Input().viewLocked = 0;
      g_appState = RUNNING;
    }
  }
  EXPECT_NE(GetCaseRecord(NodeRef{0, 0, 0, 0}), nullptr);
}

class BoardDeletionTest : public CommandsExecuteTest {
 protected:
  void PrepareHeader() override {
    CommandsExecuteTest::PrepareHeader();
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    ASSERT_EQ(CreateBoard("二", &key, -1, 0).status, kBoardOk);
    ASSERT_EQ(CreateBoard("三", &key, -1, 0).status, kBoardOk);
    AddCase("远", 10, 10, 2);
  }
  // The board manager shown on its boards' tab, the pointer on row `slot`.
  void BuildOnBoard(int slot) {
    CBoardManager& m = *g_boardManager;
    OpenPanel(BOARD_MANAGER);
    m.tab = TAB_BOARDS;
    m.Layout();
    m.OnMouse(Input(), PointerFrame{m.x + 20, m.listTop() + 64 * (slot - m.scroll[TAB_BOARDS].firstRow) + 40});
    ASSERT_EQ(m.hoverRow, slot);
    Menu().Build(BOARD_MANAGER, 100, 100, -1);
  }
};

TEST_F(BoardDeletionTest, APanelsButtonActsOnItsOwnRowWhateverTheLastMenuWas) {
  BuildOnBoard(2);
  BuildOnCard(0);
  Menu().Execute(Input(), CMD_DELETE_CASE);  // the last menu's case is gone now
  ASSERT_EQ(g_boardManager->hoverRow, 2);
  RunPanelCommand(Input(), BOARD_MANAGER, CMD_BOARD_PREVIEW);
  EXPECT_EQ(g_boardManager->tab, TAB_PREVIEW);
  EXPECT_EQ(g_boardManager->previewBoard, 2);
}

TEST_F(BoardDeletionTest, BoardsGoOnlyFromFrameZeroAndPeersHear) {
  g_peerCount = 1;
  BuildOnBoard(1);
  EXPECT_EQ(Rows(), "0n|98,111,59e|2r,1x");
  BuildOnBoard(2);
  EXPECT_EQ(Rows(), "0n|98,111,59e|2r,109x");
  // The shown board 0 offers no deletion; forcing one is refused.
  BuildOnBoard(0);
  EXPECT_EQ(Rows(), "0n|98,111|2r");
  // In another frame the manager's rows are not frame 0's.
  BuildOnBoard(1);
  g_currentFrame = 1;
  Menu().Execute(Input(), CMD_DELETE_BOARD);
  g_currentFrame = 0;
  EXPECT_NE(GetBoardRecord(0, 1), nullptr);
  EXPECT_TRUE(TakeEvents().empty());

  Menu().Execute(Input(), CMD_DELETE_BOARD);
  std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, DELETE_BOARD);
  EXPECT_EQ(events[0].value, 1);
  EXPECT_STREQ(events[0].text, "删除白板");

  BuildOnBoard(2);
  Menu().Execute(Input(), CMD_DELETE_BOARD_WITH_CASES);
  events = TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, DELETE_CASE);
  EXPECT_EQ(events[1].code, DELETE_BOARD);
  EXPECT_EQ(+events[1].where.board, 2);
  EXPECT_EQ(ShownBoard(), 0);
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 2u);
}

// Board 2 holds two cases, the second linked both ways with the first case
// of board 0; the view shows board 2 when `shown_` is set.
class BoardWithCasesDeletionTest : public BoardDeletionTest {
 protected:
  void PrepareHeader() override {
    BoardDeletionTest::PrepareHeader();
    AddCase("远二", 300, 10, 2);
    ASSERT_EQ(LinkCases(1, 3, 0, Ref(0, 0), Ref(2, 1)), kLinkOk);
    ASSERT_EQ(LinkCases(1, 3, 0, Ref(2, 1), Ref(0, 0)), kLinkOk);
    g_workspaceHeader.exitBoard = shown_ ? 2 : 0;
  }
  static NodeRef Ref(int board, int slot) { return NodeRef{kNodeCase, 0, board, slot}; }
  static bool DeletedInTimeline(const ObjectKey& key) {
    const int i = FindTimelineEntry(&key);
    const TimelineMonth* month = GetTimelineMonth(key.year, key.month);
    return i >= 0 && month && (month->entries[i].kind & kKindDeletedFlag) != 0;
  }
  // The live boards of frame 0 by name, in slot order.
  static std::string LiveBoardNames() {
    std::string names;
    const FrameHeader& header = g_frameTable[0].header;
    for (uint32_t j = 0; j < header.boardCount; ++j)
      if (const BoardRecord* b = GetBoardRecord(0, static_cast<int>(j));
          b && header.boardKeys[j].kind != kKindDeletedBoard)
        names += std::string(names.empty() ? "" : ",") + b->name;
    return names;
  }
  // Closed and opened again as the program's load does it, repair pass
  // included; `loseHeader` removes frame 0's header file in between, and
  // `copy` (a KeepCopy) opens in place of the workspace.
  void ReopenAsTheProgram(bool loseHeader, const std::string& copy = {}) {
    delete g_mainView;
    g_mainView = nullptr;
    FinishStoreWrites();
    std::string header;
    ObjectKeyToPath(kKindFrameHeader, &header, &g_frameRoot.image.headerKeys[0], 0);
    CloseWorkspaceHeader();
    ResetStores();
    if (!copy.empty()) {
      std::filesystem::remove_all(OsPath(dir_ + "/workspace"));
      std::filesystem::rename(OsPath(copy), OsPath(dir_ + "/workspace"));
    }
    if (loseHeader) {
      ASSERT_TRUE(std::filesystem::remove(OsPath(header)));
    }
    ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
    RepairWorkspace();
    ASSERT_GE(LoadWorkspace(), 0);
    FinishStoreWrites();
    g_mainView = new CMainView(kWidth, kHeight);
  }
  // The workspace's files as they stand now, for a second copy.
  std::string KeepCopy() {
    FinishStoreWrites();
    const std::string copy = dir_ + "/copy";
    std::filesystem::copy(OsPath(dir_ + "/workspace"), OsPath(copy), std::filesystem::copy_options::recursive);
    return copy;
  }
  // What this copy heard, applied as a peer applies it.
  static void ApplyHeard(const std::vector<ChangeEvent>& events) {
    for (const ChangeEvent& e : events) {
      IncomingChange change;
      change.event = e;
      EXPECT_EQ(ApplyChange(change), kApplyDone) << e.code;
    }
  }
  bool shown_ = false;
};

// Shown or not, a board deleted with its cases takes every case with it:
// the timeline marks each deleted, the link from board 0 is undone, peers
// hear each case deleted and then the board, and the board stays deleted
// at the next opens, also once its frame's header is lost and rebuilt.
TEST_F(BoardWithCasesDeletionTest, ABoardDeletedWithItsCasesStaysDeletedWithThem) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "the shown board" : "a board not shown");
    if (shown) {
      TearDown();
      shown_ = true;
      SetUp();
    }
    ASSERT_EQ(ShownBoard(), shown ? 2 : 0);
    ASSERT_EQ(g_boardLoadProgress.load(), 100.0f);
    const ObjectKey far0 = GetCaseRecord(Ref(2, 0))->ownKey, far1 = GetCaseRecord(Ref(2, 1))->ownKey;
    ASSERT_EQ(GetCaseRecord(Ref(0, 0))->linkCount, 1u);
    g_peerCount = 1;
    DrainEvents();
    BuildOnBoard(2);
    ASSERT_EQ(Rows(), "0n|98,111" + std::string(shown ? "" : ",59e") + "|2r,109x");
    Menu().Execute(Input(), CMD_DELETE_BOARD_WITH_CASES);

    std::vector<ChangeEvent> events = TakeEvents();
    std::string heard;
    for (const ChangeEvent& e : events)
      heard += std::string(heard.empty() ? "" : ",") + (e.code == DELETE_CASE ? "case " : e.code == DELETE_BOARD ? "board " : "other ") +
               std::to_string(e.value);
    EXPECT_EQ(heard, "case 1,case 0,board 2");
    if (events.size() == 3u) {
      EXPECT_TRUE(SameObjectKey(events[0].key, far1));
      EXPECT_TRUE(SameObjectKey(events[1].key, far0));
    }
    EXPECT_EQ(ShownBoard(), 0);
    EXPECT_EQ(GetCaseRecord(Ref(0, 0))->linkCount, 0u);

    for (const bool loseHeader : {false, true}) {
      SCOPED_TRACE(loseHeader ? "reopened without its frame header" : "reopened");
      EXPECT_TRUE(DeletedInTimeline(far0));
      EXPECT_TRUE(DeletedInTimeline(far1));
      ReopenAsTheProgram(loseHeader);
      EXPECT_EQ(LiveBoardNames(), "我的白板,二");
      ASSERT_NE(GetCaseRecord(Ref(0, 0)), nullptr);
      EXPECT_EQ(GetCaseRecord(Ref(0, 0))->linkCount, 0u);
      EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 2u);
    }
    EXPECT_TRUE(DeletedInTimeline(far0));
    EXPECT_TRUE(DeletedInTimeline(far1));
  }
}

// A peer that held the workspace as it stood before the deletion applies
// what it heard and ends with the same boards and the same timeline.
TEST_F(BoardWithCasesDeletionTest, APeerEndsAsTheCopyThatDeletedABoardWithItsCases) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "the shown board" : "a board not shown");
    if (shown) {
      TearDown();
      shown_ = true;
      SetUp();
    }
    const ObjectKey far0 = GetCaseRecord(Ref(2, 0))->ownKey, far1 = GetCaseRecord(Ref(2, 1))->ownKey;
    const std::string peer = KeepCopy();
    g_peerCount = 1;
    DrainEvents();
    BuildOnBoard(2);
    Menu().Execute(Input(), CMD_DELETE_BOARD_WITH_CASES);
    const std::vector<ChangeEvent> events = TakeEvents();
    ASSERT_TRUE(DeletedInTimeline(far0) && DeletedInTimeline(far1));

    ReopenAsTheProgram(false, peer);
    ASSERT_EQ(LiveBoardNames(), "我的白板,二,三");
    ASSERT_FALSE(DeletedInTimeline(far0) || DeletedInTimeline(far1));
    // A peer showing the board makes its cards over frames first.
    RunFramesWhile([](int frame) { return frame < 3000 && g_boardLoadProgress.load() < 100.0f; });
    ASSERT_EQ(g_boardLoadProgress.load(), 100.0f);
    ASSERT_EQ(ShownBoard(), shown ? 2 : 0);
    ApplyHeard(events);
    EXPECT_EQ(LiveBoardNames(), "我的白板,二");
    EXPECT_TRUE(DeletedInTimeline(far0));
    EXPECT_TRUE(DeletedInTimeline(far1));
    ASSERT_NE(GetCaseRecord(Ref(0, 0)), nullptr);
    EXPECT_EQ(GetCaseRecord(Ref(0, 0))->linkCount, 0u);
  }
}

// A case of the board whose record did not load here (its file could not
// be read) is still heard deleted, by the key the board's file lists: a
// peer that holds it loaded ends with it deleted, as this copy's timeline
// has it.
TEST_F(BoardWithCasesDeletionTest, ACaseWhoseRecordDidNotLoadIsHeardDeletedToo) {
  const ObjectKey far0 = GetCaseRecord(Ref(2, 0))->ownKey, far1 = GetCaseRecord(Ref(2, 1))->ownKey;
  const std::string peer = KeepCopy();
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    ASSERT_NE(g_caseGrid.Take(0, 2, 0).record, nullptr);
  }
  g_peerCount = 1;
  DrainEvents();
  BuildOnBoard(2);
  Menu().Execute(Input(), CMD_DELETE_BOARD_WITH_CASES);
  const std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].code, DELETE_CASE);
  EXPECT_EQ(events[1].value, 0);
  EXPECT_TRUE(SameObjectKey(events[1].key, far0));
  EXPECT_TRUE(DeletedInTimeline(far0) && DeletedInTimeline(far1));

  ReopenAsTheProgram(false, peer);
  ASSERT_FALSE(DeletedInTimeline(far0) || DeletedInTimeline(far1));
  ApplyHeard(events);
  EXPECT_EQ(LiveBoardNames(), "我的白板,二");
  EXPECT_TRUE(DeletedInTimeline(far0));
  EXPECT_TRUE(DeletedInTimeline(far1));
}

TEST_F(CommandsExecuteTest, APeersDeletionWhileAMenuOrBoxIsOpenWritesNothing) {
  auto addNote = [](const char* title) {
    ObjectKey key{};
    MakeObjectKey(kKindCaseNote, &key);
    return NewCase(title, &key, kKindCaseNote);
  };
  ASSERT_EQ(addNote("卡2"), CardRegion(2));
  BuildOnCard(1);
  // A peer deletes the first case: every later case moves down one slot,
  // so slot 1 now holds "卡2".
  ASSERT_NE(DeleteShownCase(0, 0, 0), kLifecycleRefused);
  ASSERT_STREQ(RecordOf(1).title, "卡2");
  Menu().Execute(Input(), CMD_STATUS_SERIOUS);
  EXPECT_EQ(g_autoMenuVisible, -1);
  EXPECT_EQ(+RecordOf(0).status, 0);
  EXPECT_EQ(+RecordOf(1).status, 0);
  EXPECT_EQ(+FileRecordOf(1).status, 0);

  // The same for the rename box.
  ASSERT_EQ(addNote("卡3"), CardRegion(2));
  OpenRenameBox(CardRegion(1), RENAME, 0, 0, -1);
  ASSERT_EQ(g_renameBoxOpen, 1);
  ASSERT_STREQ(g_renameBox->field.Text().data(), "卡2");
  ASSERT_NE(DeleteShownCase(0, 0, 0), kLifecycleRefused);
  g_renameBox->field.SetText("改");
  RenameBoxOnKey(kKeyEnter);
  EXPECT_EQ(g_renameBoxOpen, 0);
  EXPECT_STREQ(RecordOf(0).title, "卡2");
  EXPECT_STREQ(RecordOf(1).title, "卡3");
}

TEST_F(CommandsExecuteTest, NewProblemAndSentryTellPeersWhatTheyMade) {
  g_peerCount = 1;
  Menu().Build(REGION_EMPTY_BOARD, 100, 100, -1);
  Menu().Execute(Input(), CMD_NEW_PROBLEM);
  ASSERT_EQ(g_newBoxType, BOX_NEW_PROBLEM);
  TypeText("P1");
  NewBoxOnKey(Input(), kKeyEnter);
  EXPECT_EQ(g_newBoxType, -1);
  const int problem = FindProblemByName("P1");
  ASSERT_GE(problem, 0);
  std::vector<ChangeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, NEW_PROBLEM);
  EXPECT_STREQ(events[0].name, "P1");
  EXPECT_EQ(events[0].text[0], '\0');
  EXPECT_EQ(+events[0].where.board, 0);

  Menu().Execute(Input(), CMD_NEW_SENTRY);
  ASSERT_EQ(g_newBoxType, BOX_NEW_SENTRY);
  TypeText("S1");
  NewBoxOnKey(Input(), kKeyEnter);
  const int sentry = FindSentryByName("S1");
  ASSERT_GE(sentry, 0);
  events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, NEW_SENTRY);
  EXPECT_STREQ(events[0].name, "S1");
  EXPECT_EQ(+events[0].where.board, sentry);
  EXPECT_EQ(std::memcmp(&events[0].key, &GetSentryRecord(sentry)->date, sizeof(ObjectKey)), 0);

  // Deleting a problem with none selected takes nothing away.
  g_menuContext.problem = -1;
  Menu().Execute(Input(), CMD_DELETE_PROBLEM);
  EXPECT_GE(FindProblemByName("P1"), 0);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(CommandsExecuteTest, NewNoteIsQuickOrABoxByTheOption) {
  Menu().Build(REGION_EMPTY_BOARD, 100, 100, -1);
  Menu().Execute(Input(), CMD_NEW_NOTE);
  EXPECT_EQ(g_newBoxType, BOX_NEW_NOTE);
  EXPECT_EQ(g_newBox->x0, kWidth / 2 - 133);
  EXPECT_EQ(g_newBox->y0, kHeight / 2 - 66);
  CloseNewBox();
  SetOption(OptionSwitch::QUICK_NOTE, true);
  Menu().Execute(Input(), CMD_NEW_NOTE);
  EXPECT_EQ(g_newBoxType, -1);
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 3u);
  EXPECT_STREQ(RecordOf(2).title, "");
}

}  // namespace
