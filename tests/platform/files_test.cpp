#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/dirs.h"
#include "platform/gbk.h"
#include "platform/workspace_lock.h"
#include "platform/process.h"
#include "platform/unique_fd.h"
#include "temp_folder.h"

namespace {

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = folder_.path(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(path, &s));
    return s;
  }
  static void Write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(ReplaceFileContents(path, text.data(), text.size()));
  }
  ::TempFolder folder_{"tessaly-files"};
  std::string dir_;
};

TEST(OsPath, TurnsSeparatorsButNotGbkTrailBytes) {
  // 表 is B1 ED; 尝 is B3 A2; 邓 is B5 CB; 乗 in GBK is 81 5C: its trail byte is '\'.
  std::string withTrail = std::string("a\\") + "\x81\x5C" + "\\b";
  std::string os = OsPath(withTrail);
  EXPECT_EQ(os.substr(0, 2), "a/");
  EXPECT_EQ(os.substr(os.size() - 2), "/b");
  EXPECT_EQ(Utf8ToGbk(os), std::string("a/") + "\x81\x5C" + "/b");
  // After the last lead byte too (FE 5C has no Unicode form: '?').
  EXPECT_EQ(OsPath("a\\\xFE\x5C\\b"), "a/?/b");
  EXPECT_EQ(OsPath("工作区\\帧"), "\xE5\xB7\xA5\xE4\xBD\x9C\xE5\x8C\xBA/\xE5\xB8\xA7");
}

TEST_F(TempFolder, MakeDirsCreatesEveryLevelAndGbkNames) {
  std::string deep = dir_ + "\\一\\b\\二";
  EXPECT_TRUE(MakeDirs(deep));
  EXPECT_TRUE(IsDirectory(deep));
  EXPECT_TRUE(MakeDirs(deep + "\\"));  // existing, trailing separator
  struct stat st;
  EXPECT_EQ(::stat((dir_ + "/\xE4\xB8\x80/b").c_str(), &st), 0);  // named in UTF-8 on disk
  Write(Path("plain"), "x");
  EXPECT_FALSE(MakeDirs(Path("plain") + "/sub"));  // a file stands in the way
}

TEST_F(TempFolder, RenameWithoutReplaceKeepsTheExistingFile) {
  Write(Path("a"), "first");
  Write(Path("b"), "second");
  EXPECT_FALSE(RenameNoReplace(Path("a"), Path("b")));
  EXPECT_EQ(Read(Path("b")), "second");
  EXPECT_TRUE(RenameNoReplace(Path("a"), Path("c")));
  EXPECT_FALSE(PathExists(Path("a")));
  EXPECT_EQ(Read(Path("c")), "first");
}

TEST_F(TempFolder, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
  Write(Path("f"), "old");
  ASSERT_EQ(::chmod(Path("f").c_str(), 0600), 0);
  Write(Path("f"), "new content");
  EXPECT_EQ(Read(Path("f")), "new content");
  EXPECT_EQ(FileLength(Path("f")), 11);
  struct stat st;
  ASSERT_EQ(::stat(Path("f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 1").c_str()), 0);
  EXPECT_EQ(FileLength(Path("missing")), -1);
}

TEST_F(TempFolder, OwnersCloseWhatTheyHoldOnce) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  {
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    UniqueFd moved(std::move(writeEnd));
    EXPECT_FALSE(writeEnd.valid());
    EXPECT_TRUE(moved.Close());
    EXPECT_FALSE(moved.Close());  // nothing held any more
    char c;
    EXPECT_EQ(::read(readEnd.get(), &c, 1), 0);  // the only writer is gone
  }
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);  // closed by its owner's end

  UniqueFile file(OpenFile(Path("f"), "wb"));
  ASSERT_TRUE(file);
  EXPECT_GE(std::fputs("kept", file.get()), 0);
  EXPECT_TRUE(CloseFile(file));
  EXPECT_FALSE(CloseFile(file));
  EXPECT_EQ(Read(Path("f")), "kept");
}

TEST_F(TempFolder, WorkspaceLockRefusesASecondHolderHereAndInAnotherProcess) {
  std::string ws = Path("ws");
  ASSERT_TRUE(MakeDirs(ws));
  EXPECT_FALSE(IsWorkspaceInUse(ws));
  {
    WorkspaceLock lock;
    ASSERT_TRUE(lock.Acquire(ws));
    EXPECT_TRUE(IsWorkspaceInUse(ws));
    WorkspaceLock second;
    EXPECT_FALSE(second.Acquire(ws));
    // flock(1) -n exits 1 when it cannot take the lock at once.
    pid_t pid = SpawnProcess("/usr/bin/flock", {"-n", ws, "true"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitProcess(pid), 1);
  }
  EXPECT_FALSE(IsWorkspaceInUse(ws));
  pid_t pid = SpawnProcess("/usr/bin/flock", {"-n", ws, "true"});
  EXPECT_EQ(WaitProcess(pid), 0);
  EXPECT_FALSE(IsWorkspaceInUse(Path("nothing-here")));
}

TEST_F(TempFolder, ProbingAWorkspaceNeverTurnsAnOpenAway) {
  std::string ws = Path("ws");
  ASSERT_TRUE(MakeDirs(ws));
  std::atomic<bool> stop{false};
  std::thread prober([&] {
    while (!stop.load()) IsWorkspaceInUse(ws);
  });
  int refused = 0;
  for (int i = 0; i < 2000; ++i) {
    WorkspaceLock lock;
    refused += !lock.Acquire(ws);
  }
  stop = true;
  prober.join();
  EXPECT_EQ(refused, 0);
}

TEST_F(TempFolder, SpawnRunsInTheGivenFolderAndReturnsTheExitCode) {
  pid_t pid = SpawnProcess("/bin/sh", {"-c", "printf '%s' \"$1\" > out; exit 7", "sh", "a b;$(x)"},
                           dir_);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitProcess(pid), 7);
  EXPECT_EQ(Read(Path("out")), "a b;$(x)");  // one argument, untouched by any shell
  EXPECT_EQ(SpawnProcess(Path("no-such-program"), {}), -1);
}

// The desktop helpers are started by bare name: they come from PATH, not
// from the current folder.
TEST_F(TempFolder, RunProcessFindsBareNamesOnThePath) {
  std::string out;
  EXPECT_EQ(RunProcess("sh", {"-c", "echo found"}, nullptr, &out, 5000), 0);
  EXPECT_EQ(out, "found\n");
}

// A program that closes its output and runs on is still killed at the
// time-out (the wait for its end is paced by the clock, which the test
// runs by hand).
TEST_F(TempFolder, RunProcessTimeOutCoversTheWaitForTheEnd) {
  ManualClock clock;
  std::string out;
  EXPECT_EQ(RunProcess("/bin/sh", {"-c", "exec >&-; exec sleep 20"}, nullptr, &out, 300), -1);
  EXPECT_EQ(RunProcess("/bin/sh", {"-c", "exec sleep 20"}, nullptr, nullptr, 300), -1);
}

TEST_F(TempFolder, PrivateTempRootIsClosedToOthers) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::string keep = saved ? saved : "";
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);  // open to others: not taken
  std::string root = PrivateTempRoot();
  EXPECT_NE(root, dir_);
  struct stat st;
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
  EXPECT_EQ(PrivateTempRoot(), dir_);
  if (saved) ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
