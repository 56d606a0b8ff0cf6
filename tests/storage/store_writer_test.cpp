// The store's writer: saves land in the order they were made, a queued
// file reads as its queued bytes, a refused write is told and leaves the
// file as it was, and the end of a workspace's use waits for the queue.
#include "storage/store_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "storage/folder_sync.h"
#include "storage/store_file.h"
#include "temp_folder.h"
#include "workspace_fixture.h"

extern char** environ;

namespace {

// While it lives, TMPDIR names the given folder: the temporary folders of
// a process the test starts are made in there. Set while no other thread
// reads the environment.
class TmpdirWithin {
 public:
  explicit TmpdirWithin(const std::string& folder) {
    const char* was = std::getenv("TMPDIR");
    if (was) was_ = was;
    had_ = was != nullptr;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpdirWithin() {
    if (had_) ::setenv("TMPDIR", was_.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  TmpdirWithin(const TmpdirWithin&) = delete;
  TmpdirWithin& operator=(const TmpdirWithin&) = delete;

 private:
  std::string was_;
  bool had_ = false;
};

std::mutex g_namedLock;
std::vector<std::string> g_named;  // kStoreNamed, in the order heard

class StoreWriterTest : public WorkspaceLoadTest {
 protected:
  void SetUp() override {
    WorkspaceLoadTest::SetUp();
    std::lock_guard guard(g_namedLock);
    g_named.clear();
  }
  static void HearNames() {
    g_storeSyncProbe = [](StoreSyncStep step, std::string_view path) {
      std::lock_guard guard(g_namedLock);
      if (step == kStoreNamed) g_named.emplace_back(path);
    };
  }
  static std::vector<std::string> Named() {
    std::lock_guard guard(g_namedLock);
    return g_named;
  }
  static std::string OnDisk(const std::string& path) {
    std::string out;
    return ReadWholeFile(path, &out) ? out : "<none>";
  }
  static std::string Read(const std::string& path) {
    std::string out;
    return ReadStoreFile(path, &out) ? out : "<none>";
  }
};

TEST_F(StoreWriterTest, QueuedSavesReadAsTheyWillBeAndLandInTheirOrder) {
  const std::string a = At("a.case"), b = At("b.case"), c = At("c.case");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  HearNames();
  const StoreWriteMark mark = MarkStoreWrites();
  HoldStoreWriter(true);
  ASSERT_TRUE(ReplaceFileWith(a, "a1", 2));
  ASSERT_EQ(CreateFileWith(b, "b1", 2, true), CreateResult::kCreated);
  // A name whose creation is queued is taken.
  EXPECT_EQ(CreateFileWith(b, "bx", 2, true), CreateResult::kExists);
  ASSERT_TRUE(ReplaceFileWith(a, "a2", 2));
  // Still waiting at the end of the queue: it takes these bytes instead.
  ASSERT_TRUE(ReplaceFileWith(a, "a3", 2));
  ASSERT_EQ(CreateFileWith(c, "c1", 2, true), CreateResult::kCreated);
  RemoveStoreFile(c);

  // Reads see what the queue will make; the disk has nothing of it yet.
  EXPECT_EQ(Read(a), "a3");
  EXPECT_EQ(Read(b), "b1");
  char record[2];
  ASSERT_TRUE(ReadRecordFile(b, record, 2));
  EXPECT_EQ(std::string(record, 2), "b1");
  EXPECT_EQ(StoreFileLength(a), 2);
  EXPECT_FALSE(StoreFileExists(c));
  EXPECT_EQ(Read(c), "<none>");
  EXPECT_EQ(OnDisk(a), "a0");
  EXPECT_FALSE(PathExists(b));

  HoldStoreWriter(false);
  EXPECT_TRUE(FinishStoreWrites(mark));
  EXPECT_EQ(Named(), (std::vector<std::string>{OsPath(a), OsPath(b), OsPath(a), OsPath(c)}));
  EXPECT_EQ(OnDisk(a), "a3");
  EXPECT_EQ(OnDisk(b), "b1");
  EXPECT_FALSE(PathExists(c));
  EXPECT_EQ(Read(a), "a3");  // from the disk again
}

TEST_F(StoreWriterTest, AWriteTheDiskRefusesLeavesTheFileAndIsTold) {
  const std::string a = At("a.case"), b = At("b.case");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  ASSERT_TRUE(ReplaceFileContents(b, "b0", 2));
  static std::atomic<int> lost{0};
  lost = 0;
  g_storeWriterHooks.writeLost = [](const char*) { ++lost; };
  SetStoreWriterFault([](const std::string& os) { return os.find("a.case") != std::string::npos; });

  auto heard = std::make_shared<std::atomic<int>>(-1);
  const StoreWriteMark refused = MarkStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(a, "a1", 2, [heard](bool landed) { *heard = landed; }));
  ASSERT_TRUE(ReplaceFileWith(b, "b1", 2));
  ASSERT_TRUE(ReplaceFileWith(a, "a2", 2));  // with no `done`: the hook hears it
  ASSERT_TRUE(ReplaceFileWith(b, "b2", 2));
  ASSERT_TRUE(ReplaceFileWith(a, "a3", 2));  // a new streak: b2 landed between
  EXPECT_FALSE(FinishStoreWrites(refused));
  EXPECT_EQ(*heard, 0);
  EXPECT_EQ(lost, 2);
  EXPECT_EQ(OnDisk(a), "a0");
  EXPECT_EQ(Read(a), "a0");
  EXPECT_EQ(OnDisk(b), "b2");

  SetStoreWriterFault(nullptr);
  const StoreWriteMark mended = MarkStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(a, "a4", 2, [heard](bool landed) { *heard = landed; }));
  EXPECT_TRUE(FinishStoreWrites(mended));
  EXPECT_EQ(*heard, 1);
  EXPECT_EQ(OnDisk(a), "a4");
  // Neither the refused writes nor the swaps left a temporary.
  int others = 0;
  for (const auto& entry : std::filesystem::directory_iterator(OsPath(g_workspaceRoot)))
    others += entry.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(others, 0);
}

// A full disk refuses every save until space is made; the autosave tries
// again every second. Each streak of refused writes is one line, as it is
// one notice.
TEST_F(StoreWriterTest, AStreakOfRefusedWritesIsOneLineOnStderr) {
  const std::string a = At("a.case"), b = At("b.case");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  ASSERT_TRUE(ReplaceFileContents(b, "b0", 2));
  SetStoreWriterFault([](const std::string& os) { return os.find("a.case") != std::string::npos; });
  ASSERT_TRUE(ReplaceFileWith(b, "b0", 2));  // lands: no streak of an earlier test goes on
  ::testing::internal::CaptureStderr();
  for (const char* bytes : {"a1", "a2", "a3", "a4", "a5"}) {
    ASSERT_TRUE(ReplaceFileWith(a, bytes, 2));
    FinishStoreWrites();
  }
  // A removal and a file its owner leaves as it was land on a full disk
  // too: the streak goes on.
  RemoveStoreFile(At("gone.case"));
  ASSERT_TRUE(MakeStoreFileWhenTaken(b, [] { return MadeStoreFile{}; }));
  ASSERT_TRUE(ReplaceFileWith(a, "a5", 2));
  FinishStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(b, "b1", 2));  // space was made: the streak ends
  ASSERT_TRUE(ReplaceFileWith(a, "a6", 2));
  FinishStoreWrites();
  const std::string said = ::testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (size_t at = said.find("could not be written"); at != std::string::npos;
       at = said.find("could not be written", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << said;
  EXPECT_EQ(OnDisk(a), "a0");
  EXPECT_EQ(OnDisk(b), "b1");
}

// Memory running out on the writer's thread fails the write it was making
// as a full disk does: the file keeps its content, the failure is told, and
// the writer goes on, however the calls it makes to tell run out too.
TEST_F(StoreWriterTest, AWriteWithoutMemoryIsToldAsRefusedAndTheWriterGoesOn) {
  const std::string a = At("a.case"), b = At("b.case");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  ASSERT_TRUE(ReplaceFileContents(b, "b0", 2));
  static std::atomic<int> lost{0};
  lost = 0;
  g_storeWriterHooks.writeLost = [](const char*) {
    ++lost;
    throw std::bad_alloc();  // the notice could not be posted either
  };
  SetStoreWriterFault([](const std::string& os) -> bool {
    if (os.find("a.case") != std::string::npos) throw std::bad_alloc();
    return false;
  });

  auto heard = std::make_shared<std::atomic<int>>(-1);
  ASSERT_TRUE(ReplaceFileWith(b, "b0", 2));  // lands: no streak of an earlier test goes on
  const StoreWriteMark mark = MarkStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(a, "a1", 2));
  ASSERT_TRUE(ReplaceFileWith(b, "b1", 2, [](bool) { throw std::bad_alloc(); }));
  ASSERT_TRUE(ReplaceFileWith(a, "a2", 2, [heard](bool landed) { *heard = landed; }));
  ASSERT_TRUE(ReplaceFileWith(b, "b2", 2));
  EXPECT_FALSE(FinishStoreWrites(mark));
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(*heard, 0);
  EXPECT_EQ(OnDisk(a), "a0");
  EXPECT_EQ(OnDisk(b), "b2");

  SetStoreWriterFault(nullptr);
  ASSERT_TRUE(ReplaceFileWith(a, "a3", 2));
  FinishStoreWrites();
  EXPECT_EQ(OnDisk(a), "a3");
}

// A save that finds no memory to be queued fails as one the disk refuses,
// with nothing of it queued, whichever way the store writes: the caller
// hears of it by the result, and a write no `done` waits for is told as a
// lost write. The writer and the other files go on.
TEST_F(StoreWriterTest, AWriteWithoutMemoryToBeQueuedFailsWithNothingQueued) {
  const std::string a = At("a.case"), b = At("b.case"), c = At("c.case");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  ASSERT_TRUE(ReplaceFileContents(b, "b0", 2));
  static std::atomic<int> lost{0};
  lost = 0;
  g_storeWriterHooks.writeLost = [](const char*) { ++lost; };
  SetStoreQueueFault([](const std::string& os) {
    return os.find("a.case") != std::string::npos || os.find("c.case") != std::string::npos;
  });
  auto heard = std::make_shared<std::atomic<int>>(-1);
  struct Write {
    const char* how;
    std::function<bool()> fails;  // true: refused as expected
    int told;                     // lost writes told for it
  } writes[] = {
      {"replace, heard by its done",
       [&] { return !ReplaceFileWith(a, "a1", 2, [heard](bool landed) { *heard = landed; }); }, 0},
      {"replace", [&] { return !ReplaceFileWith(a, "a1", 2); }, 1},
      {"replace of a kept file", [&] { return !ReplaceKeptFile(nullptr, a, "a1", 2); }, 1},
      {"update in place", [&] { return !UpdateFileAt(a, 1, "x", 1); }, 1},
      {"replace or create", [&] { return !ReplaceOrCreateFileWith(a, "a1", 2); }, 1},
      {"make or replace", [&] { return !MakeOrReplaceFileWith(a, "a1", 2); }, 1},
      {"create", [&] { return CreateFileWith(c, "c1", 2, true) == CreateResult::kFailed; }, 1},
      {"create and keep",
       [&] {
         FileHandle kept;
         return CreateFileWith(c, "c1", 2, true, &kept) == CreateResult::kFailed && !kept;
       },
       1},
      {"remove",
       [&] {
         RemoveStoreFile(a);
         return StoreFileExists(a);
       },
       1},
  };
  const StoreWriteMark mark = MarkStoreWrites();
  for (const Write& w : writes) {
    const int before = lost;
    EXPECT_TRUE(w.fails()) << w.how;
    EXPECT_EQ(lost - before, w.told) << w.how;
    EXPECT_EQ(QueuedStoreContent(OsPath(a)), QueuedFile::kNothing) << w.how;
    EXPECT_FALSE(StoreFileExists(c)) << w.how;
    ASSERT_TRUE(ReplaceFileWith(b, w.how, std::strlen(w.how))) << "another file still saves";
  }
  EXPECT_TRUE(FinishStoreWrites(mark));
  EXPECT_EQ(*heard, -1) << "a write never queued tells its done nothing";
  EXPECT_EQ(OnDisk(a), "a0");
  EXPECT_EQ(OnDisk(b), "remove");
  EXPECT_FALSE(PathExists(c));

  SetStoreQueueFault(nullptr);
  ASSERT_TRUE(ReplaceFileWith(a, "a2", 2));
  FinishStoreWrites();
  EXPECT_EQ(OnDisk(a), "a2");
}

// A file that took its name while the folder sync's queue finds no memory
// has landed: its folder is synced by the writer itself, before the end
// that waits for it returns.
TEST_F(StoreWriterTest, AFolderSyncThatCannotBeQueuedIsMadeAtOnce) {
  const std::string a = At("a.case");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  static std::mutex heardLock;
  static std::vector<std::string> synced;
  synced.clear();
  g_storeSyncProbe = [](StoreSyncStep step, std::string_view path) {
    std::lock_guard guard(heardLock);
    if (step == kStoreFolderSynced) synced.emplace_back(path);
  };
  RefuseFolderSyncQueue(true);
  auto heard = std::make_shared<std::atomic<int>>(-1);
  ASSERT_TRUE(ReplaceFileWith(a, "a1", 2, [heard](bool landed) { *heard = landed; }));
  FinishStoreWrites();
  EXPECT_EQ(*heard, 1);
  EXPECT_EQ(OnDisk(a), "a1");
  std::lock_guard guard(heardLock);
  EXPECT_EQ(synced, std::vector<std::string>{OsPath(a)});
}

// Each waiter hears of the failures among the writes queued since its own
// mark, however many others waited for the queue meanwhile, and of none
// queued before it; a save that went into a write queued before the mark
// is its own.
TEST_F(StoreWriterTest, EachWaiterHearsOfTheFailuresAmongItsOwnWrites) {
  const std::string a = At("a.case"), b = At("b.case");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  ASSERT_TRUE(ReplaceFileContents(b, "b0", 2));
  SetStoreWriterFault([](const std::string& os) { return os.find("a.case") != std::string::npos; });

  const StoreWriteMark first = MarkStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(a, "a1", 2));
  FinishStoreWrites();  // another waiter: a load, the end's save
  const StoreWriteMark second = MarkStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(b, "b1", 2));
  EXPECT_TRUE(FinishStoreWrites(second));
  EXPECT_FALSE(FinishStoreWrites(first));
  EXPECT_FALSE(FinishStoreWrites(first)) << "a telling takes nothing away";

  HoldStoreWriter(true);
  ASSERT_TRUE(ReplaceFileWith(a, "a2", 2));
  const StoreWriteMark merged = MarkStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(a, "a3", 2));  // takes the place of a2, still queued
  HoldStoreWriter(false);
  EXPECT_FALSE(FinishStoreWrites(merged));
  EXPECT_EQ(OnDisk(a), "a0");
}

// More writes fail than the writer lists by number: a waiter whose write
// failed first still hears of it, and one whose writes came after all of
// them hears of none.
TEST_F(StoreWriterTest, PastTheFailuresItListsEachWaiterHearsOfItsOwn) {
  const std::string a = At("a.case"), b = At("b.case"), c = At("c.case");
  for (const std::string& path : {a, b, c}) ASSERT_TRUE(ReplaceFileContents(path, "0", 1));
  SetStoreWriterFault([](const std::string& os) { return os.find("c.case") == std::string::npos; });
  const StoreWriteMark first = MarkStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(a, "1", 1));
  FinishStoreWrites();
  for (int i = 0; i < 300; ++i)  // a and b in turn: none takes the place of the one before
    ASSERT_TRUE(ReplaceFileWith(i % 2 ? a : b, "2", 1));
  FinishStoreWrites();
  const StoreWriteMark later = MarkStoreWrites();
  ASSERT_TRUE(ReplaceFileWith(c, "3", 1));
  EXPECT_FALSE(FinishStoreWrites(first));
  EXPECT_TRUE(FinishStoreWrites(later));
}

TEST_F(StoreWriterTest, ClosingTheWorkspaceWaitsForEveryQueuedSave) {
  MakeStandardWorkspace();
  std::vector<NodeRef> cases;
  for (int i = 0; i < 12; ++i) cases.push_back(AddCase(0, 0, "案"));
  std::vector<std::string> bodies;
  for (const NodeRef& c : cases) bodies.push_back(CaseFile(c, 1));
  HoldStoreWriter(true);
  for (const NodeRef& c : cases) {
    std::strcpy(GetCaseBody(c)->text, "关闭前保存的字");
    ASSERT_EQ(SaveCaseRecord(2, c), kCaseOk);
  }
  // A fast disk may land the saves before a close that does not wait reads
  // them; a held writer with saves queued ends a process that waits for it,
  // whatever the speed. The child runs this test again from its set-up and
  // ends before its tear-down: its workspace goes inside this one's folder,
  // which the tear-down removes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    const TmpdirWithin childFolders(dir_);
    EXPECT_DEATH(Close(), "a wait for the writer while a test holds it");
  }
  HoldStoreWriter(false);
  Close();
  for (const std::string& body : bodies)
    EXPECT_EQ(OnDisk(body).rfind("关闭前保存的字", 0), 0u) << body;
  EXPECT_EQ(Open(), kLoadDone);
}

// Run whole as a program of its own, with a temporary folder of its own,
// the test above leaves that folder as empty as it found it.
TEST(StoreWriterLeftovers, TheClosingTestLeavesNothingInTheTemporaryFolder) {
  TempFolder tmp("tessaly-tmpdir"), log("tessaly-log");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {  // sharding would pick no test in the child
    const std::string_view var(*e);
    if (!var.starts_with("TMPDIR=") && !var.starts_with("GTEST_")) env.emplace_back(var);
  }
  env.push_back("TMPDIR=" + tmp.path());
  std::vector<std::string> args{std::filesystem::read_symlink("/proc/self/exe").string(),
                                "--gtest_filter=StoreWriterTest.ClosingTheWorkspaceWaitsForEveryQueuedSave"};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string output = log / "output.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // A bound for a loaded machine under the sanitizers; the run takes seconds.
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the run did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string printed;
  ReadWholeFile(output, &printed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
  EXPECT_NE(printed.find("[  PASSED  ] 1 test."), std::string::npos) << printed;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
    left.push_back(entry.path().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

// A file whose removal is queued reads as gone, though the disk still has
// it; a creation of its name after the removal is no creation over it.
TEST_F(StoreWriterTest, AFileWhoseRemovalIsQueuedReadsAsGone) {
  const std::string a = At("a.case");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  HoldStoreWriter(true);
  RemoveStoreFile(a);
  ASSERT_TRUE(PathExists(a));
  EXPECT_FALSE(StoreFileExists(a));
  EXPECT_EQ(StoreFileLength(a), -1);
  EXPECT_EQ(Read(a), "<none>");
  char record[2];
  EXPECT_FALSE(ReadRecordFile(a, record, 2));
  EXPECT_FALSE(ReplaceFileWith(a, "a1", 2)) << "a save never makes the file again";
  EXPECT_EQ(CreateFileWith(a, "a2", 2, true), CreateResult::kCreated);
  EXPECT_EQ(Read(a), "a2");
  HoldStoreWriter(false);
  FinishStoreWrites();
  EXPECT_EQ(OnDisk(a), "a2");
}

// A file whose bytes its owner makes as the writer takes the write: what
// the owner holds then, built on the writer thread (not the queueing one),
// in the write's turn; a later such write queued while it is last joins
// it; a read waits for it; the owner may leave the file as it is, remove
// it, or fail the write by running out of memory.
TEST_F(StoreWriterTest, AFileMadeWhenTakenIsBuiltByTheWriterInItsTurn) {
  const std::string a = At("a.case"), m = At("made.wait");
  ASSERT_TRUE(ReplaceFileContents(a, "a0", 2));
  struct Owner {
    std::mutex lock;
    MadeStoreFile::Kind kind = MadeStoreFile::kWhole;  // (lock)
    std::string holds;                                // (lock)
    int made = 0;                                     // (lock)
    std::thread::id on;                               // (lock)
    bool outOfMemory = false;                         // (lock)
  };
  static Owner owner;
  const auto make = [] {
    std::lock_guard guard(owner.lock);
    ++owner.made;
    owner.on = std::this_thread::get_id();
    if (owner.outOfMemory) throw std::bad_alloc();
    return MadeStoreFile{owner.kind, std::make_shared<const std::string>(owner.holds)};
  };
  const auto set = [](MadeStoreFile::Kind kind, const std::string& holds, bool outOfMemory = false) {
    std::lock_guard guard(owner.lock);
    owner.kind = kind;
    owner.holds = holds;
    owner.outOfMemory = outOfMemory;
  };
  const auto made = [] {
    std::lock_guard guard(owner.lock);
    return owner.made;
  };
  std::atomic<int> landed{0}, refused{0};
  const auto heard = [&](bool ok) { ++(ok ? landed : refused); };
  HearNames();

  HoldStoreWriter(true);
  ASSERT_TRUE(ReplaceFileWith(a, "a1", 2));
  ASSERT_TRUE(MakeStoreFileWhenTaken(m, make, heard));
  ASSERT_TRUE(MakeStoreFileWhenTaken(m, make, heard));  // joins the one still last
  ASSERT_TRUE(ReplaceFileWith(a, "a2", 2));
  set(MadeStoreFile::kWhole, "m1");
  EXPECT_EQ(made(), 0);
  HoldStoreWriter(false);
  FinishStoreWrites();
  EXPECT_EQ(Named(), (std::vector<std::string>{OsPath(a), OsPath(m), OsPath(a)}));
  EXPECT_EQ(OnDisk(m), "m1");
  EXPECT_EQ(made(), 1);
  {
    std::lock_guard guard(owner.lock);
    EXPECT_NE(owner.on, std::this_thread::get_id());
  }
  EXPECT_EQ(landed, 2);

  set(MadeStoreFile::kWhole, "m2");
  ASSERT_TRUE(MakeStoreFileWhenTaken(m, make, heard));
  EXPECT_EQ(Read(m), "m2");  // waits until it is made

  struct Row {
    const char* what;
    MadeStoreFile::Kind kind;
    bool outOfMemory;
    std::string onDisk;
    bool landed;
  };
  for (const Row& row : {Row{"left as it is", MadeStoreFile::kUnchanged, false, "m2", true},
                         Row{"out of memory", MadeStoreFile::kWhole, true, "m2", false},
                         Row{"removed", MadeStoreFile::kGone, false, "<none>", true}}) {
    SCOPED_TRACE(row.what);
    set(row.kind, "mx", row.outOfMemory);
    const int before = landed, refusedBefore = refused;
    ASSERT_TRUE(MakeStoreFileWhenTaken(m, make, heard));
    FinishStoreWrites();
    EXPECT_EQ(OnDisk(m), row.onDisk);
    EXPECT_EQ(landed - before, row.landed ? 1 : 0);
    EXPECT_EQ(refused - refusedBefore, row.landed ? 0 : 1);
  }
}

std::atomic<bool> g_diskSlow{false};
std::atomic<bool> g_diskBusy{false};
std::atomic<bool> g_queueFull{false};

// A disk that takes its time over each write until the test lets it go
// (bounded, so that a failing test ends).
bool SlowDisk(const std::string&) {
  g_diskBusy = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (g_diskSlow && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return false;
}

template <class Done>
void WaitUntil(Done&& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Saves far faster than the disk: past kMaxQueuedStoreWrites writes waiting
// the saving thread waits until the writer takes one, then goes on; every
// save lands, in its order.
TEST_F(StoreWriterTest, PastTheQueuesBoundTheSavingThreadWaitsForTheDisk) {
  const std::string a = At("a.case"), b = At("b.case");
  ASSERT_TRUE(ReplaceFileContents(a, "0", 1));
  ASSERT_TRUE(ReplaceFileContents(b, "0", 1));
  g_diskSlow = true;
  g_diskBusy = false;
  g_queueFull = false;
  SetStoreWriterFault(SlowDisk);
  SetStoreQueueFullProbe([] { g_queueFull = true; });
  ASSERT_TRUE(ReplaceFileWith(a, "x", 1));  // the write the disk is making
  WaitUntil([] { return g_diskBusy.load(); });

  // The bound queued behind it, and one more.
  constexpr int kWrites = static_cast<int>(kMaxQueuedStoreWrites) + 1;
  std::mutex heardLock;
  std::vector<int> heard;
  std::atomic<int> returned{0};
  std::thread saver([&] {
    for (int i = 0; i < kWrites; ++i) {
      const std::string bytes = std::to_string(i);
      // b and a in turn: none takes the place of the one before
      EXPECT_TRUE(ReplaceFileWith(i % 2 ? a : b, bytes.data(), bytes.size(),
                                  [&heard, &heardLock, i](bool landed) {
                                    std::lock_guard guard(heardLock);
                                    heard.push_back(landed ? i : -1);
                                  }));
      ++returned;
    }
  });
  WaitUntil([&] { return g_queueFull || returned == kWrites; });
  EXPECT_TRUE(g_queueFull) << "every save was queued while the disk took none";
  EXPECT_EQ(returned, kWrites - 1);
  {
    std::lock_guard guard(heardLock);
    EXPECT_TRUE(heard.empty());
  }
  g_diskSlow = false;
  saver.join();
  FinishStoreWrites();
  SetStoreQueueFullProbe(nullptr);
  SetStoreWriterFault(nullptr);
  EXPECT_EQ(returned, kWrites);
  std::vector<int> inOrder(kWrites);
  for (int i = 0; i < kWrites; ++i) inOrder[static_cast<size_t>(i)] = i;
  EXPECT_EQ(heard, inOrder);
  EXPECT_EQ(OnDisk(a), std::to_string(kWrites - 2));
  EXPECT_EQ(OnDisk(b), std::to_string(kWrites - 1));
}

}  // namespace
