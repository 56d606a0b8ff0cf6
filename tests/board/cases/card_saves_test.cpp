// Saves that fail: the card keeps its changes (dirty flag, or kept after its
// board is left) until a save succeeds, and the user hears of it once per
// streak of failures.
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "board/cards/colour_scheme.h"
#include "board/cards/draw_order.h"
#include "board/cases/autosave_sync.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/card_saves.h"
#include "board/cases/content_order.h"
#include "board/cases/case_links.h"
#include "board/cases/stored_case_changes.h"
#include "board/state/board_switch.h"
#include "board/state/main_thread_tasks.h"
#include "allocation_fault.h"
#include "board_fixture.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_writer.h"
#include "storage/workspace_load.h"

namespace {

std::vector<std::string>& Notices() {
  static std::vector<std::string> notices;
  return notices;
}

class CardSavesTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    ForgetKeptCases();
    RunMainThreadTasks();
    Notices().clear();
    g_boardHooks.showNotice = [](const char* text) { Notices().push_back(text); };
    SetChangeEventSender(RecordSent);
  }
  void TearDown() override {
    SentBodies().clear();
    SentStamps().clear();
    for (const std::string& path : faulted_) Unblock(path);
    ForgetKeptCases();
    BoardTest::TearDown();
  }

  // The case's record (0) or body (1) file as the store names it.
  static std::string CasePath(int slot, int which, int board = 0) {
    const CaseRecord* r = Record(slot, board);
    std::string path;
    ObjectKeyToPath(r->ownKey.kind, &path, &r->ownKey, which);
    return path;
  }
  // A folder takes the file's place, so no save can write it (as on a
  // full or read-only disk); Unblock puts the file back.
  void Block(const std::string& path) {
    FinishStoreWrites();  // nothing of ours still queued for it
    std::filesystem::rename(OsPath(path), OsPath(path) + ".aside");
    std::filesystem::create_directory(OsPath(path));
    faulted_.push_back(path);
  }
  static void Unblock(const std::string& path) {
    if (!IsDirectory(path)) return;
    std::filesystem::remove(OsPath(path));
    std::filesystem::rename(OsPath(path) + ".aside", OsPath(path));
  }
  static std::string StoredBody(const std::string& path) {
    CaseBody body{};
    EXPECT_TRUE(ReadCaseBodyFile(path, &body));
    return body.text;
  }
  static void Type(int slot, const char* text, int board = 0) {
    std::strcpy(GetCaseBody(NodeRef{0, 0, board, slot})->text, text);
    CriticalSectionGuard guard(g_caseStoreLock);
    g_caseViews[slot]->body.dirty |= kBodyDirtyContent;
  }
  // The notices the main thread was handed so far.
  static size_t NoticesShown() {
    RunMainThreadTasks();
    return Notices().size();
  }

  // The bodies of the case-content events handed to the peers since the
  // last call, the queued ones sent first.
  static std::vector<std::string> SentContents() {
    SendQueuedChangeEvents();
    return std::move(SentBodies());
  }
  static std::vector<std::string>& SentBodies() {
    static std::vector<std::string> bodies;
    return bodies;
  }
  // The content stamps of the versions sent, in the same order.
  static std::vector<uint64_t>& SentStamps() {
    static std::vector<uint64_t> stamps;
    return stamps;
  }
  static void RecordSent(const QueuedChange& head) {
    if (head.event.code != CASE_CONTENT) return;
    if (ContentEventRecordOnly(head.event)) {
      ++SentViewChanges();
      return;
    }
    SentBodies().emplace_back(reinterpret_cast<const CaseBody*>(head.data.data() + kCaseRecordSize)->text);
    SentStamps().push_back(reinterpret_cast<const CaseRecord*>(head.data.data())->contentStamp);
  }
  // The changes of other fields alone sent so far (CASE_CONTENT without the body).
  static int& SentViewChanges() {
    static int count = 0;
    return count;
  }
  // A workspace folder of its own for each case of a table.
  void StartAgain(int round) {
    for (const std::string& path : faulted_) Unblock(path);
    faulted_.clear();
    ForgetKeptCases();
    ResetAll();
    g_boardCanvas = &canvas_;
    g_boardHooks.showNotice = [](const char* text) { Notices().push_back(text); };
    SetChangeEventSender(RecordSent);
    g_workspaceRoot = dir_ + "/ws" + std::to_string(round) + "\\";
    ASSERT_TRUE(MakeDirs(g_workspaceRoot));
    SentBodies().clear();
    SentStamps().clear();
  }

  // A round of a table: cards 甲 (on top) and 乙 on the shown board of a
  // two-board workspace of its own, with a peer to hear what is sent.
  void TwoCardsShown(int round, int* a, int* b) {
    StartAgain(round);
    MakeWorkspace(2);
    *a = AddCase("甲");
    *b = AddCase("乙");
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
    g_boardOfFrame[0] = 0;
    g_peerCount = 1;
    FocusCaseView(*a);
  }

  std::vector<std::string> faulted_;
};

// Whatever saves a changed card sends it to the peers, once: the autosave,
// the card losing the top, the board being left, the program's end, and a
// retry after a failed save (card still shown, or kept after its board was
// left). What is sent is a new version: its content stamp orders it after
// the one before, and the files hold the version as sent.
TEST_F(CardSavesTest, EveryPathThatSavesAChangedCardSendsItOnce) {
  struct Path {
    const char* name;
    bool failFirst;  // the first save fails; the retry sends
    std::function<void(CardSavesTest&, int a, int b)> save;
  };
  const Path paths[] = {
      {"autosave", false, [](CardSavesTest&, int, int) { AutosavePass(); }},
      {"raise", false, [](CardSavesTest&, int, int b) { FocusCaseView(b); }},
      {"board switch", false,
       [](CardSavesTest&, int, int) {
         SetBoardLoadProgress(0);
         BoardLoadThread(1);
         RunMainThreadTasks();
       }},
      {"board unload", false, [](CardSavesTest&, int, int) { UnloadBoardViews(0, 0, 0); }},
      {"end", false, [](CardSavesTest&, int, int) { EXPECT_EQ(SaveUnsavedCasesAtEnd(), 0); }},
      {"raise, then retry", true, [](CardSavesTest&, int, int b) { FocusCaseView(b); }},
      {"switch, then retry of the kept case", true,
       [](CardSavesTest&, int, int) {
         SetBoardLoadProgress(0);
         BoardLoadThread(1);
         RunMainThreadTasks();
       }},
  };
  int round = 0;
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    int a = 0, b = 0;
    ASSERT_NO_FATAL_FAILURE(TwoCardsShown(round++, &a, &b));
    const uint64_t before = Record(a)->contentStamp = 5;  // a version taken from a peer
    Type(a, "刚输入的字");
    const std::string body = CasePath(a, 1);
    if (path.failFirst) Block(body);
    path.save(*this, a, b);
    if (path.failFirst) {
      EXPECT_TRUE(SentContents().empty());
      Unblock(body);
      AutosavePass();
    }
    EXPECT_EQ(StoredBody(body), "刚输入的字");
    EXPECT_EQ(SentContents(), std::vector<std::string>{"刚输入的字"});
    ASSERT_EQ(SentStamps().size(), 1u);
    EXPECT_GT(SentStamps()[0], before);
    EXPECT_EQ(StoredRecord(a).contentStamp, SentStamps()[0]);
    // Nothing is left to send a second time.
    AutosavePass();
    EXPECT_EQ(SaveUnsavedCasesAtEnd(), 0);
    EXPECT_TRUE(SentContents().empty());
  }
}

// At the end a card that still cannot be written is counted, with the kept
// ones, and saved and sent once space returns.
TEST_F(CardSavesTest, TheEndCountsWhatStillCannotBeWritten) {
  MakeWorkspace(2);
  const int a = AddCase("甲");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  g_peerCount = 1;
  Type(a, "写不进去");
  const std::string body = CasePath(a, 1);
  Block(body);
  EXPECT_EQ(SaveUnsavedCasesAtEnd(), 1);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
  EXPECT_TRUE(SentContents().empty());
  Unblock(body);
  EXPECT_EQ(SaveUnsavedCasesAtEnd(), 0);
  EXPECT_EQ(SentContents(), std::vector<std::string>{"写不进去"});
}

// A change to a record alone (status, form, zoom, markers, values, title,
// links) whose save fails joins the failed saves like a body's: the user is
// told, and it is written later, from the shown card or from the kept list.
TEST_F(CardSavesTest, AFailedRecordOnlySaveJoinsTheFailedSaves) {
  struct Change {
    const char* name;
    std::function<StoredChangeResult(const NodeRef&)> make;
    std::function<bool(const CaseRecord&)> stored;
  };
  // The changed case is a; b is the other end of its links.
  const NodeRef b{0, 0, 0, 1};
  const auto linked = [b](const NodeRef& a) {
    return LinkCases(1, 0, 0, a, b) == kLinkOk ? kStoredChangeOk : kStoredChangeRefused;
  };
  const Change changes[] = {
      {"status", [](const NodeRef& r) { return SetCaseStatus(STATUS_WARNING, r); },
       [](const CaseRecord& c) { return c.status == STATUS_WARNING; }},
      {"form", [](const NodeRef& r) { return SetCaseTitleForm(r); },
       [](const CaseRecord& c) { return c.form == FORM_TITLE; }},
      {"zoom", [](const NodeRef& r) { return StepCaseImageZoom(1, r); },
       [](const CaseRecord& c) { return c.pictureZoom == 105; }},
      {"marker", [](const NodeRef& r) { return AddMapMarker(40, 50, r); },
       [](const CaseRecord& c) { return c.markerCount == 1; }},
      {"title", [](const NodeRef& r) { return RenameCase("新名字", r); },
       [](const CaseRecord& c) { return std::string(c.title) == "新名字"; }},
      {"link", linked, [](const CaseRecord& c) { return c.linkCount == 1; }},
      // b is deleted: a's link back to it goes.
      {"unlink",
       [b](const NodeRef& a) {
         return UnlinkAllFrom(b) == kLinkOk ? kStoredChangeOk : kStoredChangeRefused;
       },
       [](const CaseRecord& c) { return c.linkCount == 0; }},
  };
  int round = 0;
  for (const bool shown : {true, false}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + (shown ? " shown" : " not shown"));
      StartAgain(round++);
      MakeWorkspace(2);
      const int a = AddCase("甲");
      ASSERT_EQ(AddCase("乙"), b.slot);
      if (shown) {
        ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
      }
      const NodeRef ref{0, 0, 0, a};
      if (std::string(change.name) == "unlink") {
        ASSERT_EQ(LinkCases(1, 0, 0, ref, b), kLinkOk);
        ASSERT_EQ(LinkCases(1, 0, 0, b, ref), kLinkOk);
      }
      const std::string record = CasePath(a, 0);
      Block(record);
      const size_t told = NoticesShown();
      ASSERT_EQ(change.make(ref), kStoredChangeOk);
      EXPECT_EQ(NoticesShown(), told + 1);
      if (shown) EXPECT_EQ(g_caseViews[a]->body.dirty, kBodyDirtyRecord);
      else EXPECT_EQ(KeptCaseCount(), 1);
      Unblock(record);
      if (shown) AutosavePass();
      else SaveKeptCasesLocked();
      EXPECT_TRUE(change.stored(StoredRecord(a)));
      EXPECT_EQ(KeptCaseCount(), 0);
    }
  }
}

TEST_F(CardSavesTest, AFailedSaveKeepsTheCardDirtyAndIsToldOncePerStreak) {
  MakeWorkspace();
  const int a = AddCase("会议记录"), b = AddCase("乙");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::string body = CasePath(a, 1);
  FocusCaseView(a);
  Type(a, "磁盘满时输入的字");
  Block(body);

  FocusCaseView(b);  // a loses the top: its save fails
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
  ASSERT_EQ(NoticesShown(), 1u);
  EXPECT_EQ(Notices()[0], CaseSaveFailureText(kCaseBodyNotWritten, Record(a)));
  EXPECT_EQ(Notices()[0].rfind("保存失败", 0), 0u);
  EXPECT_NE(Notices()[0].find("会议记录"), std::string::npos);

  // Still failing, in any path: no second notice.
  FocusCaseView(a);
  FocusCaseView(b);
  EXPECT_EQ(AutosavePass(), 0);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
  EXPECT_EQ(NoticesShown(), 1u);

  // Space returns: the next autosave writes it.
  Unblock(body);
  EXPECT_EQ(AutosavePass(), 1);
  EXPECT_EQ(SettleCardSaves(), 0);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 0);
  EXPECT_EQ(StoredBody(body), "磁盘满时输入的字");

  // A new failure after that success is a new streak.
  FocusCaseView(a);
  Type(a, "又满了");
  Block(body);
  FocusCaseView(b);
  EXPECT_EQ(NoticesShown(), 2u);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
}

// The disk refuses the write only once the writer makes it, after the save
// has returned: the card is dirty again, the user hears of it once, and
// the next autosave tries again.
TEST_F(CardSavesTest, AWriteTheDiskRefusesLaterKeepsTheCardAsARefusedSaveDoes) {
  MakeWorkspace();
  const int a = AddCase("会议记录"), b = AddCase("乙");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::string body = CasePath(a, 1);
  SetStoreWriterFault([](const std::string& os) { return os.find("_BODY") != std::string::npos; });
  FocusCaseView(a);
  Type(a, "磁盘满时输入的字");
  FocusCaseView(b);  // handed to the writer: clean until it answers
  EXPECT_EQ(SettleCardSaves(), 1);
  EXPECT_NE(g_caseViews[a]->body.dirty, 0);
  EXPECT_EQ(NoticesShown(), 1u);
  EXPECT_EQ(Notices()[0].rfind("保存失败", 0), 0u);
  EXPECT_NE(Notices()[0].find("会议记录"), std::string::npos);
  EXPECT_NE(StoredBody(body), "磁盘满时输入的字");

  // Still refused: tried again, no second notice.
  AutosavePass();
  EXPECT_EQ(SettleCardSaves(), 1);
  EXPECT_NE(g_caseViews[a]->body.dirty, 0);
  EXPECT_EQ(NoticesShown(), 1u);

  SetStoreWriterFault(nullptr);
  EXPECT_EQ(AutosavePass(), 1);
  EXPECT_EQ(SettleCardSaves(), 0);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 0);
  EXPECT_EQ(StoredBody(body), "磁盘满时输入的字");
  EXPECT_EQ(NoticesShown(), 1u);

  // A refusal after that success is a new streak.
  FocusCaseView(a);
  Type(a, "又满了");
  SetStoreWriterFault([](const std::string& os) { return os.find("_BODY") != std::string::npos; });
  FocusCaseView(b);
  SettleCardSaves();
  EXPECT_EQ(NoticesShown(), 2u);
  SetStoreWriterFault(nullptr);
}

// A save that finds no memory to be handed to the store's writer, on
// whichever thread and path saves the card, is a save that failed: the
// user is told, the card stays dirty (or its case is kept), nothing is
// sent, and once memory is back the next autosave saves and sends it.
TEST_F(CardSavesTest, ASaveWithoutMemoryToBeQueuedFailsAsARefusedOne) {
  struct Path {
    const char* name;
    bool kept;  // its card is freed: the case is kept instead
    std::function<void(int a, int b)> save;
  };
  const Path paths[] = {
      {"autosave", false, [](int, int) { EXPECT_EQ(AutosavePass(), 0); }},
      {"raise", false, [](int, int b) { FocusCaseView(b); }},
      {"board switch", true,
       [](int, int) {
         SetBoardLoadProgress(0);
         BoardLoadThread(1);
       }},
      {"end", false, [](int, int) { EXPECT_EQ(SaveUnsavedCasesAtEnd(), 1); }},
      {"record change", false,
       [](int a, int) { EXPECT_EQ(SetCaseStatus(STATUS_WARNING, NodeRef{0, 0, 0, a}), kStoredChangeOk); }},
  };
  int round = 0;
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    int a = 0, b = 0;
    ASSERT_NO_FATAL_FAILURE(TwoCardsShown(round++, &a, &b));
    Type(a, "没有内存时输入的字");
    const std::string body = CasePath(a, 1);
    NoticesShown();
    Notices().clear();
    SetStoreQueueFault([](const std::string& os) { return os.find(".case") != std::string::npos; });
    path.save(a, b);
    SetStoreQueueFault(nullptr);
    ASSERT_EQ(NoticesShown(), 1u);
    EXPECT_EQ(Notices()[0].rfind("保存失败", 0), 0u);
    if (path.kept) EXPECT_EQ(KeptCaseCount(), 1);
    else EXPECT_NE(g_caseViews[a]->body.dirty & kBodyDirtyContent, 0);
    EXPECT_TRUE(SentContents().empty());
    EXPECT_NE(StoredBody(body), "没有内存时输入的字");

    AutosavePass();
    EXPECT_EQ(SettleCardSaves(), 0);
    EXPECT_EQ(StoredBody(body), "没有内存时输入的字");
    EXPECT_EQ(SentContents(), std::vector<std::string>{"没有内存时输入的字"});
    EXPECT_EQ(KeptCaseCount(), 0);
  }
}

// No memory is left at all on the thread that saves a changed card: the
// save fails, the card stays dirty, and the thread goes on; with memory
// back the card is saved and the user is told of no failure that was not.
TEST_F(CardSavesTest, ASaveOnAThreadWithNoMemoryLeftLeavesTheCardDirty) {
  MakeWorkspace();
  const int a = AddCase("甲");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  g_caseViews[a]->Pin();  // a change to the record alone
  FailAllocationsOn(std::this_thread::get_id());
  const int saved = SaveDirtyCards();
  FailAllocationsOn({});
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(g_caseViews[a]->body.dirty, kBodyDirtyRecord);
  EXPECT_EQ(AutosavePass(), 1);
  EXPECT_EQ(SettleCardSaves(), 0);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 0);
  EXPECT_EQ(StoredRecord(a).pinned, 1);
}

// The disk refuses a card's save and, as the writer tells it, its thread
// finds no memory: the card is still saved again once the disk takes it,
// and the user hears of the failure.
TEST_F(CardSavesTest, ARefusalToldWithoutMemoryStillKeepsTheCardForSavingAgain) {
  MakeWorkspace();
  const int a = AddCase("会议记录"), b = AddCase("乙");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::string body = CasePath(a, 1);
  SettleCardSaves();  // nothing of an earlier save waits to be told
  SetStoreWriterFault([](const std::string& os) {
    const bool refused = os.find("_BODY") != std::string::npos;
    // From the refusal on, the writer's thread finds no memory.
    if (refused) FailAllocationsOn(std::this_thread::get_id());
    return refused;
  });
  FocusCaseView(a);
  Type(a, "磁盘满时输入的字");
  FocusCaseView(b);  // handed to the writer: clean until it answers
  FinishStoreWrites();
  FailAllocationsOn({});
  SetStoreWriterFault(nullptr);

  RunMainThreadTasks();
  AutosavePass();
  EXPECT_EQ(SettleCardSaves(), 0);
  EXPECT_EQ(StoredBody(body), "磁盘满时输入的字");
  EXPECT_EQ(g_caseViews[a]->body.dirty, 0);
  ASSERT_EQ(NoticesShown(), 1u);
  EXPECT_NE(Notices()[0].find("会议记录"), std::string::npos);
}

// A card made on a full disk shows and is counted though none of its files
// could be made. While the disk stays full what is typed into it waits and
// the end asks about it; once the disk takes writes again the autosave makes
// the case whole, the end asks nothing, and the next open has the card with
// its text. The same for a case a peer made.
TEST_F(CardSavesTest, ACardMadeOnAFullDiskIsMadeOnceTheDiskTakesWritesAgain) {
  struct Row {
    const char* how;
    int (*make)();  // the new card's slot
  };
  const Row rows[] = {
      {"made here",
       [] {
         ObjectKey key{};
         MakeObjectKey(kKindCaseNote, &key);
         return NewCase("满盘时新建", &key, kKindCaseNote) - 100;
       }},
      {"made by a peer",
       [] {
         ObjectKey key{};
         MakeObjectKey(kKindCaseObject, &key);
         key.serial = 4321;
         std::vector<char> data(kPeerCaseBytes);
         InitCaseRecord(reinterpret_cast<CaseRecord*>(data.data()), "满盘时收到", &key);
         if (AddCaseFromPeer(key, data.data(), NodeRef{0, 0, 0, 0}) != kLifecycleOk) return -1;
         return static_cast<int>(GetBoardRecord(0, 0)->caseCount) - 1;
       }},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    int a = 0, b = 0;
    ASSERT_NO_FATAL_FAILURE(TwoCardsShown(round++, &a, &b));
    SettleCardSaves();
    NoticesShown();
    Notices().clear();
    SetStoreWriterFault([](const std::string&) { return true; });
    const int slot = row.make();
    ASSERT_EQ(slot, 2);
    ASSERT_NE(g_caseViews[slot], nullptr);
    const ObjectKey key = Record(slot)->ownKey;
    Type(slot, "磁盘满时输入的字");
    AutosavePass();
    SettleCardSaves();
    EXPECT_NE(g_caseViews[slot]->body.dirty, 0);
    EXPECT_GT(SaveUnsavedCasesAtEnd(), 0);
    EXPECT_GE(NoticesShown(), 1u);

    SetStoreWriterFault(nullptr);
    AutosavePass();
    EXPECT_EQ(SettleCardSaves(), 0);
    EXPECT_EQ(g_caseViews[slot]->body.dirty, 0);
    EXPECT_EQ(SaveUnsavedCasesAtEnd(), 0);

    ResetAll();  // the program ends; the queued writes land
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
    ASSERT_EQ(LoadWorkspace(), kLoadDone);
    const BoardRecord* board = GetBoardRecord(0, 0);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->caseCount, 3u);
    EXPECT_TRUE(SameObjectKey(board->caseKeys[2], key));
    EXPECT_STREQ(GetCaseBody(NodeRef{0, 0, 0, 2})->text, "磁盘满时输入的字");
    EXPECT_GE(FindTimelineEntry(&key), 0);
  }
}

// A problem made on a full disk is made again by the autosave once the disk
// takes writes (on the main thread, which alone changes the problems), and
// the next open keeps it.
TEST_F(CardSavesTest, AProblemMadeOnAFullDiskIsMadeByTheAutosaveOnceTheDiskTakesWrites) {
  MakeWorkspace();
  AddCase("甲");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  g_boardOfFrame[0] = 0;
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  FinishStoreWrites();
  SetStoreWriterFault([](const std::string&) { return true; });
  const int index = CreateProblem("满盘时的问题");
  ASSERT_GE(index, 0);
  FinishStoreWrites();
  SetStoreWriterFault(nullptr);
  AutosavePass();
  RunMainThreadTasks();

  ResetAll();  // the program ends; the queued writes land
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  ASSERT_EQ(LoadWorkspace(), kLoadDone);
  EXPECT_EQ(FindProblemByName("满盘时的问题"), index);
}

// A board, frame, problem or sentry made while the disk refuses it is
// counted by the end as long as it cannot be written; once space returns the
// autosave makes it (on the main thread, which alone changes their tables),
// the end finds nothing left and the next open keeps it.
TEST_F(CardSavesTest, TheEndCountsEveryObjectTheDiskRefusedToMake) {
  struct Row {
    const char* what;
    bool (*refuses)(const std::string& os);
    bool (*make)();
    bool (*found)();
  };
  auto everything = [](const std::string&) { return true; };
  const Row rows[] = {
      {"a board", everything, [] { return NewBoard("满盘时的白板", -1) == 0; },
       [] {
         const BoardRecord* board = GetBoardRecord(0, 1);
         return board && std::string_view(board->name) == "满盘时的白板";
       }},
      {"a frame", [](const std::string& os) { return os.ends_with("/root.frame"); },
       [] { return AddFrame("满盘时的框") == 1; },
       [] { return FindFrameByName("满盘时的框") == 1; }},
      {"a problem", everything, [] { return CreateProblem("满盘时的问题") >= 0; },
       [] { return FindProblemByName("满盘时的问题") >= 0; }},
      {"a sentry", everything, [] { return CreateSentry("满盘时的岗哨", ObjectKey{}) >= 0; },
       [] { return FindSentryByName("满盘时的岗哨") >= 0; }},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartAgain(round++);
    MakeWorkspace();
    AddCase("甲");
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
    g_boardOfFrame[0] = 0;
    ASSERT_EQ(LoadProblems(), kProblemCreated);
    ASSERT_EQ(LoadSentries(), kSentryCreated);
    FinishStoreWrites();
    SetStoreWriterFault(row.refuses);
    ASSERT_TRUE(row.make());
    FinishStoreWrites();
    EXPECT_EQ(SaveUnsavedCasesAtEnd(), 1);  // made again at the end, refused again

    SetStoreWriterFault(nullptr);
    AutosavePass();
    RunMainThreadTasks();
    EXPECT_EQ(SaveUnsavedCasesAtEnd(), 0);

    ResetAll();  // the program ends; the queued writes land
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
    ASSERT_EQ(LoadWorkspace(), kLoadDone);
    EXPECT_TRUE(row.found());
  }
}

TEST_F(CardSavesTest, ACardLeftUnsavedByABoardSwitchIsKeptAndSavedLater) {
  MakeWorkspace(2);
  const int a = AddCase("甲");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::string body = CasePath(a, 1);
  Type(a, "切换前输入的字");
  Block(body);

  SetBoardLoadProgress(0);
  BoardLoadThread(1);
  EXPECT_EQ(g_caseViews[a], nullptr);
  EXPECT_EQ(KeptCaseCount(), 1);
  EXPECT_EQ(NoticesShown(), 1u);  // the load's finish runs too

  // Back on its board, the card shows the unsaved text (not the file's) and
  // is dirty again.
  UnloadBoardViews(0, 0, 1);
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  g_boardOfFrame[0] = 0;
  ASSERT_NE(g_caseViews[a], nullptr);
  EXPECT_EQ(std::string(GetCaseBody(NodeRef{0, 0, 0, a})->text).rfind("切换前输入的字", 0), 0u);
  EXPECT_EQ(g_caseViews[a]->body.dirty, 1);
  EXPECT_EQ(KeptCaseCount(), 0);

  // Left again, and saved by the autosave while another board is shown.
  SetBoardLoadProgress(0);
  BoardLoadThread(1);
  RunMainThreadTasks();
  ASSERT_EQ(KeptCaseCount(), 1);
  EXPECT_EQ(AutosavePass(), 0);
  EXPECT_EQ(KeptCaseCount(), 1);
  Unblock(body);
  AutosavePass();
  EXPECT_EQ(KeptCaseCount(), 0);
  EXPECT_EQ(StoredBody(body).rfind("切换前输入的字", 0), 0u);
  EXPECT_EQ(NoticesShown(), 1u);
}

TEST_F(CardSavesTest, AFormChangeThatCannotBeSavedLeavesTheCardDirty) {
  MakeWorkspace();
  const int a = AddCase("标题卡");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::string record = CasePath(a, 0);
  Block(record);
  g_caseViews[a]->SwitchToTitle();
  EXPECT_EQ(g_caseViews[a]->body.dirty, kBodyDirtyRecord);
  EXPECT_EQ(NoticesShown(), 1u);
  EXPECT_EQ(Notices()[0], CaseSaveFailureText(kCaseRecordNotWritten, Record(a)));
  Unblock(record);
  EXPECT_EQ(AutosavePass(), 1);
  EXPECT_EQ(StoredRecord(a).form, FORM_TITLE);
}

// A card only looked at or arranged (its pin, colour scheme, place at the
// bottom) saves and sends that change as one that leaves the body out: no
// newer stamp, so its body never orders after text another copy saved.
TEST_F(CardSavesTest, ChangesBesideTheContentSendNoNewVersion) {
  const std::pair<const char*, std::function<void(int)>> marks[] = {
      {"pin", [](int a) { g_caseViews[a]->Pin(); }},
      {"colour scheme", [](int a) { EXPECT_EQ(SetCaseColourScheme(a, 3), kCaseViewOk); }},
      {"locked at the bottom", [](int a) { EXPECT_EQ(LockCaseViewAtBottom(a), a); }},
  };
  int round = 0;
  for (const auto& [name, mark] : marks) {
    SCOPED_TRACE(name);
    StartAgain(round++);
    SentViewChanges() = 0;
    MakeWorkspace();
    const int a = AddCase("只看过");
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
    g_peerCount = 1;
    const uint64_t before = Record(a)->contentStamp = 5;  // a version taken from a peer
    mark(a);
    EXPECT_EQ(AutosavePass(), 1);
    EXPECT_TRUE(SentContents().empty());
    EXPECT_EQ(SentViewChanges(), 1);
    EXPECT_EQ(StoredRecord(a).contentStamp, before);
  }
}

}  // namespace
