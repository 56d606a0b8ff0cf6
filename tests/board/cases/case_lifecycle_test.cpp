// Making and deleting cases: files on disk, the board's keys and order
// numbers, the cards, peers' events, received records refused whole, and
// boards of frames other than the first.
#include "board/cases/case_lifecycle.h"

#include <vector>

#include "board/state/input_state.h"
#include "platform/files.h"

#include "board/cases/case_links.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board_fixture.h"
#include "storage/capacities.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"

namespace {

class CaseLifecycleTest : public BoardTest {
 protected:
  static NodeRef Ref(int slot, int board = 0, int frame = 0) { return NodeRef{0, frame, board, slot}; }
  // The path of a file the test reads on the disk: the queued writes land
  // first.
  static std::string FilePath(const ObjectKey& key, int body) {
    FinishStoreWrites();
    std::string path;
    ObjectKeyToPath(key.kind, &path, &key, body);
    return path;
  }
  static int New(const char* title, uint16_t kind = kKindCaseNote) {
    ObjectKey key{};
    MakeObjectKey(kind, &key);
    return NewCase(title, &key, kind);
  }
  static const BoardRecord& Board(int board = 0, int frame = 0) { return *GetBoardRecord(frame, board); }
  // A record and body as a peer sends them, with a key of its own.
  static std::vector<char> PeerCase(ObjectKey* key, const char* title) {
    MakeObjectKey(kKindCaseObject, key);
    key->serial = 4321;
    std::vector<char> data(kPeerCaseBytes);
    auto* record = reinterpret_cast<CaseRecord*>(data.data());
    InitCaseRecord(record, title, key);
    std::memcpy(data.data() + kCaseRecordSize, "line\n", 5);
    return data;
  }
};

TEST_F(CaseLifecycleTest, NewCaseIsStoredPlacedAndQueuedOnlyWithPeers) {
  // The main view gives the new card the focus through its hook; the hook
  // reaches the main view's state, here one of the test's own.
  static InputState mainView;
  mainView = InputState{};
  g_boardHooks.focusRegion = [](int32_t region) { SetFocusRegion(mainView, region); };
  MakeWorkspace();
  g_window.width = 1600;
  g_window.height = 900;
  g_boardZoom = 2.0f;
  ASSERT_EQ(New("第一个便签"), 100);
  const CaseRecord* r = Record(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x, (800 - 133) * 2);
  EXPECT_EQ(r->y, (450 - 66) * 2);
  const CaseRecord stored = StoredRecord(0);
  EXPECT_EQ(stored.textSizeCode, 2);
  EXPECT_EQ(stored.nodeType, NODE_NONE);
  EXPECT_EQ(stored.x, r->x);
  EXPECT_STREQ(stored.title, "第一个便签");
  CaseBody body{};
  ASSERT_TRUE(ReadCaseBodyFile(FilePath(r->ownKey, 1), &body));
  EXPECT_EQ(std::string(body.text, 4), std::string("\n\n\n\0", 4));
  EXPECT_EQ(OutgoingChangeCount(), 0);
  ASSERT_NE(g_caseViews[0], nullptr);
  EXPECT_EQ(mainView.focusRegion, 100);

  // The second goes to the last right-click point, and peers hear of it.
  g_peerCount = 2;
  g_boardZoom = 1.0f;
  g_boardView.rightClickX = 300;
  g_boardView.rightClickY = 200;
  g_boardView.originX = 100;
  ASSERT_EQ(New("乙", kKindCasePerson), 101);
  EXPECT_EQ(Record(1)->x, 200);
  EXPECT_EQ(Record(1)->nodeType, NODE_PERSON);
  ASSERT_EQ(OutgoingChangeCount(), 1);
  const QueuedChange* head = g_outgoingChanges.Head();
  EXPECT_EQ(head->event.code, static_cast<uint32_t>(NEW_CASE));
  EXPECT_EQ(head->event.where.slot, 1);
  EXPECT_TRUE(SameCaseKey(head->event.key, Record(1)->ownKey));
  EXPECT_STREQ(head->event.name, "乙");
  EXPECT_EQ(g_caseViewCount, 2);
  EXPECT_EQ(g_caseViewOrder[0], 1);  // focused on top
}

TEST_F(CaseLifecycleTest, ACaseIsListedOnlyOnceItsRecordAndBodyAreWhole) {
  MakeWorkspace();
  std::string boardPath, boardBefore, boardAfter;
  ASSERT_TRUE(BoardFilePath(0, 0, &boardPath));
  FinishStoreWrites();
  ASSERT_TRUE(ReadWholeFile(boardPath, &boardBefore));
  ObjectKey key{};
  std::vector<char> data = PeerCase(&key, "远方");

  // A disk that takes the record but not the body: neither case is made.
  g_storeCreateFault = [](std::string_view p) { return p.find("_BODY") != std::string_view::npos; };
  EXPECT_EQ(New("无正文"), kLifecycleRefused);
  EXPECT_EQ(AddCaseFromPeer(key, data.data(), Ref(0)), kLifecycleRefused);
  g_storeCreateFault = nullptr;
  EXPECT_EQ(Board().caseCount, 0u);
  EXPECT_EQ(g_caseViewCount, 0);
  ASSERT_TRUE(ReadWholeFile(boardPath, &boardAfter));
  EXPECT_EQ(boardAfter, boardBefore);
  EXPECT_FALSE(PathExists(FilePath(key, 0)));
  EXPECT_EQ(FindTimelineEntry(&key), kNotFound);

  // With room again both are made, each with its body on disk.
  ASSERT_EQ(New("有正文"), 100);
  ASSERT_EQ(AddCaseFromPeer(key, data.data(), Ref(1)), kLifecycleOk);
  CaseBody body{};
  ASSERT_TRUE(ReadCaseBodyFile(FilePath(key, 1), &body));
  EXPECT_STREQ(body.text, "line\n");
  EXPECT_EQ(Board().caseCount, 2u);
}

TEST_F(CaseLifecycleTest, FullBoardsRefuseNewAndReceivedCases) {
  MakeWorkspace();
  g_maxCasesPerBoard = 2;
  ASSERT_EQ(New("甲"), 100);
  ASSERT_EQ(New("乙"), 101);
  EXPECT_EQ(New("丙"), kLifecycleRefused);
  EXPECT_EQ(Board().caseCount, 2u);
  // A received case refuses at 80 whatever the setting says.
  g_maxCasesPerBoard = 80;
  GetBoardRecord(0, 0)->caseCount = kPeerCaseLimit;
  ObjectKey key{};
  std::vector<char> data = PeerCase(&key, "远");
  EXPECT_EQ(AddCaseFromPeer(key, data.data(), Ref(80)), kLifecycleRefused);
  GetBoardRecord(0, 0)->caseCount = 2;
}

TEST_F(CaseLifecycleTest, ReceivedCaseAppendsAtTheCountAndRefusesHostileRecords) {
  MakeWorkspace(2);
  AddCase("甲", 1);
  ObjectKey key{};
  std::vector<char> data = PeerCase(&key, "远方");
  auto* image = reinterpret_cast<CaseRecord*>(data.data());

  struct Hostile {
    const char* what;
    void (*spoil)(CaseRecord*);
  };
  const Hostile cases[] = {
      {"status", [](CaseRecord* r) { r->status = 4; }},
      {"picture slot", [](CaseRecord* r) { r->pictureSlot = 100; }},
      {"markers", [](CaseRecord* r) { r->markerCount = 51; }},
      {"links", [](CaseRecord* r) { r->linkCount = 71; }},
      {"values", [](CaseRecord* r) { r->valueCount = 31; }},
      {"title", [](CaseRecord* r) { std::memset(r->title, 'A', sizeof r->title); }},
      {"marker name", [](CaseRecord* r) { r->markerCount = 1; std::memset(r->markers[0].name, 'A', 16); }},
      {"link target", [](CaseRecord* r) { r->linkCount = 1; r->links.targets[0] = NodeRef{0, 0, 100, 0}; }},
      {"own key", [](CaseRecord* r) { ++r->ownKey.serial; }},
  };
  for (const Hostile& h : cases) {
    std::vector<char> spoilt = data;
    h.spoil(reinterpret_cast<CaseRecord*>(spoilt.data()));
    EXPECT_EQ(AddCaseFromPeer(key, spoilt.data(), Ref(1, 1)), kLifecycleRefused) << h.what;
    EXPECT_EQ(Board(1).caseCount, 1u) << h.what;
    EXPECT_FALSE(PathExists(FilePath(key, 0))) << h.what;
  }
  EXPECT_EQ(AddCaseFromPeer(key, data.data(), NodeRef{0, 0, 7, 0}), kLifecycleRefused);

  // Sound: appended at the board's count, not the peer's slot 9.
  image->status = STATUS_GOOD;
  ASSERT_EQ(AddCaseFromPeer(key, data.data(), Ref(9, 1)), kLifecycleOk);
  ASSERT_EQ(Board(1).caseCount, 2u);
  const CaseRecord* r = Record(1, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->status, STATUS_GOOD);
  EXPECT_EQ(r->ownKey.serial, 4321);
  EXPECT_EQ(StoredRecord(1, 1).status, STATUS_GOOD);
  ASSERT_NE(GetCaseBody(Ref(1, 1)), nullptr);
  EXPECT_STREQ(GetCaseBody(Ref(1, 1))->text, "line\n");
  EXPECT_TRUE(PathExists(FilePath(key, 1)));
  EXPECT_EQ(g_caseViews[1], nullptr);  // board 1 is not shown

  // On the shown board it gets a card at the bottom.
  ObjectKey key2{};
  std::vector<char> data2 = PeerCase(&key2, "近");
  key2.serial = 999;
  reinterpret_cast<CaseRecord*>(data2.data())->ownKey.serial = 999;
  ASSERT_EQ(AddCaseFromPeer(key2, data2.data(), Ref(0)), kLifecycleOk);
  ASSERT_NE(g_caseViews[0], nullptr);
  EXPECT_EQ(g_caseViewCount, 1);
}

TEST_F(CaseLifecycleTest, DeleteShownCaseRenumbersUnlinksAndRepairs) {
  MakeWorkspace(2);
  for (const char* t : {"一", "二", "三", "四", "五"}) AddCase(t);
  const int far = AddCase("远", 1);
  ASSERT_EQ(LoadBoardViews(1, Ref(0)), kBoardViewsLoaded);
  // Links: 五 <-> 一, 五 <-> 三, 二 <-> 四, and a case on another board <-> 二.
  for (auto [a, b] : {std::pair{4, 0}, {4, 2}, {1, 3}}) {
    ASSERT_EQ(LinkCases(1, 3, 0, Ref(a), Ref(b)), kLinkOk);
    ASSERT_EQ(LinkCases(1, 3, 0, Ref(b), Ref(a)), kLinkOk);
  }
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(1), Ref(far, 1)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(far, 1), Ref(1)), kLinkOk);
  const ObjectKey gone = Record(1)->ownKey;

  ASSERT_EQ(DeleteShownCase(1, 0, 0), kLifecycleOk);
  ASSERT_EQ(Board().caseCount, 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Board().caseKeys[i].order, i + 1) << i;
  EXPECT_EQ(std::string(Record(1)->title), "三");
  EXPECT_EQ(Record(4), nullptr);
  EXPECT_EQ(g_caseViewCount, 4);
  EXPECT_EQ(g_caseViews[4], nullptr);
  // The back links to the deleted case are gone, on every board and on disk.
  EXPECT_EQ(Record(2)->linkCount, 0u);
  EXPECT_EQ(StoredRecord(2).linkCount, 0u);
  EXPECT_EQ(StoredRecord(far, 1).linkCount, 0u);
  // Shifted slots are repaired: "五" (now 3) links to 0 and "三" (now 1).
  const CaseRecord* five = Record(3);
  ASSERT_EQ(five->linkCount, 2u);
  EXPECT_EQ(five->links.targets[0].slot, 0);
  EXPECT_EQ(five->links.targets[1].slot, 1);
  EXPECT_EQ(StoredRecord(1).links.targets[0].slot, 3);
  EXPECT_EQ(Record(0)->links.targets[0].slot, 3);
  EXPECT_EQ(StoredRecord(0).links.targets[0].slot, 3);
  EXPECT_EQ(g_caseViews[0]->links.targets[0].slot, 3);
  // The files stay; the board on disk lost the key.
  EXPECT_TRUE(PathExists(FilePath(gone, 0)));
}

TEST_F(CaseLifecycleTest, DeletionFindsTheCaseByItsWholeKey) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙");
  // b shares a's serial; only its time tells it apart.
  CaseRecord* rb = Record(b);
  rb->ownKey.serial = Record(a)->ownKey.serial;
  rb->ownKey.year = static_cast<uint16_t>(rb->ownKey.year - 1);
  GetBoardRecord(0, 0)->caseKeys[b] = rb->ownKey;
  GetBoardRecord(0, 0)->caseKeys[b].order = 2;
  ASSERT_EQ(DeleteCase(Ref(b)), kLifecycleOk);
  ASSERT_EQ(Board().caseCount, 1u);
  EXPECT_STREQ(Record(0)->title, "甲");

  // Deleting the last case of the shown board empties it.
  g_actionBarVisible = 0;
  ASSERT_EQ(DeleteShownCase(0, 0, 0), kLifecycleBoardEmpty);
  EXPECT_EQ(g_actionBarVisible, -1);
  EXPECT_EQ(Board().caseCount, 0u);
  EXPECT_EQ(DeleteShownCase(0, 0, 0), kLifecycleRefused);
}

TEST_F(CaseLifecycleTest, DeletingOnABoardOfAnotherFrameLeavesTheShownOneAlone) {
  MakeWorkspace(1, 3);
  const int shown = AddCase("看", 0, kKindCaseObject, 0);
  const int x = AddCase("甲", 0, kKindCaseObject, 2);
  const int y = AddCase("乙", 0, kKindCaseObject, 2);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(y, 0, 2), Ref(shown)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(shown), Ref(y, 0, 2)), kLinkOk);
  ASSERT_EQ(LoadBoardViews(1, Ref(0)), kBoardViewsLoaded);
  ASSERT_EQ(DeleteCase(Ref(x, 0, 2)), kLifecycleOk);
  EXPECT_EQ(Board(0, 2).caseCount, 1u);
  EXPECT_EQ(Board(0, 0).caseCount, 1u);
  EXPECT_STREQ(Record(0, 0, 2)->title, "乙");
  // The shown case's link to the moved-up case follows it, card included.
  EXPECT_EQ(Record(shown)->links.targets[0].slot, 0);
  EXPECT_EQ(StoredRecord(shown).links.targets[0].slot, 0);
  EXPECT_EQ(g_caseViews[shown]->links.targets[0].slot, 0);
}

}  // namespace
