// What the repair pass and the load do to a damaged workspace: nothing the
// damage did not touch is lost, and every file a mend rewrites can be put
// back from the repair set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/workspace_lock.h"
#include "platform/codec.h"
#include "platform/image.h"
#include "storage/pos_cloud.h"
#include "storage/problem_store.h"
#include "storage/repair_backup.h"
#include "storage/scrambled_file.h"
#include "storage/store_file.h"
#include "storage/store_image.h"
#include "workspace_fixture.h"

namespace {

class WorkspaceRepairTest : public WorkspaceLoadTest {
 protected:
  // Links every case of `cases` to every other one, both ways, and saves them.
  static void LinkAll(const std::vector<NodeRef>& cases) {
    for (const NodeRef& from : cases) {
      CaseRecord* r = GetCaseRecord(from);
      for (const NodeRef& to : cases) {
        if (std::memcmp(&from, &to, sizeof from) == 0) continue;
        uint32_t i = r->linkCount++;
        r->links.keys[i] = GetCaseRecord(to)->ownKey;
        r->links.keys[i].tag = 3;
        r->links.targets[i] = to;
        r->links.anchors[i] = LinkAnchor{0xFFFF, 0xFFFF, 0, {}};
        r->links.attributes[i].closeness = static_cast<uint16_t>(i % 2);
      }
      ASSERT_EQ(SaveCaseRecord(0, from), kCaseOk);
    }
  }

  // Every link of every loaded case points at the case whose key it holds.
  static void ExpectEveryLinkOnItsCase() {
    ForEachLoadedCase([](const NodeRef& ref, const CaseRecord* r) {
      for (uint32_t i = 0; i < r->linkCount; ++i) {
        const CaseRecord* to = GetCaseRecord(r->links.targets[i]);
        ASSERT_NE(to, nullptr) << ref.board << "/" << ref.slot << " link " << i;
        EXPECT_TRUE(SameObjectKey(to->ownKey, r->links.keys[i])) << ref.slot << " link " << i;
      }
    });
  }

  static uint32_t LinksOf(int frame, int board, int slot) {
    const CaseRecord* r = GetCaseRecord(NodeRef{kNodeCase, frame, board, slot});
    return r ? r->linkCount : 0;
  }

  // What a user does to undo the mends: copies every kept original back.
  static void PutBackRepairSet(const std::string& set) {
    namespace fs = std::filesystem;
    fs::path from(OsPath(set));
    ASSERT_TRUE(fs::is_directory(from)) << set;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
      if (!entry.is_regular_file() || entry.path().filename() == "notes.txt") continue;
      fs::path to = fs::path(OsPath(g_workspaceRoot)) / fs::relative(entry.path(), from);
      fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
    }
  }

  // Every file of the workspace folder but the repair sets, by its path
  // there.
  static std::map<std::string, std::string> WorkspaceFiles() {
    FinishStoreWrites();  // no temporary of a queued write in the listing
    namespace fs = std::filesystem;
    fs::path root(OsPath(g_workspaceRoot));
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      std::string relative = fs::relative(entry.path(), root).string();
      if (!entry.is_regular_file() || relative.rfind("repair", 0) == 0) continue;
      files[relative] = Contents(Utf8ToGbk(entry.path().string()));
    }
    return files;
  }

  // A standard workspace of its own, beside those of the earlier rows of a
  // table.
  void MakeWorkspaceForRow() {
    ASSERT_EQ(SetWorkspacePath((dir_ + "/ws" + std::to_string(rows_++) + ".tqs").c_str()),
              kHeaderOk);
    MakeStandardWorkspace();
  }
  int rows_ = 0;

  static std::string KeptCopy(const std::string& set, const std::string& path) {
    return set + std::string(PathInWorkspace(path));
  }

  // A picture of noise (64 x 64, so that most of its file is picture data)
  // and its scaled copy, as a paste and a card leave them.
  static void MakePicture() {
    IMAGE noise(64, 64);
    uint32_t seed = 12345;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) noise.row(y)[x] = 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
    ObjectKey key = KeyAt(kKindCaseImage, 2030, 5, 6, 7, 8, 9, 0x77);
    MakeObjectDirs(key);
    ASSERT_EQ(CreateStoreJpeg(noise, PicturePath("")), kImageOk);
    ASSERT_EQ(CreateStoreJpeg(IMAGE(8, 8), PicturePath("_preview.jpg")), kImageOk);
  }
  static std::string PicturePath(const char* suffix) {
    ObjectKey key = KeyAt(kKindCaseImage, 2030, 5, 6, 7, 8, 9, 0x77);
    std::string path;
    EXPECT_EQ(ObjectKeyToPath(kKindCaseImage, &path, &key, 0), kPathBuilt);
    return path + suffix;
  }

  // Takes the file away, or leaves only `held` of it.
  static void DamageFile(const std::string& path, bool lost, const std::string& held) {
    if (lost)
      ASSERT_TRUE(RemoveFile(path));
    else
      ASSERT_TRUE(ReplaceFileContents(path, held.data(), held.size()));
  }

  static int NewBoard(int frame, const char* name) {
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    const RefResult<BoardResult> made = CreateBoard(name, &key, -1, frame);
    EXPECT_EQ(made.status, kBoardOk) << name;
    return made.ref.board;
  }

  // The names of a frame's loaded boards, and how many of its slots are
  // deleted.
  static std::multiset<std::string> LiveBoards(int frame) {
    std::multiset<std::string> names;
    for (uint32_t j = 0; j < g_frameTable[frame].header.boardCount; ++j)
      if (GetBoardRecord(frame, static_cast<int>(j))) names.insert(BoardName(frame, static_cast<int>(j)));
    return names;
  }
  static int DeletedSlots(int frame) {
    int deleted = 0;
    for (uint32_t j = 0; j < g_frameTable[frame].header.boardCount; ++j)
      deleted += g_frameTable[frame].header.boardKeys[j].kind == kKindDeletedBoard;
    return deleted;
  }
  static std::multiset<std::string> CasesOn(int frame) {
    std::multiset<std::string> titles;
    ForEachLoadedCase([&](const NodeRef& ref, const CaseRecord*) {
      if (ref.frame == frame) titles.insert(Title(ref.frame, ref.board, ref.slot));
    });
    return titles;
  }
  static size_t BoardFilesOnDisk() {
    namespace fs = std::filesystem;
    size_t boards = 0;
    for (const auto& entry : fs::recursive_directory_iterator(OsPath(At("0\\frame"))))
      boards += entry.is_regular_file() && entry.path().extension() == ".frame" &&
                entry.path().filename() != "root.frame";
    return boards;
  }

  static bool NotesName(const std::string& set, const std::string& path) {
    std::string notes;
    return ReadWholeFile(set + "notes.txt", &notes) &&
           notes.find(std::string(PathInWorkspace(path))) != std::string::npos;
  }
};

TEST_F(WorkspaceRepairTest, OneMissingCaseFileCostsOnlyTheLinksToThatCase) {
  MakeStandardWorkspace();
  std::vector<NodeRef> cases;
  for (const char* title : {"甲", "乙", "丙", "丁", "戊"}) cases.push_back(AddCase(0, 0, title));
  cases.push_back(AddCase(1, 0, "己"));  // another frame links in too
  LinkAll(cases);
  std::string gone = CaseFile(cases[2], 0);
  std::string goneBytes = Contents(gone);
  ASSERT_TRUE(RemoveFile(gone));
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 4u);
  EXPECT_EQ(Title(0, 0, 2), "丁");  // the later cases moved up a slot
  ExpectEveryLinkOnItsCase();
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(LinksOf(0, 0, slot), 4u) << slot;
  EXPECT_EQ(LinksOf(1, 0, 0), 4u);
  // The board and every case that lost or moved a link were kept first.
  std::string set = RepairSetFolder();
  ASSERT_FALSE(set.empty());
  EXPECT_TRUE(PathExists(set + std::string(PathInWorkspace(BoardFile(0, 0)))));
  EXPECT_TRUE(PathExists(set + std::string(PathInWorkspace(CaseFile(cases[0], 0)))));
  EXPECT_FALSE(Contents(set + "notes.txt").empty());
  Close();

  // The file comes back, and the kept originals with it: all is as it was.
  ASSERT_EQ(CreateFileWith(gone, goneBytes.data(), goneBytes.size(), true), CreateResult::kCreated);
  PutBackRepairSet(set);
  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 5u);
  EXPECT_EQ(Title(0, 0, 2), "丙");
  ExpectEveryLinkOnItsCase();
  for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(LinksOf(0, 0, slot), 5u) << slot;
  EXPECT_EQ(LinksOf(1, 0, 0), 5u);
}

TEST_F(WorkspaceRepairTest, FlippedByteInABoardKeyListLosesNothingForGoodAndMakesNoFolders) {
  MakeStandardWorkspace();
  std::vector<NodeRef> cases;
  for (const char* title : {"一", "二", "三", "四"}) cases.push_back(AddCase(0, 0, title));
  LinkAll(cases);
  const ObjectKey second = GetCaseRecord(cases[1])->ownKey;
  uint8_t day = second.day == 1 ? 2 : 1;
  const std::string board = BoardFile(0, 0);
  ASSERT_TRUE(UpdateFileAt(board, kBoardCaseKeysOffset + 16 + 13, &day, 1));
  std::string damagedDay =
      FormatText("1\\case\\%04u\\%02u\\%02u", second.year, second.month, day);
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 3u);
  EXPECT_EQ(Title(0, 0, 1), "三");
  ExpectEveryLinkOnItsCase();
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(LinksOf(0, 0, slot), 2u) << slot;
  EXPECT_FALSE(IsDirectory(At(damagedDay)));  // the damaged key named a folder nobody made
  EXPECT_TRUE(PathExists(CaseFile(cases[0], 0)));
  std::string set = RepairSetFolder();
  // The notes name the file the damaged key pointed at.
  EXPECT_NE(Contents(set + "notes.txt").find(damagedDay), std::string::npos);
  Close();

  // The kept originals back, and the one byte mended by hand: all is back.
  PutBackRepairSet(set);
  ASSERT_TRUE(UpdateFileAt(board, kBoardCaseKeysOffset + 16 + 13, &second.day, 1));
  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 4u);
  EXPECT_EQ(Title(0, 0, 1), "二");
  ExpectEveryLinkOnItsCase();
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(LinksOf(0, 0, slot), 3u) << slot;
}

TEST_F(WorkspaceRepairTest, CaseWhoseOwnKeyDiffersFromItsBoardTakesTheBoardsKey) {
  MakeStandardWorkspace();
  NodeRef a = AddCase(0, 0, "键");
  std::string path = CaseFile(a, 0);
  ObjectKey listed = GetBoardRecord(0, 0)->caseKeys[0];
  uint16_t other = static_cast<uint16_t>(listed.serial + 1);
  ASSERT_TRUE(UpdateFileAt(path, 2644 + 4, &other, 2));
  std::string damaged = Contents(path);
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  CaseRecord* r = GetCaseRecord(a);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(SameObjectKey(r->ownKey, listed));
  EXPECT_EQ(BindCaseToTimeline(a), kTimelineOk);
  auto stored = std::make_unique<CaseRecord>();
  ASSERT_TRUE(ReadRecordFile(path, stored.get(), sizeof *stored));
  EXPECT_EQ(+stored->ownKey.serial, listed.serial);
  // Edits reach the case's file again.
  std::strcpy(r->title, "改过");
  ASSERT_EQ(SaveCaseRecord(0, a), kCaseOk);
  ASSERT_TRUE(ReadRecordFile(path, stored.get(), sizeof *stored));
  EXPECT_STREQ(stored->title, "改过");
  std::string set = RepairSetFolder();
  EXPECT_EQ(Contents(set + std::string(PathInWorkspace(path))), damaged);
  EXPECT_NE(Contents(set + "notes.txt").find(std::string(PathInWorkspace(path))), std::string::npos);
}

TEST_F(WorkspaceRepairTest, MendsWhoseOriginalCannotBeKeptAreNotMadeAndTheLoadSaysSo) {
  MakeStandardWorkspace();
  NodeRef a = AddCase(0, 0, "甲");
  NodeRef b = AddCase(0, 0, "乙");
  std::string path = CaseFile(a, 0);
  uint16_t other = static_cast<uint16_t>(GetBoardRecord(0, 0)->caseKeys[0].serial + 1);
  ASSERT_TRUE(UpdateFileAt(path, 2644 + 4, &other, 2));
  std::string damaged = Contents(path);
  std::string board = BoardFile(0, 0);
  std::string goneB = CaseFile(b, 0);
  Close();

  // The disk takes no new file (no room for the repair set).
  g_storeCreateFault = [](std::string_view p) { return p.find("repair") != std::string_view::npos; };
  EXPECT_EQ(Open(), kLoadNotWritten);
  EXPECT_EQ(g_workspaceLoadProgress.Result(), kLoadNotWritten);
  EXPECT_EQ(Contents(path), damaged);
  std::string set = RepairSetFolder();
  EXPECT_TRUE(set.empty() || !PathExists(set + "notes.txt")) << "notes list a mend never made";
  Close();

  // A missing case file with no room to keep the board's original: the key
  // stays, and the load stops at the missing case instead.
  std::string boardBytes = Contents(board);
  ASSERT_TRUE(RemoveFile(goneB));
  EXPECT_EQ(Open(), kLoadNoCaseFile);
  EXPECT_EQ(Contents(board), boardBytes);
}

// A folder where a record file belongs may hold the user's data: it is left
// as it is and the open says where it stopped. (An empty or cut file there
// is mended as a lost one: AnEmptyOrCutStoreFileIsMendedAsALostOne.)
TEST_F(WorkspaceRepairTest, AFolderInARecordFilesPlaceIsLeftAndStopsTheOpen) {
  struct Row {
    const char* what;
    std::function<std::string()> file;  // the file to replace, in the open workspace
    LoadResult expected;
  };
  auto caseOf = [](int body) {
    return [body] {
      const CaseRecord* r = GetCaseRecord(NodeRef{kNodeCase, 0, 0, 0});
      std::string p;
      ObjectKeyToPath(r->ownKey.kind, &p, &r->ownKey, body);
      return p;
    };
  };
  const Row rows[] = {
      {"root.frame", [] { return At("0\\frame\\root.frame"); }, kLoadNoFrameRoot},
      {"frame header",
       [] {
         std::string p;
         ObjectKeyToPath(kKindFrameHeader, &p, &g_frameRoot.image.headerKeys[1], 0);
         return p;
       },
       kLoadNoFrameHeader},
      {"board", [] { return BoardFile(0, 0); }, kLoadNoBoardFile},
      {"case", caseOf(0), kLoadNoCaseFile},
      {"body", caseOf(1), kLoadNoBodyFile},
      {"problem", [] {
         std::string p;
         ProblemFilePath(GetProblemRecord(0)->ownKey, &p);
         return p;
       },
       kLoadStoresIncomplete},
      {"root.sentry", [] { return At("0\\sentry\\root.sentry"); }, kLoadStoresIncomplete},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeWorkspaceForRow();
    AddCase(0, 0, "一");
    std::string file = row.file();
    Close();
    ASSERT_TRUE(RemoveFile(file));
    ASSERT_TRUE(MakeDirs(file));
    EXPECT_EQ(Open(), row.expected);
    EXPECT_TRUE(IsDirectory(file));
    Close();
  }

  // The timeline's own load refuses a cut root (the open mends it first).
  ASSERT_TRUE(UpdateFileAt(At("0\\timeline\\root.timeline"), 0, "x", 1));
  FinishStoreWrites();
  std::filesystem::resize_file(OsPath(At("0\\timeline\\root.timeline")), 100);
  EXPECT_EQ(LoadTimelineIndex(), kTimelineRootNotOpen);
}

TEST_F(WorkspaceRepairTest, ListedCaseWithAMissingOrShortBodyOpensWithTheTextThatIsThere) {
  struct Row {
    const char* what;
    const char* held;  // what the body file holds; null: no file
    const char* text;  // the body after the open
  };
  const Row rows[] = {
      {"missing", nullptr, ""},
      {"empty", "", ""},
      {"cut", "前半段正文\n", "前半段正文\n"},
      {"cut inside a character", "正文\xD7", "正文"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeWorkspaceForRow();
    NodeRef a = AddCase(0, 0, "甲");
    AddCase(0, 0, "乙");
    std::string body = CaseFile(a, 1);
    Close();
    ASSERT_TRUE(RemoveFile(body));
    if (row.held) {
      ASSERT_EQ(CreateFileWith(body, row.held, std::strlen(row.held), true), CreateResult::kCreated);
    }

    ASSERT_EQ(Open(), kLoadDone);
    ASSERT_NE(GetCaseBody(a), nullptr);
    EXPECT_STREQ(GetCaseBody(a)->text, row.text);
    EXPECT_EQ(Title(0, 0, 1), "乙");  // the load went on past it
    EXPECT_EQ(FileLength(body), static_cast<int64_t>(kCaseBodySize));
    std::string set = RepairSetFolder();
    EXPECT_TRUE(NotesName(set, body));
    if (row.held) {
      EXPECT_EQ(Contents(KeptCopy(set, body)), row.held);
    }
    // Its edits reach the disk.
    std::strcpy(GetCaseBody(a)->text, "新的正文");
    ASSERT_EQ(SaveCaseRecord(2, a), kCaseOk);
    EXPECT_STREQ(Contents(body).c_str(), "新的正文");
    Close();
    ASSERT_EQ(Open(), kLoadDone);
    EXPECT_EQ(RepairSetFolder(), "");  // nothing left to mend
    Close();
  }

  // No room for the body file: the open says the workspace cannot be
  // written, notes no mend, and opens once there is room.
  ASSERT_EQ(Open(), kLoadDone);
  std::string body = CaseFile(NodeRef{kNodeCase, 0, 0, 0}, 1);
  Close();
  ASSERT_TRUE(RemoveFile(body));
  g_storeCreateFault = [](std::string_view p) { return p.find("_BODY") != std::string_view::npos; };
  EXPECT_EQ(Open(), kLoadNotWritten);
  EXPECT_EQ(RepairSetFolder(), "");
  Close();
  g_storeCreateFault = nullptr;
  EXPECT_EQ(Open(), kLoadDone);
  EXPECT_TRUE(PathExists(body));
}

TEST_F(WorkspaceRepairTest, KeysPastACountThatWasNeverWrittenAreClearedOnce) {
  MakeStandardWorkspace();
  NodeRef a = AddCase(0, 0, "甲");
  const ObjectKey key = GetCaseRecord(a)->ownKey;
  const uint32_t entries = GetTimelineMonth(key.year, key.month)->entryCount;
  struct Stray {
    std::string path;
    int64_t offset;  // of the key one past the count
  };
  std::string header;
  ObjectKeyToPath(kKindFrameHeader, &header, &g_frameRoot.image.headerKeys[0], 0);
  const Stray strays[] = {
      {BoardFile(0, 0), kBoardCaseKeysOffset + 16},
      {header, 4 + 16},
      {TimelineMonthPath(key.year, key.month), kTimelineEntriesOffset + 16 * int64_t{entries}},
  };
  // What a kill between writing a new key and writing the count leaves.
  ObjectKey stray = key;
  stray.serial = static_cast<uint16_t>(key.serial + 1);
  std::map<std::string, std::string> originals;
  for (const Stray& s : strays) {
    ASSERT_TRUE(UpdateFileAt(s.path, s.offset, &stray, sizeof stray));
    originals[s.path] = Contents(s.path);
  }
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  const ObjectKey blank{};
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 1u);
  EXPECT_EQ(std::memcmp(&GetBoardRecord(0, 0)->caseKeys[1], &blank, 16), 0);
  EXPECT_EQ(std::memcmp(&g_frameTable[0].header.boardKeys[1], &blank, 16), 0);
  EXPECT_EQ(std::memcmp(&GetTimelineMonth(key.year, key.month)->entries[entries], &blank, 16), 0);
  std::string set = RepairSetFolder();
  for (const Stray& s : strays) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(Contents(s.path).substr(static_cast<size_t>(s.offset), 16), std::string(16, '\0'));
    EXPECT_EQ(Contents(KeptCopy(set, s.path)), originals[s.path]);
    EXPECT_TRUE(NotesName(set, s.path));
  }
  Close();
  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(RepairSetFolder(), "");
}

TEST_F(WorkspaceRepairTest, CutTimelineMonthIsRebuiltFromWhatItHoldsAndTheLoadedCases) {
  ManualClock clock;  // every key in one month
  struct Row {
    const char* what;
    int64_t kept;        // bytes left of the month file; -1: no file
    bool imageListed;    // the image entry, which only the file knew, comes back
  };
  const Row rows[] = {
      {"cut after two entries", kTimelineEntriesOffset + 16 * 2 + 5, true},
      {"cut in the node header", 10, false},
      {"missing", -1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeWorkspaceForRow();
    std::vector<NodeRef> cases{AddCase(0, 0, "甲")};
    ObjectKey image = GetCaseRecord(cases[0])->ownKey;
    image.kind = kKindCaseImage;
    image.serial = static_cast<uint16_t>(image.serial ^ 0x5A5A);
    ASSERT_EQ(AddTimelineKey(&image), kTimelineOk);
    cases.push_back(AddCase(0, 0, "乙"));
    cases.push_back(AddCase(1, 0, "丙"));
    const ObjectKey first = GetCaseRecord(cases[0])->ownKey;
    const int y = first.year, m = first.month;
    const std::string path = TimelineMonthPath(y, m);
    const std::string original = Contents(path);
    Close();
    if (row.kept < 0) {
      ASSERT_TRUE(RemoveFile(path));
    } else {
      std::filesystem::resize_file(OsPath(path), static_cast<uintmax_t>(row.kept));
    }

    ASSERT_EQ(Open(), kLoadDone);
    const TimelineMonth* month = GetTimelineMonth(y, m);
    ASSERT_NE(month, nullptr);
    std::vector<ObjectKey> expected{first};
    if (row.imageListed) expected.push_back(image);
    for (size_t i = 1; i < cases.size(); ++i) expected.push_back(GetCaseRecord(cases[i])->ownKey);
    ASSERT_EQ(month->entryCount, expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(TimelineEntryMatchKey(month->entries[i]), TimelineEntryMatchKey(expected[i])) << i;
    const TimelineBindings* bound = GetTimelineBindings(y, m);
    for (const NodeRef& ref : cases) {
      int i = FindTimelineEntry(&GetCaseRecord(ref)->ownKey);
      ASSERT_GE(i, 0);
      EXPECT_EQ(bound->slots[static_cast<size_t>(i)].record, GetCaseRecord(ref));
    }
    EXPECT_EQ(FileLength(path), static_cast<int64_t>(kTimelineMonthSize));
    std::string set = RepairSetFolder();
    EXPECT_TRUE(NotesName(set, path));
    if (row.kept >= 0) {
      EXPECT_EQ(Contents(KeptCopy(set, path)), original.substr(0, static_cast<size_t>(row.kept)));
    }

    // The next case of the month goes after them instead of replacing the
    // month, and all of it is there at the next open.
    NodeRef later = AddCase(0, 0, "丁");
    Close();
    ASSERT_EQ(Open(), kLoadDone);
    EXPECT_EQ(RepairSetFolder(), "");
    ASSERT_EQ(GetTimelineMonth(y, m)->entryCount, expected.size() + 1);
    for (const NodeRef& ref : {cases[0], cases[1], cases[2], later})
      EXPECT_EQ(BindCaseToTimeline(ref), kTimelineOk);
    Close();
  }
}

TEST_F(WorkspaceRepairTest, AKillWhileAnOriginalIsKeptLeavesNoCopyUnderItsName) {
  MakeStandardWorkspace();
  std::string path = CaseFile(AddCase(0, 0, "甲"), 0);
  BeginRepairSet();
  // The kernel kills a process that writes past its file size limit
  // (SIGXFSZ) in the middle of the copy's write.
  auto keepWithinAFileSizeLimit = [&path] {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    rlimit small{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &small);
    BackUpBeforeRepair(path);
    _exit(0);
  };
  EXPECT_EXIT(keepWithinAFileSizeLimit(), ::testing::KilledBySignal(SIGXFSZ), "");
  namespace fs = std::filesystem;
  const std::string name = fs::path(OsPath(path)).filename().string();
  for (const auto& entry : fs::recursive_directory_iterator(OsPath(g_workspaceRoot + "repair"))) {
    EXPECT_NE(entry.path().filename().string(), name) << "a cut copy looks kept";
    EXPECT_NE(entry.path().filename().string(), "notes.txt");
  }
  // The next try keeps the whole original.
  ASSERT_TRUE(BackUpBeforeRepair(path));
  EXPECT_EQ(Contents(KeptCopy(RepairSetFolder(), path)), Contents(path));
}

TEST_F(WorkspaceRepairTest, PuttingBackARepairSetAndTheLostFileGivesTheWorkspaceBackByteForByte) {
  MakeStandardWorkspace();
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  ASSERT_EQ(CreateBoard("第二块", &key, -1, 0).status, kBoardOk);  // board 0 may go now
  std::vector<NodeRef> cases;
  for (const char* title : {"甲", "乙", "丙"}) cases.push_back(AddCase(0, 0, title));
  cases.push_back(AddCase(0, 1, "丁"));
  cases.push_back(AddCase(1, 0, "戊"));
  LinkAll(cases);
  const std::string board = BoardFile(0, 0);
  const std::string boardBytes = Contents(board);
  Close();
  const std::map<std::string, std::string> before = WorkspaceFiles();

  ASSERT_TRUE(RemoveFile(board));
  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(GetBoardRecord(0, 0), nullptr);  // marked deleted in its frame
  EXPECT_EQ(LinksOf(0, 1, 0), 1u);           // only the link to 戊 is left
  const std::string set = RepairSetFolder();
  Close();

  // The lost file alone does not undo what the repair changed elsewhere;
  // with the set put back, as the README says, all is as it was.
  ASSERT_EQ(CreateFileWith(board, boardBytes.data(), boardBytes.size(), true),
            CreateResult::kCreated);
  EXPECT_TRUE(WorkspaceFiles() != before);
  PutBackRepairSet(set);
  const std::map<std::string, std::string> after = WorkspaceFiles();
  for (const auto& [file, bytes] : before) {
    auto found = after.find(file);
    ASSERT_NE(found, after.end()) << file;
    EXPECT_TRUE(found->second == bytes) << file;
  }
  EXPECT_EQ(after.size(), before.size());

  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(RepairSetFolder(), "");
  ExpectEveryLinkOnItsCase();
  for (const NodeRef& ref : cases) EXPECT_EQ(LinksOf(ref.frame, ref.board, ref.slot), 4u);
}

TEST_F(WorkspaceRepairTest, TheOpenRemovesTheStoresTemporariesAndNothingElse) {
  MakeStandardWorkspace();
  const NodeRef c = AddCase(0, 0, "甲");
  const std::string caseFile = CaseFile(c, 0);
  const std::string board = BoardFile(0, 0);
  const std::string frameHeader = HeaderFile(0);
  Close();
  const std::map<std::string, std::string> files = WorkspaceFiles();
  struct Row {
    std::string path;
    bool swept;
  };
  const std::string beside = dir_ + "/";
  const Row rows[] = {
      {caseFile + ".tmp-4242-7", true},                    // a save or creation killed
      {board + ".tmp~Ab3dE9", true},                       // a repair's rewrite killed
      {frameHeader + ".tmp~x1Y2z3", true},                 // a frame header's, in 0\frame
      {At("0\\timeline\\root.timeline.tmp-1-0"), true},
      {At("repair\\2020_01_01_000000\\0\\frame\\root.frame.tmp~Q1w2E3"), true},  // a copy kept
      {beside + "ws.tqs.tmp~K9k9K9", true},                // the header's save killed
      {beside + "other.tqs.tmp~K9k9K9", false},            // another workspace's
      {At("notes.docx.tmp~Ab3dE9"), false},                // not a store file's
      // The user's own copies, six letters after the dot like a temporary.
      {beside + "ws.tqs.backup", false},
      {board + ".before", false},
      {At("1\\img\\photo.jpg.backup"), false},
      {At("0\\problem\\x.problem.tmp-1"), false},          // not the whole shape
      {At("0\\problem\\x.problem.tmp-1-a"), false},
      {At("0\\sentry\\") + frameHeader.substr(frameHeader.rfind('\\') + 1) + ".tmp~Ab3dE9",
       false},                                             // a header's shape, not in 0\frame
      {At("1\\img\\photo.jpg.part"), false},
      // Temporaries of the store's other names, and of the header's copy in a set.
      {At("1\\case\\2024\\03\\05\\07_08_09_0000ABCD.pos.tmp-3-1"), true},
      {At("0\\timeline\\2024\\03.timeline.tmp-3-2"), true},
      {At("repair\\2020_01_01_000000\\ws.tqs.tmp~Ab3dE9"), true},
      {At("repair\\2020_01_01_000000\\其他.tqs.tmp~Ab3dE9"), false},
      {At("资料\\07_08_09_0000ABCD.case.tmp-3-3"), true},  // named in the notes as GBK
      // A user's files named like a replace's temporary, of names the store
      // never writes.
      {At("draft.tmp-2024-12"), false},
      {At("1\\case\\draft.tmp-2024-12"), false},
      {At("1\\case\\草稿.case.tmp-2024-12"), false},
      {At("0\\problem\\root.docx.tmp-1-2"), false},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(MakeDirs(row.path.substr(0, row.path.find_last_of("\\/"))));
    ASSERT_TRUE(ReplaceFileContents(row.path, "old", 3)) << row.path;
  }
  // A link and a folder of a temporary's name stay, and so does what the
  // link points to.
  const std::string outside = dir_ + "/outside.case.tmp-1-1";
  ASSERT_TRUE(ReplaceFileContents(outside, "mine", 4));
  const std::string link = At("0\\frame\\root.frame.tmp-5-5");
  ASSERT_EQ(::symlink(OsPath(outside).c_str(), OsPath(link).c_str()), 0);
  const std::string folder = At("0\\frame\\root.frame.tmp-6-6");
  ASSERT_TRUE(MakeDirs(folder));

  // Open elsewhere: nothing is touched.
  {
    WorkspaceLock other;
    ASSERT_TRUE(other.Acquire(OsPath(g_workspaceRoot.substr(0, g_workspaceRoot.size() - 1))));
    ClearWorkspaceStores();
    EXPECT_EQ(OpenWorkspaceHeader(), kHeaderInUse);
    for (const Row& row : rows) EXPECT_TRUE(PathExists(row.path)) << row.path;
  }

  ASSERT_EQ(Open(), kLoadDone);
  const std::string set = RepairSetFolder();
  ASSERT_FALSE(set.empty());
  std::string notes;
  ASSERT_TRUE(ReadWholeFile(set + "notes.txt", &notes));
  for (const Row& row : rows) {
    EXPECT_EQ(PathExists(row.path), !row.swept) << row.path;
    const bool inside = row.path.rfind(g_workspaceRoot, 0) == 0;
    const std::string named = inside ? row.path.substr(g_workspaceRoot.size()) : row.path.substr(beside.size());
    EXPECT_EQ(notes.find(": " + named + "\n") != std::string::npos, row.swept) << row.path;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(OsPath(link)));
  EXPECT_EQ(Contents(outside), "mine");
  EXPECT_TRUE(IsDirectory(folder));
  // The workspace's own files are all there as they were.
  const std::map<std::string, std::string> after = WorkspaceFiles();
  for (const auto& [file, bytes] : files) {
    auto found = after.find(file);
    ASSERT_NE(found, after.end()) << file;
    EXPECT_TRUE(found->second == bytes) << file;
  }
}

TEST_F(WorkspaceRepairTest, AHeaderHoldingNoHeaderIsKeptReplacedNotedAndReported) {
  ASSERT_EQ(SetWorkspacePath((dir_ + "/ws.tqs").c_str()), kHeaderOk);
  MakeStandardWorkspace();
  std::strcpy(g_workspaceHeader.viewLockPassword, "secret");
  ASSERT_EQ(SaveWorkspaceHeader(), kHeaderOk);
  std::string whole;
  ASSERT_TRUE(ReadWholeFile(g_workspaceFilePath, &whole));
  Close();
  const std::string rows[] = {
      "",                                                         // a power cut before its data
      whole.substr(0, whole.size() / 2),                         // cut short
      std::string(ScrambledContainerSize(kWorkspaceHeaderSize), '\x5A'),  // the size, not a header
      std::string(5000, '\0'),                                   // longer than any header
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(SetWorkspacePath((dir_ + "/ws" + std::to_string(i) + ".tqs").c_str()), kHeaderOk);
    MakeStandardWorkspace();
    Close();
    ASSERT_TRUE(ReplaceFileContents(g_workspaceFilePath, rows[i].data(), rows[i].size()));

    ASSERT_EQ(Open(), kLoadDone);
    EXPECT_TRUE(HeaderFoundDamaged());
    EXPECT_STREQ(g_workspaceHeader.viewLockPassword, "");
    const std::string set = RepairSetFolder();
    const std::string name = "ws" + std::to_string(i) + ".tqs";
    EXPECT_EQ(Contents(set + name), rows[i]);  // the original, at the top of the set
    EXPECT_TRUE(NotesName(set, name));
    WorkspaceHeader stored;
    EXPECT_EQ(ReadScrambledFile(g_workspaceFilePath, &stored, sizeof stored), kScrambledFileOk);
    Close();

    ASSERT_EQ(Open(), kLoadDone);  // mended once
    EXPECT_FALSE(HeaderFoundDamaged());
    EXPECT_EQ(RepairSetFolder(), "");
    Close();
  }
}

// A header deleted from beside its workspace took the settings and the
// view-lock password with it, as an emptied one does: told and noted alike.
// A workspace opened for the first time has no header yet, and nothing to
// tell.
TEST_F(WorkspaceRepairTest, AHeaderLostBesideItsStoresIsToldButANewWorkspaceIsNot) {
  ASSERT_EQ(Open(), kLoadCreated);
  EXPECT_FALSE(HeaderFoundDamaged());
  EXPECT_EQ(UntoldRepairs(), 0);
  EXPECT_EQ(RepairSetFolder(), "");
  std::strcpy(g_workspaceHeader.viewLockPassword, "secret");
  ASSERT_EQ(SaveWorkspaceHeader(), kHeaderOk);
  FinishStoreWrites();
  Close();
  ASSERT_TRUE(RemoveFile(g_workspaceFilePath));

  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_TRUE(HeaderFoundDamaged());
  EXPECT_STREQ(g_workspaceHeader.viewLockPassword, "");
  EXPECT_EQ(UntoldRepairs(), kUntoldHeaderReset);
  const std::string set = RepairSetFolder();
  EXPECT_FALSE(PathExists(set + "ws.tqs"));  // nothing there to keep
  EXPECT_TRUE(NotesName(set, "ws.tqs"));
  WorkspaceHeader stored;
  EXPECT_EQ(ReadScrambledFile(g_workspaceFilePath, &stored, sizeof stored), kScrambledFileOk);
  UntoldRepairsTold();
  Close();

  ASSERT_EQ(Open(), kLoadDone);  // mended once
  EXPECT_FALSE(HeaderFoundDamaged());
  EXPECT_EQ(UntoldRepairs(), 0);
  EXPECT_EQ(RepairSetFolder(), "");
}

// The header is replaced at the very start of an open; an open that goes
// no further (killed, or refused by what it reads next) must not leave the
// next one silent: the mend waits on disk until the user has been told.
TEST_F(WorkspaceRepairTest, AHeaderMendIsToldAtTheNextOpenThatSucceeds) {
  MakeStandardWorkspace();
  const NodeRef c = AddCase(0, 0, "甲");
  const std::string body = CaseFile(c, 1);
  Close();
  ASSERT_TRUE(ReplaceFileContents(g_workspaceFilePath, "", 0));
  // Something in a body's place that the load will not touch: the open is refused.
  ASSERT_TRUE(RemoveFile(body));
  ASSERT_TRUE(MakeDirs(body));

  ASSERT_EQ(Open(), kLoadNoBodyFile);
  EXPECT_EQ(UntoldRepairs(), kUntoldHeaderReset);
  Close();
  ASSERT_TRUE(std::filesystem::remove(OsPath(body)));
  ASSERT_TRUE(ReplaceFileContents(body, std::string(kCaseBodySize, '\0').data(), kCaseBodySize));

  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_FALSE(HeaderFoundDamaged());  // this open found a whole header
  EXPECT_EQ(UntoldRepairs(), kUntoldHeaderReset);
  UntoldRepairsTold();
  Close();
  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(UntoldRepairs(), 0);
}

// A store file emptied or cut short (a power cut can leave a name whose
// data never reached the disk), or lost, is damage: the workspace opens,
// the original is kept and the mend noted, the user is to be told, and the
// next open finds nothing more to mend.
TEST_F(WorkspaceRepairTest, AnEmptyCutOrLostStoreFileIsMendedKeptAndTold) {
  enum Damage { kEmptied, kCut, kLost };
  struct Row {
    const char* what;
    std::function<std::string()> file;  // in the workspace just made
    std::function<void(const std::string& path, const std::string& held)> expect;  // after the open
    bool canBeLost = true;
  };
  // A cloud file made whole: as long as it should be, every point that lay
  // whole in what it held still there.
  const auto cloudMadeWhole = [](size_t size) {
    return [size](const std::string& path, const std::string& held) {
      const std::string now = Contents(path);
      ASSERT_EQ(now.size(), size);
      const size_t rest = held.size() % kPosCloudSize;
      const size_t kept = held.size() - rest + (rest >= 4 ? 4 + (rest - 4) / 12 * 12 : 0);
      EXPECT_EQ(now.substr(0, kept), held.substr(0, kept));
      for (size_t at = 0; at < size; at += kPosCloudSize) {
        PosCloud block;
        std::memcpy(&block, now.data() + at, sizeof block);
        EXPECT_EQ(block.count, kPosCloudPoints);
        EXPECT_EQ(block.points[0].x, 10.0f);
        EXPECT_NE(block.points[kPosCloudPoints - 1].z, 0.0f);  // not left at the origin
      }
    };
  };
  const Row rows[] = {
      {"case record", [] { return CaseFile(NodeRef{kNodeCase, 0, 0, 0}, 0); },
       [](const std::string&, const std::string&) {
         EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 1u);
         EXPECT_EQ(Title(0, 0, 0), "乙");
       }},
      {"case body", [] { return CaseFile(NodeRef{kNodeCase, 0, 0, 0}, 1); },
       [](const std::string& path, const std::string&) {
         EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 2u);
         EXPECT_EQ(Title(0, 0, 0), "甲");
         EXPECT_EQ(FileLength(path), static_cast<int64_t>(kCaseBodySize));
       }},
      {"board", [] { return BoardFile(1, 0); },
       [](const std::string&, const std::string&) { EXPECT_EQ(GetBoardRecord(1, 0), nullptr); }},
      {"first frame's only board", [] { return BoardFile(0, 0); },
       [](const std::string&, const std::string&) {
         ASSERT_NE(GetBoardRecord(0, 0), nullptr);
         EXPECT_EQ(BoardName(0, 0), "我的白板");
         EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 0u);
       },
       false},
      {"frame header", [] { return HeaderFile(2); },
       [](const std::string&, const std::string&) {
         EXPECT_EQ(g_frameTable[2].header.boardCount, 1u);
         EXPECT_EQ(BoardName(2, 0), "我的检查表");  // its own board back
         EXPECT_EQ(BoardName(1, 0), "我的任务");  // the other frames as they were
       }},
      {"root.frame", [] { return At("0\\frame\\root.frame"); },
       [](const std::string&, const std::string&) {
         // Every frame with its boards and cases, named anew (frames made in
         // one second come in any order).
         ASSERT_EQ(g_frameRoot.image.frameCount, 3u);
         std::set<std::string> frames, boards;
         for (int i = 0; i < 3; ++i) {
           frames.insert(FrameName(i));
           boards.insert(BoardName(i, 0));
         }
         EXPECT_EQ(frames, (std::set<std::string>{"框架1", "框架2", "框架3"}));
         EXPECT_EQ(boards, (std::set<std::string>{"我的白板", "我的任务", "我的检查表"}));
         int cases = 0;
         ForEachLoadedCase([&](const NodeRef&, CaseRecord*) { ++cases; });
         EXPECT_EQ(cases, 2);
         EXPECT_EQ(g_newWorkspace.load(), 0);
       }},
      {"root.problem", [] { return At("0\\problem\\root.problem"); },
       [](const std::string&, const std::string&) {
         ASSERT_EQ(g_problemTable.root.count, 2u);
         const std::set<std::string> names{g_problemTable.records[0]->name,
                                           g_problemTable.records[1]->name};
         EXPECT_EQ(names, (std::set<std::string>{"第一个问题", "第二个问题"}));
       }},
      {"root.sentry", [] { return At("0\\sentry\\root.sentry"); },
       [](const std::string&, const std::string&) { EXPECT_EQ(g_sentryTable.root.count, 1u); }},
      {"root.timeline", [] { return At("0\\timeline\\root.timeline"); },
       [](const std::string&, const std::string&) {
         for (int slot : {0, 1}) {
           const ObjectKey& key = GetCaseRecord(NodeRef{kNodeCase, 0, 0, slot})->ownKey;
           EXPECT_GE(FindTimelineEntry(&key), 0) << slot;
         }
       }},
      {"timeline month", [] {
         const ObjectKey& key = GetCaseRecord(NodeRef{kNodeCase, 0, 0, 0})->ownKey;
         return TimelineMonthPath(key.year, key.month);
       },
       [](const std::string&, const std::string&) {
         for (int slot : {0, 1}) {
           const ObjectKey& key = GetCaseRecord(NodeRef{kNodeCase, 0, 0, slot})->ownKey;
           EXPECT_GE(FindTimelineEntry(&key), 0) << slot;
         }
       }},
      {"problem", [] {
         std::string path;
         ProblemFilePath(g_problemTable.root.keys[1], &path);
         return path;
       },
       [](const std::string&, const std::string&) {
         ASSERT_EQ(g_problemTable.root.count, 1u);
         EXPECT_STREQ(g_problemTable.records[0]->name, "第一个问题");
       }},
      {"sentry", [] { return SentryFilePath(g_sentryTable.root.keys[0]); },
       [](const std::string&, const std::string&) { EXPECT_EQ(g_sentryTable.root.count, 0u); }},
      {"picture", [] { return PicturePath(""); },
       [](const std::string& path, const std::string& held) {
         if (held.empty()) {
           EXPECT_FALSE(PathExists(path));  // nothing of it to show
           return;
         }
         IMAGE shown;  // what it held, whole again
         ASSERT_EQ(ReadStoreImage(&shown, path), kImageOk);
         EXPECT_EQ(shown.width(), 64);
         EXPECT_FALSE(StorePictureIsCut(path));
       },
       false},
      {"picture's scaled copy", [] { return PicturePath("_preview.jpg"); },
       [](const std::string& path, const std::string&) {
         EXPECT_FALSE(PathExists(path));  // made again when shown
         EXPECT_FALSE(StorePictureIsCut(PicturePath("")));
       },
       false},
      {"case position cloud",
       [] { return CasePosCloudPath(GetCaseRecord(NodeRef{kNodeCase, 0, 0, 0})->ownKey); },
       cloudMadeWhole(kPosCloudSize), false},
      {"problem position cloud", [] { return ProblemPosCloudPath(GetProblemRecord(0)->ownKey); },
       cloudMadeWhole(kProblemCloudBlocks * kPosCloudSize), false},
  };
  int n = 0;
  for (const Row& row : rows) {
    for (const Damage damage : {kEmptied, kCut, kLost}) {
      if (damage == kLost && !row.canBeLost) continue;
      SCOPED_TRACE(std::string(row.what) +
                   (damage == kEmptied ? ", emptied" : damage == kCut ? ", cut short" : ", lost"));
      ASSERT_EQ(SetWorkspacePath((dir_ + "/cut" + std::to_string(n++) + ".tqs").c_str()), kHeaderOk);
      MakeStandardWorkspace();
      AddCase(0, 0, "甲");
      AddCase(0, 0, "乙");
      ASSERT_GE(CreateProblem("第二个问题"), 0);
      PosCloud cloud;
      LoadPosCloud(&cloud, NodeRef{kNodeCase, 0, 0, 0});
      LoadPosCloud(&cloud, NodeRef{kNodeProblem, 0, 0, 0});
      MakePicture();
      const std::string path = row.file();
      std::string whole;
      FinishStoreWrites();
      ASSERT_TRUE(ReadWholeFile(path, &whole)) << path;
      const std::string held = damage == kCut ? whole.substr(0, whole.size() / 2) : std::string();
      Close();
      DamageFile(path, damage == kLost, held);

      ASSERT_EQ(Open(), kLoadDone);
      row.expect(path, held);
      EXPECT_EQ(UntoldRepairs(), kUntoldFilesDamaged);
      const std::string set = RepairSetFolder();
      if (damage == kLost)
        EXPECT_FALSE(PathExists(KeptCopy(set, path)));
      else
        EXPECT_EQ(Contents(KeptCopy(set, path)), held);
      EXPECT_TRUE(NotesName(set, path));
      UntoldRepairsTold();
      Close();

      ASSERT_EQ(Open(), kLoadDone);  // mended once
      EXPECT_EQ(RepairSetFolder(), "");
      EXPECT_EQ(UntoldRepairs(), 0);
      Close();
    }
  }
}

// A frame header lost, emptied or cut short: the frame gets back every
// board whose file no other header lists, with its cases, and keeps the
// slots the cut file still holds whole (a deleted one stays deleted); a
// board whose slot the cut lost goes past the count the file still holds.
// The boards of the other frames, deleted ones included, stay theirs.
TEST_F(WorkspaceRepairTest, ADamagedFrameHeaderGetsBackItsOwnBoardsAndNoOther) {
  enum Damage { kEmptied, kCut, kLost };
  for (const Damage damage : {kEmptied, kCut, kLost}) {
    SCOPED_TRACE(damage == kEmptied ? "emptied" : damage == kCut ? "cut short" : "lost");
    MakeWorkspaceForRow();
    const int deletedHere = NewBoard(1, "乙");
    const int kept = NewBoard(1, "丙");
    AddCase(1, 0, "任务一");
    AddCase(1, kept, "丙一");
    AddCase(1, kept, "丙二");
    ASSERT_EQ(DeleteBoard(NodeRef{kNodeCase, 1, deletedHere, 0}), kBoardOk);
    const int other = NewBoard(2, "丁");
    AddCase(2, other, "丁一");
    ASSERT_EQ(DeleteBoard(NodeRef{kNodeCase, 2, NewBoard(2, "戊"), 0}), kBoardOk);
    ASSERT_EQ(DeleteBoard(NodeRef{kNodeCase, 0, NewBoard(0, "己"), 0}), kBoardOk);
    const std::string path = HeaderFile(1);
    FinishStoreWrites();
    // Cut inside the third slot: the count and the first two slots whole.
    const std::string held =
        damage == kCut ? Contents(path).substr(0, 4 + 2 * sizeof(ObjectKey) + 5) : std::string();
    Close();
    DamageFile(path, damage == kLost, held);

    ASSERT_EQ(Open(), kLoadDone);
    // Nothing on disk says a board was deleted but the header that listed
    // it: a whole slot that says so keeps it deleted, a lost one cannot.
    const std::multiset<std::string> back =
        damage == kCut ? std::multiset<std::string>{"我的任务", "丙"}
                       : std::multiset<std::string>{"我的任务", "乙", "丙"};
    EXPECT_EQ(LiveBoards(1), back);
    EXPECT_EQ(DeletedSlots(1), damage == kCut ? 2 : 0);
    if (damage == kCut) {  // the slots held whole stay in their places
      EXPECT_EQ(BoardName(1, 0), "我的任务");
      EXPECT_EQ(g_frameTable[1].header.boardKeys[deletedHere].kind, kKindDeletedBoard);
      EXPECT_EQ(g_frameTable[1].header.boardKeys[kept].kind, kKindDeletedBoard);
      EXPECT_EQ(BoardName(1, kept + 1), "丙");
    }
    EXPECT_EQ(CasesOn(1), (std::multiset<std::string>{"任务一", "丙一", "丙二"}));
    EXPECT_EQ(LiveBoards(2), (std::multiset<std::string>{"我的检查表", "丁"}));
    EXPECT_EQ(DeletedSlots(2), 1);
    EXPECT_EQ(CasesOn(2), std::multiset<std::string>{"丁一"});
    EXPECT_EQ(LiveBoards(0), std::multiset<std::string>{"我的白板"});
    EXPECT_EQ(DeletedSlots(0), 1);
    EXPECT_EQ(UntoldRepairs(), kUntoldFilesDamaged);
    const std::string set = RepairSetFolder();
    if (damage == kLost) {
      EXPECT_FALSE(PathExists(KeptCopy(set, path)));
    } else {
      EXPECT_EQ(Contents(KeptCopy(set, path)), held);
    }
    EXPECT_TRUE(NotesName(set, path));
    UntoldRepairsTold();
    Close();

    ASSERT_EQ(Open(), kLoadDone);  // mended once
    EXPECT_EQ(LiveBoards(1), back);
    EXPECT_EQ(RepairSetFolder(), "");
    EXPECT_EQ(UntoldRepairs(), 0);
    Close();
  }
}

// Two frame headers lost: nothing tells their boards apart, so the first
// frame takes what it may hold and the next the rest; the boards past both
// stay on disk, unlisted, and the notes count them.
TEST_F(WorkspaceRepairTest, BoardsPastWhatTheDamagedFramesHoldStayOnDiskAndAreNoted) {
  MakeStandardWorkspace();
  NewBoard(1, "乙");
  NewBoard(1, "丙");
  NewBoard(2, "丁");
  const std::string first = HeaderFile(1), second = HeaderFile(2);
  FinishStoreWrites();
  Close();
  ASSERT_TRUE(RemoveFile(first));
  ASSERT_TRUE(RemoveFile(second));
  struct Limit {
    int32_t held = g_maxBoardsPerFrame;
    ~Limit() { g_maxBoardsPerFrame = held; }
  } restore;
  g_maxBoardsPerFrame = 2;

  ASSERT_EQ(Open(), kLoadDone);
  std::multiset<std::string> taken = LiveBoards(1);
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(LiveBoards(2).size(), 2u);
  taken.merge(LiveBoards(2));
  const std::set<std::string> named(taken.begin(), taken.end());
  EXPECT_EQ(named.size(), 4u);  // no board in both
  const std::set<std::string> candidates{"我的任务", "乙", "丙", "我的检查表", "丁"};
  EXPECT_TRUE(std::includes(candidates.begin(), candidates.end(), named.begin(), named.end()));
  EXPECT_EQ(LiveBoards(0), std::multiset<std::string>{"我的白板"});
  std::string notes;
  ASSERT_TRUE(ReadWholeFile(RepairSetFolder() + "notes.txt", &notes));
  EXPECT_NE(notes.find("还有 1 个白板文件"), std::string::npos);
  EXPECT_EQ(BoardFilesOnDisk(), 6u);  // the first frame's own board besides the five
}

// A rebuilt frame header agrees with everything else the disk holds, for
// each damaged workspace of the table: every case shown has a live month
// entry; a board the disk says was deleted (its cases' entries all deleted,
// or its slot taken by a board made later) is shown nowhere; a board whose
// slot a link tells keeps it, and one whose slot nothing tells goes past
// every known slot; the boards a lost header and a lost "root.frame" left
// unlisted are gathered into a new frame; it is told, and the next open
// finds nothing more to mend.
TEST_F(WorkspaceRepairTest, ARebuiltFrameHeaderAgreesWithTheTimelineAndKeepsKnownSlots) {
  struct Damage {
    std::string path;
    bool cut;  // left with its count and first slot; lost otherwise
  };
  struct Row {
    const char* what;
    std::function<std::vector<Damage>()> make;  // in a standard workspace
    std::set<std::string> deleted;              // boards shown nowhere
    std::map<std::string, std::pair<int, int>> at;  // boards at a known frame and slot
    std::multiset<std::string> live;            // every board shown, in any frame
    std::multiset<std::string> cases;           // every case shown
    uint32_t frames = 3;
  };
  const auto board = [](int frame, const char* name, std::vector<const char*> titles) {
    const int b = NewBoard(frame, name);
    std::vector<NodeRef> made;
    for (const char* title : titles) made.push_back(AddCase(frame, b, title));
    return made;
  };
  // Deleted with its cases: each case's entry marked, then the board.
  const auto deleteWithCases = [](const std::vector<NodeRef>& cases) {
    for (const NodeRef& ref : cases) {
      const ObjectKey key = GetCaseRecord(ref)->ownKey;
      ASSERT_EQ(MarkTimelineKeyDeleted(&key), kTimelineOk);
    }
    ASSERT_EQ(DeleteBoard(NodeRef{kNodeCase, cases[0].frame, cases[0].board, 0}), kBoardOk);
  };
  const auto lost = [](int frame) { return Damage{HeaderFile(frame), false}; };
  const auto root = [] { return Damage{At("0\\frame\\root.frame"), false}; };
  const std::multiset<std::string> standard{"我的白板", "我的任务", "我的检查表"};
  const auto with = [&](std::multiset<std::string> more) {
    more.insert(standard.begin(), standard.end());
    return more;
  };

  const Row rows[] = {
      {"a board deleted with its cases in the lost frame, and one whose case's deletion its file "
       "missed",
       [&] {
         deleteWithCases(board(1, "乙", {"乙一", "乙二"}));
         const std::vector<NodeRef> mixed = board(1, "庚", {"庚一", "庚二"});
         const ObjectKey key = GetCaseRecord(mixed[0])->ownKey;
         EXPECT_EQ(MarkTimelineKeyDeleted(&key), kTimelineOk);
         return std::vector<Damage>{lost(1)};
       },
       {"乙"}, {}, with({"庚"}), {"庚二"}},
      {"a board deleted from another frame whose slot a new board took",
       [&] {
         const NodeRef a = AddCase(0, 0, "甲");
         const std::vector<NodeRef> d = board(2, "丁", {"丁一"});
         LinkAll({a, d[0]});
         EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, 2, d[0].board, 0}), kBoardOk);
         EXPECT_EQ(NewBoard(2, "戊"), d[0].board);
         return std::vector<Damage>{lost(1)};
       },
       {"丁"}, {{"戊", {2, 1}}}, with({"戊"}), {"甲"}},
      {"a board that took a deleted slot in the lost frame",
       [&] {
         const NodeRef a = AddCase(0, 0, "甲");
         const NodeRef t = AddCase(1, 0, "任务一");
         const int b = NewBoard(1, "乙");
         const std::vector<NodeRef> c = board(1, "丙", {"丙一"});
         EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, 1, b, 0}), kBoardOk);
         const std::vector<NodeRef> d = board(1, "丁", {"丁一"});
         EXPECT_EQ(d[0].board, b);
         LinkAll({a, t, c[0], d[0]});
         return std::vector<Damage>{lost(1)};
       },
       {}, {{"我的任务", {1, 0}}, {"丁", {1, 1}}, {"丙", {1, 2}}, {"乙", {1, 3}}},
       with({"乙", "丙", "丁"}), {"甲", "任务一", "丙一", "丁一"}},
      {"root.frame and a frame header lost",
       [&] {
         board(2, "丁", {"丁一", "丁二"});
         return std::vector<Damage>{lost(2), root()};
       },
       {}, {}, with({"丁"}), {"丁一", "丁二"}, 3},
      {"a cut header, a board deleted with its cases whose slot a linked board took, and a board "
       "nothing places",
       [&] {
         const NodeRef a = AddCase(0, 0, "甲");
         const std::vector<NodeRef> b = board(1, "乙", {"乙一"});
         const std::vector<NodeRef> c = board(1, "丙", {"丙一"});
         deleteWithCases(b);
         const std::vector<NodeRef> d = board(1, "丁", {"丁一"});
         EXPECT_EQ(d[0].board, b[0].board);
         LinkAll({a, d[0]});
         return std::vector<Damage>{{HeaderFile(1), true}};
       },
       {"乙"}, {{"我的任务", {1, 0}}, {"丁", {1, 1}}, {"丙", {1, 3}}}, with({"丙", "丁"}),
       {"甲", "丙一", "丁一"}},
      {"two headers lost, a board linked to the second",
       [&] {
         const NodeRef a = AddCase(0, 0, "甲");
         board(1, "乙", {});
         const std::vector<NodeRef> d = board(2, "丁", {"丁一"});
         LinkAll({a, d[0]});
         return std::vector<Damage>{lost(1), lost(2)};
       },
       {}, {{"丁", {2, 1}}}, with({"乙", "丁"}), {"甲", "丁一"}},
      {"nothing damaged, a case whose deletion its board's write missed",
       [&] {
         const std::vector<NodeRef> mixed = board(1, "庚", {"庚一", "庚二"});
         const ObjectKey key = GetCaseRecord(mixed[0])->ownKey;
         EXPECT_EQ(MarkTimelineKeyDeleted(&key), kTimelineOk);
         return std::vector<Damage>{};
       },
       {}, {{"庚", {1, 1}}}, with({"庚"}), {"庚二"}},
      {"root.frame and a frame header lost, a board deleted with its cases in another frame",
       [&] {
         board(1, "乙", {"乙一"});
         deleteWithCases(board(2, "丁", {"丁一"}));
         return std::vector<Damage>{lost(1), root()};
       },
       {"丁"}, {}, with({"乙"}), {"乙一"}, 3},
  };

  // Where each shown board is, by name.
  const auto shown = [] {
    std::multimap<std::string, std::pair<int, int>> boards;
    for (uint32_t i = 0; i < g_frameRoot.image.frameCount; ++i)
      for (uint32_t j = 0; j < g_frameTable[i].header.boardCount; ++j)
        if (GetBoardRecord(static_cast<int>(i), static_cast<int>(j)) &&
            g_frameTable[i].header.boardKeys[j].kind != kKindDeletedBoard)
          boards.emplace(BoardName(static_cast<int>(i), static_cast<int>(j)),
                         std::pair<int, int>(static_cast<int>(i), static_cast<int>(j)));
    return boards;
  };
  const auto expectAgreement = [&](const Row& row) {
    const auto boards = shown();
    std::multiset<std::string> live, cases;
    for (const auto& [name, where] : boards) live.insert(name);
    EXPECT_EQ(live, row.live);
    for (const std::string& name : row.deleted) EXPECT_EQ(boards.count(name), 0u) << name;
    for (const auto& [name, where] : row.at) {
      const auto found = boards.find(name);
      ASSERT_NE(found, boards.end()) << name;
      EXPECT_EQ(found->second, where) << name;
    }
    ForEachLoadedCase([&](const NodeRef& ref, const CaseRecord* r) {
      cases.insert(Title(ref.frame, ref.board, ref.slot));
      const int at = FindTimelineEntry(&r->ownKey);
      ASSERT_GE(at, 0) << Title(ref.frame, ref.board, ref.slot);
      EXPECT_EQ(GetTimelineMonth(r->ownKey.year, r->ownKey.month)->entries[at].kind & kKindDeletedFlag,
                0)
          << Title(ref.frame, ref.board, ref.slot);
    });
    EXPECT_EQ(cases, row.cases);
    EXPECT_EQ(g_frameRoot.image.frameCount, row.frames);
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeWorkspaceForRow();
    const std::vector<Damage> damage = row.make();
    FinishStoreWrites();
    std::vector<std::string> held;
    for (const Damage& d : damage)
      held.push_back(d.cut ? Contents(d.path).substr(0, 4 + sizeof(ObjectKey) + 5) : "");
    Close();
    for (size_t i = 0; i < damage.size(); ++i) DamageFile(damage[i].path, !damage[i].cut, held[i]);

    ASSERT_EQ(Open(), kLoadDone);
    expectAgreement(row);
    EXPECT_NE(RepairSetFolder(), "");
    // What no lost or cut file caused is put right without a word.
    EXPECT_EQ(UntoldRepairs(), damage.empty() ? 0 : kUntoldFilesDamaged);
    // Where the list was lost too, the lost header's boards are noted in a
    // new frame's header and in the list.
    const bool listLost = !damage.empty() && damage.back().path == root().path;
    for (const Damage& d : damage) {
      if (!listLost || d.path == root().path) {
        EXPECT_TRUE(NotesName(RepairSetFolder(), d.path)) << d.path;
      }
    }
    UntoldRepairsTold();
    Close();

    ASSERT_EQ(Open(), kLoadDone);  // mended once
    expectAgreement(row);
    EXPECT_EQ(RepairSetFolder(), "");
    EXPECT_EQ(UntoldRepairs(), 0);
    Close();
  }
}

// The boards a lost list and a lost header left unlisted fill new frames,
// what a frame may hold each, while the list has room; the rest stay on
// disk and the notes count them.
TEST_F(WorkspaceRepairTest, GatheredBoardsFillNewFramesWhileTheListHasRoom) {
  MakeStandardWorkspace();
  for (int i = 4; i <= 19; ++i) ASSERT_GE(AddFrame(("框" + std::to_string(i)).c_str()), 0);
  for (const char* name : {"丁", "戊", "己", "庚"}) NewBoard(2, name);
  const std::string header = HeaderFile(2);
  FinishStoreWrites();
  Close();
  ASSERT_TRUE(RemoveFile(header));
  ASSERT_TRUE(RemoveFile(At("0\\frame\\root.frame")));
  struct Limit {
    int32_t held = g_maxBoardsPerFrame;
    ~Limit() { g_maxBoardsPerFrame = held; }
  } restore;
  g_maxBoardsPerFrame = 2;

  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(g_frameRoot.image.frameCount, 20u);  // 18 rebuilt, 2 gathered
  EXPECT_EQ(FrameName(18), "框架19");
  EXPECT_EQ(FrameName(19), "框架20");
  // Boards made in one second come in any order.
  std::multiset<std::string> gathered = LiveBoards(18);
  EXPECT_EQ(gathered.size(), 2u);
  EXPECT_EQ(LiveBoards(19).size(), 2u);
  gathered.merge(LiveBoards(19));
  const std::set<std::string> named(gathered.begin(), gathered.end());
  EXPECT_EQ(named.size(), 4u);
  const std::set<std::string> lostFrames{"我的检查表", "丁", "戊", "己", "庚"};
  EXPECT_TRUE(std::includes(lostFrames.begin(), lostFrames.end(), named.begin(), named.end()));
  std::string notes;
  ASSERT_TRUE(ReadWholeFile(RepairSetFolder() + "notes.txt", &notes));
  EXPECT_NE(notes.find("还有 1 个白板文件"), std::string::npos);
  EXPECT_EQ(BoardFilesOnDisk(), 7u);  // the one left too
  EXPECT_EQ(UntoldRepairs(), kUntoldFilesDamaged);
}

// A root file is lost with nothing in its folder to list: the store is made
// as for a new workspace, and there is nothing to tell.
TEST_F(WorkspaceRepairTest, ALostRootWithNothingToListIsMadeAnew) {
  MakeStandardWorkspace();
  const std::string sentry = SentryFilePath(g_sentryTable.root.keys[0]);
  Close();
  ASSERT_TRUE(RemoveFile(At("0\\sentry\\root.sentry")));
  ASSERT_TRUE(RemoveFile(sentry));

  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(g_sentryTable.root.count, 1u);
  EXPECT_STREQ(g_sentryTable.records[0].name, "第一个岗哨");
  EXPECT_EQ(RepairSetFolder(), "");
  EXPECT_EQ(UntoldRepairs(), 0);
}

// Only an empty file, or a JPEG or PNG that does not end as one, is taken
// for a cut picture: a whole one, and what the store cannot judge, stay.
TEST_F(WorkspaceRepairTest, PicturesThatEndAsTheyShouldOrAreNoKnownFormatAreLeftAlone) {
  MakeStandardWorkspace();
  MakePicture();
  const std::vector<uint8_t> png = EncodeImage(IMAGE(4, 4), ImageFileFormat::kPng, 0);
  const std::string folder = PicturePath("").substr(0, PicturePath("").find_last_of('\\') + 1);
  ASSERT_TRUE(ReplaceFileContents(folder + "p.jpg", png.data(), png.size()));
  ASSERT_TRUE(ReplaceFileContents(folder + "g.jpg", "GIF89a", 6));  // cut, but not ours to judge
  FinishStoreWrites();
  Close();
  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(RepairSetFolder(), "");
  EXPECT_EQ(UntoldRepairs(), 0);
  for (const char* name : {"p.jpg", "g.jpg"}) EXPECT_TRUE(PathExists(folder + name)) << name;
  EXPECT_EQ(Contents(folder + "g.jpg"), "GIF89a");
}

// The one write a full disk fails, by the part of its path on the disk.
std::string g_failingWrite;
bool FailsTheChosenWrite(const std::string& osTarget) {
  return osTarget.find(g_failingWrite) != std::string::npos;
}

// A full disk fails one write of a save while the writes queued after it
// land: whatever it was, the next open leaves the lists consistent, and the
// one after finds nothing more to mend.
TEST_F(WorkspaceRepairTest, AFullDiskThatFailsOneWriteLeavesNoListWrongForGood) {
  struct Row {
    const char* what;
    int year;             // of the new case; 0: now
    const char* failing;  // the write that fails (part of its path)
  };
  const Row rows[] = {
      {"a month that lists cases", 0, ".timeline"},
      {"the month of a new year", 2041, "/2041/03.timeline"},
      {"the flag of a new year", 2042, "root.timeline"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeWorkspaceForRow();
    const NodeRef first = AddCase(0, 0, "甲");
    ObjectKey key{};
    MakeObjectKey(kKindCaseNote, &key);
    if (row.year != 0) key = KeyAt(kKindCaseNote, row.year, 3, 4, 5, 6, 7, 0);
    FinishStoreWrites();
    g_failingWrite = row.failing;
    SetStoreWriterFault(FailsTheChosenWrite);
    const RefResult<CaseResult> made =
        StoreNewCase("乙", &key, 1, 0, 0, std::make_unique<CaseBody>());
    ASSERT_EQ(made.status, kCaseOk);  // taken: the disk refuses it later
    FinishStoreWrites();
    SetStoreWriterFault(nullptr);
    const std::string month = TimelineMonthPath(key.year, key.month);
    Close();

    ASSERT_EQ(Open(), kLoadDone);
    ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 2u);
    for (const NodeRef& ref : {first, made.ref}) {
      const CaseRecord* record = GetCaseRecord(ref);
      const int at = FindTimelineEntry(&record->ownKey);
      ASSERT_GE(at, 0) << ref.slot;
      const TimelineBindings* bound = GetTimelineBindings(record->ownKey.year, record->ownKey.month);
      EXPECT_EQ(bound->count, GetTimelineMonth(record->ownKey.year, record->ownKey.month)->entryCount);
      EXPECT_EQ(bound->slots[static_cast<size_t>(at)].record, record);
    }
    EXPECT_FALSE(RepairSetFolder().empty());
    Close();

    ASSERT_EQ(Open(), kLoadDone);  // on the disk, not only in memory
    EXPECT_GE(FindTimelineEntry(&GetCaseRecord(made.ref)->ownKey), 0);
    EXPECT_EQ(RepairSetFolder(), "");
    Close();
  }
}

// A new case whose own files the full disk refused, while its board, its
// month and a problem element that names it were written: its board and the
// element let it go at the next open, and the other cases stay.
TEST_F(WorkspaceRepairTest, AnElementNamingACaseNoBoardListsLetsItGo) {
  MakeStandardWorkspace();
  const NodeRef kept = AddCase(0, 0, "甲");
  FinishStoreWrites();
  g_failingWrite = "/1/case/";
  SetStoreWriterFault(FailsTheChosenWrite);
  const NodeRef lost = AddCase(0, 0, "乙");
  FinishStoreWrites();
  SetStoreWriterFault(nullptr);

  ProblemElement& element = GetProblemRecord(0)->elements[3];
  for (const NodeRef& ref : {kept, lost}) {
    element.nodeKeys[element.nodeCount] = GetCaseRecord(ref)->ownKey;
    element.nodeRefs[element.nodeCount++] = ref;
  }
  // An older element key without a serial names its case by the time alone.
  element.nodeKeys[element.nodeCount] = GetCaseRecord(kept)->ownKey;
  element.nodeKeys[element.nodeCount].serial = 0;
  element.nodeRefs[element.nodeCount++] = kept;
  ASSERT_EQ(SaveProblemElement(0, 3), kProblemOk);
  std::string problemFile;
  ASSERT_TRUE(ProblemFilePath(GetProblemRecord(0)->ownKey, &problemFile));
  const std::string before = Contents(problemFile);
  const ObjectKey keptKey = GetCaseRecord(kept)->ownKey;
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 1u);
  const ProblemElement& now = GetProblemRecord(0)->elements[3];
  ASSERT_EQ(now.nodeCount, 2);
  EXPECT_TRUE(SameObjectKey(now.nodeKeys[0], keptKey));
  EXPECT_EQ(ObjectTimeKey(now.nodeKeys[1]), ObjectTimeKey(keptKey));
  EXPECT_EQ(now.nodeKeys[2].year, 0);  // the freed entry zeroed
  auto stored = std::make_unique<ProblemRecord>();
  ASSERT_TRUE(ReadRecordFile(problemFile, stored.get(), sizeof *stored));
  EXPECT_EQ(stored->elements[3].nodeCount, 2);
  const std::string set = RepairSetFolder();
  EXPECT_EQ(Contents(KeptCopy(set, problemFile)), before);
  EXPECT_TRUE(NotesName(set, problemFile));
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(RepairSetFolder(), "");
}

}  // namespace
