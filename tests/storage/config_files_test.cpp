/*
 * Tests the files kept in the program folder: the service configuration, the recent-workspace
 * table and one identity file per nickname, each stored in the scrambled-file container. The
 * fixture points the program folder and the table path at a fresh temporary folder and forgets
 * every loaded global, so each test starts from an empty folder and empty state. Tests cover
 * default creation and round trips, and damaged or foreign files that yield defaults while their
 * bytes stay on disk. They also cover stored counts and strings clamped on read, the twenty-entry
 * recent list with move-to-front and pruning, flag refresh from locks and headers, and the
 * nickname rules that keep identity files inside the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/workspace_lock.h"
#include "storage/recent_workspaces.h"
#include "storage/scrambled_file.h"
#include "storage/service_config.h"
#include "storage/user_identity.h"
#include "temp_folder.h"

namespace {

class ConfigFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    folder_.Clear();  // set up again within a test: afresh
    // Every global path is pointed at the temporary folder before the Forget calls, so later loads
    // and saves in the test use only this folder.
    g_programDir = dir_;
    g_recentListPath = dir_ + "\\table.cfg";
    // These lists and records are globals, so state from an earlier test would otherwise carry
    // over.
    ForgetRecentList();
    ForgetServiceConfig();
    ForgetOwnIdentity();
  }

  std::string Path(const std::string& name) { return dir_ + "\\" + name; }
  std::string FileBytes(const std::string& path) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(path, &s));
    return s;
  }
  // A workspace header file (and its folder) as the header code leaves them.
  std::string MakeWorkspace(const std::string& name, const char* password) {
    std::string path = Path(name + ".tqs");
    // Writes the password text at byte 246 of a zeroed 2068-byte header and scrambles the file;
    // the folder of the same name is made beside it.
    std::vector<uint8_t> header(2068, 0);
    std::strcpy(reinterpret_cast<char*>(header.data() + 246), password);
    EXPECT_TRUE(WriteScrambledFile(path, header.data(), header.size()));
    EXPECT_TRUE(MakeDirs(Path(name)));
    return path;
  }
  // What the start page does when a workspace is opened.
  int Open(const std::string& fileName) {
    std::string path = Path(fileName);
    // An unknown path is added and the list is saved before the move. The returned slot is where
    // the entry sat before it moved to the front.
    int slot = FindRecentEntry(path);
    if (slot == kNotFound) {
      slot = AddRecentEntry(fileName, path);
      SaveRecentList();
    }
    MoveRecentEntryToFront(slot);
    return slot;
  }
  std::vector<std::string> DisplayNames() {
    std::vector<std::string> names;
    // Only the first count entries are read, each as text bounded by the 128-byte field.
    for (int i = 0; i < g_recentList.count; ++i)
      names.emplace_back(FieldText(g_recentList.entries[i].displayName, 128));
    return names;
  }
  std::vector<std::string> IdFiles() {
    std::vector<std::string> names;
    // Files are counted by their .id extension only.
    for (const auto& e : std::filesystem::directory_iterator(OsPath(dir_)))
      if (e.path().extension() == ".id") names.push_back(e.path().filename().string());
    return names;
  }

  TempFolder folder_{"tessaly-config-files"};
  std::string dir_;
};

// ---------------------------------------------------------------------------
// service.cfg and table.cfg
// ---------------------------------------------------------------------------

TEST_F(ConfigFilesTest, EmptyProgramFolderGetsDefaultFilesThatReadBack) {
  // With no table.cfg present, loading writes a default file of 46360 bytes that holds an empty
  // list.
  EXPECT_EQ(LoadRecentList(), kRecentOk);
  EXPECT_EQ(FileLength(g_recentListPath), 46360);
  EXPECT_EQ(+g_recentList.count, 0);

  // A missing service.cfg is created at 2200 bytes with the default access code and an empty user
  // name.
  EXPECT_EQ(LoadServiceConfig(), kServiceConfigOk);
  EXPECT_EQ(FileLength(Path("service.cfg")), 2200);
  EXPECT_STREQ(g_serviceConfig.accessCode, "7316");
  EXPECT_EQ(+g_serviceConfig.userName[0], '\0');

  GbkCopyToField(g_serviceConfig.userName, sizeof g_serviceConfig.userName, "张三");
  ASSERT_EQ(SaveServiceConfig(), kServiceConfigOk);
  // Forgetting before the reload proves the name comes back from the file, not from memory.
  ForgetServiceConfig();
  EXPECT_EQ(LoadServiceConfig(), kServiceConfigOk);
  EXPECT_STREQ(g_serviceConfig.userName, "张三");
  EXPECT_STREQ(g_serviceConfig.accessCode, "7316");
}

TEST_F(ConfigFilesTest, DamagedFilesLeaveTheDefaultsAndAreKept) {
  // The junk has the right length but is not a valid container, so the load falls back to
  // defaults.
  std::string junk(2200, 'j');
  ASSERT_TRUE(ReplaceFileContents(Path("service.cfg"), junk.data(), junk.size()));
  // Filling the globals with 0x55 shows that the defaults overwrite the record rather than leaving
  // old bytes.
  std::memset(&g_serviceConfig, 0x55, sizeof g_serviceConfig);
  EXPECT_EQ(LoadServiceConfig(), kServiceConfigDefaults);
  EXPECT_STREQ(g_serviceConfig.accessCode, "7316");
  EXPECT_EQ(+g_serviceConfig.userName[0], '\0');
  EXPECT_EQ(FileBytes(Path("service.cfg")), junk);

  // A sound container of the wrong record (a service record in table.cfg).
  ServiceConfig other = {};
  // A valid container holding the wrong record is also refused. The count of 3 drops to 0, and the
  // file is left unchanged.
  ASSERT_TRUE(WriteScrambledFile(g_recentListPath, &other, sizeof other));
  std::string before = FileBytes(g_recentListPath);
  g_recentList.count = 3;
  EXPECT_EQ(LoadRecentList(), kRecentDefaults);
  EXPECT_EQ(+g_recentList.count, 0);
  EXPECT_EQ(FileBytes(g_recentListPath), before);
}

TEST_F(ConfigFilesTest, StoredCountAndTextFieldsAreBoundedOnRead) {
  auto list = std::make_unique<RecentList>();
  // The stored count 1000 and the unterminated fields test the clamps: count to 20, display name
  // to 127 bytes, path to 2047.
  list->count = 1000;
  std::memset(list->entries[0].displayName, 'a', 128);
  std::memset(list->entries[0].path, 'b', 2048);
  ASSERT_TRUE(WriteScrambledFile(g_recentListPath, list.get(), sizeof *list));
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  EXPECT_EQ(+g_recentList.count, 20);
  EXPECT_EQ(std::strlen(g_recentList.entries[0].displayName), 127u);
  EXPECT_EQ(std::strlen(g_recentList.entries[0].path), 2047u);
  // A negative count reads as 0.
  list->count = -5;
  ASSERT_TRUE(WriteScrambledFile(g_recentListPath, list.get(), sizeof *list));
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  EXPECT_EQ(+g_recentList.count, 0);
  // With a count of 0 the old path is still in memory, but lookups search only the counted
  // entries.
  EXPECT_EQ(FindRecentEntry(std::string(2047, 'b')), kNotFound);
}

// ---------------------------------------------------------------------------
// Recent-workspace operations
// ---------------------------------------------------------------------------

TEST_F(ConfigFilesTest, RecentListHoldsTwentyAndTheTwentyFirstReplacesTheOldest) {
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  // Each Open puts the newest entry first, so after twenty opens w19 is at the front and w0 at the
  // back.
  for (int i = 0; i < 20; ++i) Open("w" + std::to_string(i) + ".tqs");
  ASSERT_EQ(+g_recentList.count, 20);
  EXPECT_EQ(DisplayNames().front(), "w19");
  EXPECT_EQ(DisplayNames().back(), "w0");

  // The 21st lands in slot 19 over the oldest, then moves to the front.
  EXPECT_EQ(AddRecentEntry("w20.tqs", Path("w20.tqs")), 19);
  EXPECT_EQ(+g_recentList.count, 20);
  MoveRecentEntryToFront(19);
  std::vector<std::string> expected;
  for (int i = 20; i >= 1; --i) expected.push_back("w" + std::to_string(i));
  EXPECT_EQ(DisplayNames(), expected);

  // Reopening one moves it to the front without a new entry; all of it is on disk.
  EXPECT_EQ(Open("w5.tqs"), 15);
  ForgetRecentList();
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  EXPECT_EQ(+g_recentList.count, 20);
  EXPECT_EQ(DisplayNames()[0], "w5");
  EXPECT_EQ(DisplayNames()[1], "w20");
  EXPECT_EQ(FieldText(g_recentList.entries[0].path, 2048), Path("w5.tqs"));
}

TEST_F(ConfigFilesTest, AddRecentEntryNamesAndRefusals) {
  EXPECT_EQ(AddRecentEntry("plan.tqs", "D:\\w\\plan.tqs"), 0);
  EXPECT_STREQ(g_recentList.entries[0].displayName, "plan");
  EXPECT_EQ(FindRecentEntry("D:\\w\\plan.tqs"), 0);
  EXPECT_EQ(FindRecentEntry("D:\\w\\PLAN.tqs"), kNotFound);  // letter case counts

  // A name longer than the field is cut on a character boundary.
  std::string longName;
  for (int i = 0; i < 70; ++i) longName += "计";
  // The name is cut to 126 bytes rather than the 127 the field can take, so no character is split.
  EXPECT_EQ(AddRecentEntry(longName + ".tqs", "/w/long.tqs"), 1);
  EXPECT_EQ(std::strlen(g_recentList.entries[1].displayName), 126u);

  // What does not fit or names nothing is refused, the list unchanged.
  EXPECT_EQ(AddRecentEntry("x.tqs", std::string(2048, 'p')), kRecentEntryRefused);
  EXPECT_EQ(AddRecentEntry(".tqs", "/w/.tqs"), kRecentEntryRefused);
  EXPECT_EQ(AddRecentEntry("x.tqs", ""), kRecentEntryRefused);
  EXPECT_EQ(+g_recentList.count, 2);
  EXPECT_EQ(AddRecentEntry("x.tqs", std::string(2047, 'p')), 2);
}

TEST_F(ConfigFilesTest, MoveToFrontChangesNothingWhenThereIsNothingToMove) {
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  EXPECT_EQ(FindRecentEntry(Path("a.tqs")), kNotFound);  // empty list
  AddRecentEntry("a.tqs", Path("a.tqs"));
  // With the file gone, any save would bring it back, so its absence later proves that no save
  // happened.
  ASSERT_TRUE(RemoveFile(g_recentListPath));  // any save would bring it back
  MoveRecentEntryToFront(0);
  // Moving slot 0 and moving a slot past the count or below zero are all no-ops that write
  // nothing.
  MoveRecentEntryToFront(1);  // one entry only
  AddRecentEntry("b.tqs", Path("b.tqs"));
  MoveRecentEntryToFront(0);
  MoveRecentEntryToFront(2);  // past the entries in use
  MoveRecentEntryToFront(-1);
  EXPECT_FALSE(PathExists(g_recentListPath));
  EXPECT_EQ(DisplayNames(), (std::vector<std::string>{"a", "b"}));
  // A real move swaps the order and saves the list.
  MoveRecentEntryToFront(1);
  EXPECT_TRUE(PathExists(g_recentListPath));
  EXPECT_EQ(DisplayNames(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ConfigFilesTest, DropMissingKeepsTheOthersInOrder) {
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    std::string file = std::string(name) + ".tqs";
    MakeWorkspace(name, "");
    AddRecentEntry(file, Path(file));
  }
  ASSERT_EQ(SaveRecentList(), kRecentOk);
  // Deleting the saved table shows whether the prune rewrites it.
  ASSERT_TRUE(RemoveFile(g_recentListPath));
  EXPECT_EQ(DropMissingRecentEntries(), kRecentOk);
  EXPECT_FALSE(PathExists(g_recentListPath));  // nothing missing: not rewritten
  EXPECT_EQ(+g_recentList.count, 5);

  // After two headers are deleted, the survivors keep their relative order and slot 3 is left
  // empty; the reload shows the result was saved.
  ASSERT_TRUE(RemoveFile(Path("b.tqs")));
  ASSERT_TRUE(RemoveFile(Path("d.tqs")));
  EXPECT_EQ(DropMissingRecentEntries(), kRecentOk);
  EXPECT_EQ(DisplayNames(), (std::vector<std::string>{"a", "c", "e"}));
  EXPECT_TRUE(IsRecentEntryEmpty(g_recentList.entries[3]));
  ForgetRecentList();
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  EXPECT_EQ(DisplayNames(), (std::vector<std::string>{"a", "c", "e"}));
}

TEST_F(ConfigFilesTest, RefreshFlagsFromTheLockAndTheHeaderForEveryEntry) {
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  std::string locked = MakeWorkspace("locked", "secret");
  std::string broken = MakeWorkspace("broken", "");
  std::string plain = MakeWorkspace("plain", "");
  std::string junk(2232, 'z');
  // 2232 junk bytes make the header of "broken" unreadable.
  ASSERT_TRUE(ReplaceFileContents(broken, junk.data(), junk.size()));
  for (const std::string& p : {locked, broken, plain}) {
    int slot = AddRecentEntry("x.tqs", p);
    g_recentList.entries[slot].inUse = 1;  // stale flags from the file
    g_recentList.entries[slot].passwordSet = 1;
  }

  // Another holder has "locked" open.
  WorkspaceLock lock;
  ASSERT_TRUE(lock.Acquire(Path("locked")));
  EXPECT_EQ(RefreshRecentFlags(), kRecentHeaderUnreadable);  // one header could not be read...
  const RecentEntry* e = g_recentList.entries;
  EXPECT_EQ(+e[0].inUse, 1);
  EXPECT_EQ(+e[0].passwordSet, 1);
  EXPECT_EQ(+e[1].inUse, 0);
  EXPECT_EQ(+e[1].passwordSet, 0);
  EXPECT_EQ(+e[2].inUse, 0);  // ...and the pass went on past it
  EXPECT_EQ(+e[2].passwordSet, 0);

  lock.Release();
  // The header of "broken" still cannot be read, so the result stays the same once the lock is
  // gone.
  EXPECT_EQ(RefreshRecentFlags(), kRecentHeaderUnreadable);
  EXPECT_EQ(+e[0].inUse, 0);
}

// ---------------------------------------------------------------------------
// User identity
// ---------------------------------------------------------------------------

TEST_F(ConfigFilesTest, IdentityIsCreatedOnceAndKeepsItsStamp) {
  // With no file for the nickname, a 200-byte identity is created, stamped with kind 0xFFFF and
  // the current year.
  EXPECT_EQ(LoadUserIdentity("张三"), kIdentityOk);
  std::string file = Path("张三.id");
  EXPECT_EQ(FileLength(file), 200);
  EXPECT_STREQ(g_ownIdentity.userName, "张三");
  EXPECT_EQ(+g_ownIdentity.createdStamp.kind, 0xFFFF);
  EXPECT_EQ(+g_ownIdentity.createdStamp.year, LocalTimeNow().tm_year + 1900);
  const UserIdentity first = g_ownIdentity;

  // The access code rides in a sent copy at 48; the file keeps zeros there.
  std::memcpy(g_ownIdentity.zero, "7316", 5);
  ASSERT_EQ(SaveUserIdentity(), kIdentityOk);
  ForgetOwnIdentity();
  EXPECT_EQ(LoadUserIdentity("张三"), kIdentityOk);
  // Comparing the whole record also shows that the creation stamp survived the save and reload.
  EXPECT_EQ(std::memcmp(&g_ownIdentity, &first, sizeof first), 0);

  // A new nickname gets a file of its own; the old one stays.
  EXPECT_EQ(LoadUserIdentity("李四"), kIdentityOk);
  EXPECT_STREQ(g_ownIdentity.userName, "李四");
  EXPECT_TRUE(PathExists(file));
  EXPECT_EQ(IdFiles().size(), 2u);
}

TEST_F(ConfigFilesTest, LongNicknameNamesTheSameFileWhenLoadedAndSaved) {
  std::string nickname;
  for (int i = 0; i < 20; ++i) nickname += "张";  // 40 bytes
  ASSERT_EQ(LoadUserIdentity(nickname), kIdentityOk);
  // Forty bytes are cut to 30, so the stored name and the file name come from the same shortened
  // text.
  EXPECT_EQ(std::strlen(g_ownIdentity.userName), 30u);  // 15 characters, none cut in half
  const ObjectKey stamp = g_ownIdentity.createdStamp;
  ASSERT_EQ(SaveUserIdentity(), kIdentityOk);
  EXPECT_EQ(IdFiles().size(), 1u);
  ManualClock clock;
  clock.Advance(1100);  // a new identity would get a later stamp
  ForgetOwnIdentity();
  ASSERT_EQ(LoadUserIdentity(nickname), kIdentityOk);
  // The stamp matches the first one even though the clock moved on, so the identity was read from
  // the file and not made again.
  EXPECT_EQ(std::memcmp(&g_ownIdentity.createdStamp, &stamp, sizeof stamp), 0);
  EXPECT_EQ(IdFiles().size(), 1u);
}

TEST_F(ConfigFilesTest, NicknamesThatWouldLeaveTheFolderAreRefused) {
  // The refused names include separators, dot-dot, control bytes, DEL, an embedded NUL, a lead
  // byte at the end, lead bytes followed by '/' or 0x1f, and a lone 0x80.
  const std::string refused[] = {
      "",          "a/b",       "a\\b",          "..",       "x..y", "../up", "a\tb",
      "del\x7f",   std::string("a\0b", 3),       "ab\x81",   // half a character at the end
      "\x81/",     "\x81\x1f",  "\x80",
  };
  for (const std::string& name : refused) {
    // Filling the record with 0x33 shows a refusal leaves the global record untouched.
    std::memset(&g_ownIdentity, 0x33, sizeof g_ownIdentity);
    EXPECT_EQ(LoadUserIdentity(name), kIdentityBadName) << name;
    EXPECT_FALSE(IdentityNickname(name).has_value()) << name;
    EXPECT_EQ(+g_ownIdentity.userName[0], 0x33) << name;
  }
  // No file of any kind is made, in this folder or in its parent.
  EXPECT_TRUE(IdFiles().empty());
  EXPECT_EQ(std::filesystem::directory_iterator(OsPath(dir_)), std::filesystem::directory_iterator());
  EXPECT_FALSE(PathExists((std::filesystem::path(dir_).parent_path() / "up.id").string()));

  // A two-byte character whose second byte is 0x5C is no separator.
  EXPECT_EQ(LoadUserIdentity("\x81\x5c"), kIdentityOk);
  EXPECT_EQ(IdFiles().size(), 1u);
  // A record whose own name is unusable is not written anywhere.
  std::strcpy(g_ownIdentity.userName, "../x");
  EXPECT_EQ(SaveUserIdentity(), kIdentityBadName);
  EXPECT_EQ(IdFiles().size(), 1u);
}

TEST_F(ConfigFilesTest, DamagedIdentityGivesANewOneAndKeepsTheFile) {
  std::string junk(200, 'q');
  // A damaged identity file of the right length makes the load return kIdentityNotStored, with a
  // fresh identity for the nickname in memory and the file's bytes left as they were.
  ASSERT_TRUE(ReplaceFileContents(Path("王五.id"), junk.data(), junk.size()));
  EXPECT_EQ(LoadUserIdentity("王五"), kIdentityNotStored);
  EXPECT_STREQ(g_ownIdentity.userName, "王五");
  EXPECT_EQ(+g_ownIdentity.createdStamp.kind, 0xFFFF);
  EXPECT_EQ(FileBytes(Path("王五.id")), junk);
}

}  // namespace
