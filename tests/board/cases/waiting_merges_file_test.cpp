#include "board/cases/waiting_merges_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/cases/card_saves.h"
#include "board/cases/content_overflow.h"
#include "board/cases/content_versions.h"
#include "board/cases/held_changes.h"
#include "board/cases/held_changes_bytes.h"
#include "board/cases/left_versions.h"
#include "board/cases/made_here.h"
#include "board/cases/merge_in_flight.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/workspace_session.h"
#include "board/state/main_thread_tasks.h"
#include "board_fixture.h"
#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"

namespace {

std::vector<std::string>& Notices() {
  static std::vector<std::string> notices;
  return notices;
}

class WaitingMergesFileTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    RunMainThreadTasks();  // what an earlier test posted is not this one's to hear
    Notices().clear();
    g_boardHooks.showNotice = [](const char* text) { Notices().push_back(text); };
    MakeWorkspace();
    for (const char* title : {"甲", "乙"}) AddCase(title);
    FinishStoreWrites();
    Open();
  }
  void TearDown() override {
    ForgetLeftVersions();
    BoardTest::TearDown();
  }

  // The workspace at g_workspaceRoot opens as the program opens it, the
  // hook set as the start-up sets it; what this program held before is
  // let go of first, its queued writes landed.
  static void Open() {
    FinishStoreWrites();
    ForgetOpenWorkspace();
    g_workspaceLoadHooks.opened = RestoreWaitingMerges;
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
    ASSERT_EQ(LoadWorkspace(), kLoadDone);
    RunMainThreadTasks();
  }
  static NodeRef At(int slot) { return NodeRef{kNodeCase, 0, 0, slot}; }
  static ObjectKey KeyAt(int slot) { return Record(slot)->ownKey; }
  static LeftVersion Version(int slot, uint64_t stamp, std::string body, uint32_t from = 0x7F000002u) {
    LeftVersion v;
    v.ref = At(slot);
    v.key = KeyAt(slot);
    v.stamp = stamp;
    v.body = std::move(body);
    v.from = from;
    v.slots.push_back(KeptSlot{7, CaseContentSlot{kContentImage, "picture", "1/img/a.png"}});
    return v;
  }
  // Case 甲 waits for room, with two versions kept for it and the one
  // version of it noted here that they were made from.
  static constexpr const char* kNotedBody = "base text";
  static void OneCaseWaits() {
    ForgetContentVersions();
    NoteContentVersion(KeyAt(0), 900, 0, kNotedBody, true);
    ASSERT_TRUE(WaitForRoom(KeyAt(0), At(0), OverflowRefusal::kBoardFull, 1));
    KeepLeftVersion(Version(0, 1001, "他们的第一版"), 0);
    KeepLeftVersion(Version(0, 1002, "他们的第二版"), 0);
    ASSERT_EQ(LeftVersionCount(), 2u);
  }
  static std::string FileBytes() {
    std::string bytes;
    EXPECT_TRUE(ReadStoreFile(WaitingMergesPath(), &bytes, kMostWaitingMergesBytes * 2));
    return bytes;
  }
  static void WriteRaw(const std::string& bytes) {
    ASSERT_TRUE(CreateFileWith(WaitingMergesPath(), bytes.data(), bytes.size(), false) == CreateResult::kCreated);
  }
  static size_t CasesWaiting() { return CopyCasesWaitingForRoom().size(); }
};

// What waits, closed with the program and opened again: the case waits,
// its versions and their content slots are kept, and the card held for it
// with the changes a peer made to that card meanwhile, in their order;
// nothing else. The open tells what waits. Once nothing waits the file
// goes.
TEST_F(WaitingMergesFileTest, WhatWaitsIsThereAgainAfterARestartAndNothingOnceNoneWaits) {
  OneCaseWaits();
  KeepLeftVersion(Version(1, 2001, "还在的协作者的版本"), 0);  // its copy is still here
  ObjectKey card = KeyAt(0);
  card.serial = 4321;
  HoldContinuation(KeyAt(0), At(0), card, 1, std::vector<char>(kChangeCaseDataSize, 'x'));
  ChangeEvent renamed{}, moved{};
  renamed.code = RENAME_CASE;
  renamed.key = card;
  std::strcpy(renamed.name, "改过的续");
  moved.code = MOVE_CASE;
  moved.x = 17;
  moved.move[20] = 9;
  KeepHeldCardChange(renamed);
  KeepHeldCardChange(moved);
  CloseWaitingMerges();
  EXPECT_EQ(LeftVersionCount(), 0u);
  EXPECT_EQ(CasesWaiting(), 0u);
  EXPECT_EQ(HeldCardChangeCount(), 0u);
  ForgetContentVersions();  // the program ends
  Open();
  const NotedCaseVersions noted = CopyNotedVersionsOf(KeyAt(0));
  ASSERT_EQ(noted.versions.size(), 1u);
  EXPECT_EQ(noted.versions[0].stamp, 900u);
  EXPECT_EQ(noted.versions[0].body, kNotedBody);
  EXPECT_TRUE(noted.versions[0].had);
  ASSERT_EQ(CasesWaiting(), 1u);
  EXPECT_TRUE(WaitsForRoomToMerge(KeyAt(0)));
  const std::vector<LeftVersion> kept = CopyLeftVersionsOf(KeyAt(0));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].body, "他们的第一版");
  EXPECT_EQ(kept[1].body, "他们的第二版");
  EXPECT_EQ(kept[1].from, 0x7F000002u);
  ASSERT_EQ(kept[1].slots.size(), 1u);
  EXPECT_STREQ(kept[1].slots[0].slot.target, "1/img/a.png");
  EXPECT_TRUE(CopyLeftVersionsOf(KeyAt(1)).empty());
  const std::vector<HeldChange> held = CopyHeldCardChanges();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(std::memcmp(&held[0].event, &renamed, sizeof renamed), 0);
  EXPECT_EQ(std::memcmp(&held[1].event, &moved, sizeof moved), 0);
  ASSERT_EQ(Notices().size(), 1u) << ::testing::PrintToString(Notices());
  for (const char* told : {"有 1 张卡片在等待", "「甲」", "新建的 1 张卡片尚未放入", "2 项修改"})
    EXPECT_NE(Notices()[0].find(told), std::string::npos) << told << " in " << Notices()[0];

  ForgetLeftVersions();  // the wait ends
  ForgetHeldCardChanges();
  PutCasesWaitingForRoom(nullptr);
  SaveWaitingMerges();
  FinishStoreWrites();
  EXPECT_FALSE(StoreFileExists(WaitingMergesPath()));
}

// The workspace closes and its session ends with it: what waits is in the
// file, and no table of the workspace is left for one opened next in this
// program, neither what waits nor the versions noted, the cases kept
// unsaved or the elements made here. The next open holds what the file
// kept, and only that.
TEST_F(WaitingMergesFileTest, AClosedWorkspaceLeavesNoTableOfItsSessionBehind) {
  OneCaseWaits();
  ObjectKey card = KeyAt(0);
  card.serial = 4321;
  HoldContinuation(KeyAt(0), At(0), card, 1, std::vector<char>(kChangeCaseDataSize, 'x'));
  ChangeEvent renamed{};
  renamed.code = RENAME_CASE;
  renamed.key = card;
  KeepHeldCardChange(renamed);
  NoteContentVersion(KeyAt(1), 700, 0, "乙的文字", true);
  NoteMadeHere(0x5151);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    KeepUnsavedCaseWithLockHeld(At(1), true);
  }
  ASSERT_EQ(KeptCaseCount(), 1);

  CloseWaitingMerges();
  EXPECT_EQ(CasesWaiting(), 0u);
  EXPECT_EQ(LeftVersionCount(), 0u);
  EXPECT_EQ(HeldCardChangeCount(), 0u);
  EXPECT_TRUE(CopyNotedVersionsOf(KeyAt(0)).versions.empty());
  EXPECT_TRUE(CopyNotedVersionsOf(KeyAt(1)).versions.empty());
  EXPECT_EQ(KeptCaseCount(), 0);
  EXPECT_FALSE(MadeHere(0x5151));

  Open();
  EXPECT_EQ(CasesWaiting(), 1u);
  EXPECT_EQ(LeftVersionCount(), 2u);
  EXPECT_EQ(HeldCardChangeCount(), 1u);
  EXPECT_EQ(CopyNotedVersionsOf(KeyAt(0)).versions.size(), 1u);
  EXPECT_TRUE(CopyNotedVersionsOf(KeyAt(1)).versions.empty());
}

// The program ends while the versions of a case that found room merge:
// those not landed wait again, in the file.
TEST_F(WaitingMergesFileTest, AMergeNotLandedWhenTheProgramEndsWaitsAgain) {
  OneCaseWaits();
  HoldMerges(true);
  MergeVersionsKeptFor(KeyAt(0), At(0), nullptr);
  EXPECT_TRUE(LeftMergesUnderWay());
  EXPECT_EQ(LeftVersionCount(), 0u);
  CloseWaitingMerges();
  EXPECT_FALSE(LeftMergesUnderWay());
  HoldMerges(false);
  FinishMerges();
  RunMainThreadTasks();
  ForgetContentVersions();
  Open();
  EXPECT_EQ(LeftVersionCount(), 2u);
  EXPECT_TRUE(WaitsForRoomToMerge(KeyAt(0)));
}

// A workspace opened after another in the same program sees nothing the
// first kept, and writes nothing of it.
TEST_F(WaitingMergesFileTest, ASecondWorkspaceOpenedInTheSameProgramSeesNothingOfTheFirsts) {
  OneCaseWaits();
  SaveWaitingMerges();
  const std::string first = g_workspaceRoot;
  g_workspaceRoot = first.substr(0, first.size() - 1) + "2\\";
  ASSERT_TRUE(MakeDirs(g_workspaceRoot));
  ForgetOpenWorkspace();
  MakeWorkspace();
  AddCase("丙");
  Open();
  EXPECT_EQ(LeftVersionCount(), 0u);
  EXPECT_EQ(CasesWaiting(), 0u);
  SaveWaitingMerges();
  FinishStoreWrites();
  EXPECT_FALSE(StoreFileExists(WaitingMergesPath()));
  g_workspaceRoot = first;
  Open();
  EXPECT_EQ(LeftVersionCount(), 2u);
}

// A write the disk refuses: the memory still holds what waits, and the next
// pass writes it again though nothing changed.
TEST_F(WaitingMergesFileTest, AWriteTheDiskRefusedIsMadeAgainByTheNextSave) {
  OneCaseWaits();
  SetStoreWriterFault([](const std::string& target) { return target.find("merges.wait") != std::string::npos; });
  SaveWaitingMerges();
  FinishStoreWrites();
  SetStoreWriterFault(nullptr);
  EXPECT_FALSE(PathExists(WaitingMergesPath()));
  EXPECT_EQ(LeftVersionCount(), 2u);
  SaveWaitingMerges();
  FinishStoreWrites();
  ForgetLeftVersions();
  Open();
  EXPECT_EQ(LeftVersionCount(), 2u);
  EXPECT_EQ(CasesWaiting(), 1u);
}

// A file that is not as written is never trusted: it goes into the repair
// set whole, the user is told, the open goes on with nothing waiting, and
// the next pass writes nothing (nothing waits). One too large to keep a
// copy of stays where it is, and is not written over.
TEST_F(WaitingMergesFileTest, ADamagedOrForeignFileIsSetAsideAndToldAndTheOpenGoesOn) {
  OneCaseWaits();
  SaveWaitingMerges();
  FinishStoreWrites();
  const std::string good = FileBytes();
  constexpr size_t kCaseAt = sizeof(WaitingMergesHeader);
  constexpr size_t kNotedAt = kCaseAt + sizeof(WaitingMergesCase);
  const size_t kVersionAt = kNotedAt + sizeof(WaitingMergesNoted) + std::strlen(kNotedBody);
  auto set = [](std::string bytes, size_t at, const auto& value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
  };
  // Bytes put in at `at`: a count past its cap comes with as many records
  // as it counts, so only the cap refuses them.
  auto grow = [](std::string bytes, size_t at, const std::string& more) { return bytes.insert(at, more); };
  auto repeat = [](const auto& record, size_t n, std::string tail = {}) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += std::string(reinterpret_cast<const char*>(&record), sizeof record) + tail;
    return out;
  };
  const size_t firstBody = std::strlen("他们的第一版");
  const size_t firstSlotAt = kVersionAt + sizeof(WaitingMergesVersion) + firstBody;
  const size_t kHeldAt = good.size() - sizeof(HeldChangesSection);  // none held
  struct Row {
    const char* what;
    std::string bytes;
  };
  const std::vector<Row> rows = {
      {"another program's file", set(good, 0, uint32_t{0x46445025})},
      {"a later version", set(good, 4, uint16_t{kWaitingMergesVersion + 1})},
      {"cut short", good.substr(0, good.size() - 1)},
      {"a byte after the end", good + '\0'},
      {"only a header", good.substr(0, kCaseAt)},
      {"more cases than the file holds", set(good, 8, uint32_t{1000})},
      {"more versions than the file holds", set(good, kCaseAt + offsetof(WaitingMergesCase, versions), uint32_t{3})},
      {"noted versions past a case's",
       grow(set(good, kCaseAt + offsetof(WaitingMergesCase, noted), uint32_t{kContentVersionsPerCase + 1}), kVersionAt,
            repeat(WaitingMergesNoted{}, kContentVersionsPerCase))},
      {"ancestors past those kept",
       grow(set(good, kNotedAt + offsetof(WaitingMergesNoted, ancestors), uint32_t{kContentAncestorsKept + 1}),
            kVersionAt, repeat(uint64_t{1}, kContentAncestorsKept + 1))},
      {"a noted body past a card's",
       grow(set(good, kNotedAt + offsetof(WaitingMergesNoted, bodyBytes), kCaseBodySize), kVersionAt,
            std::string(kCaseBodySize - std::strlen(kNotedBody), 'x'))},
      {"held cards past those a merge makes",
       grow(set(good, kCaseAt + offsetof(WaitingMergesCase, heldCards), uint8_t{kMostFurtherCards + 1}), kNotedAt,
            repeat(WaitingMergesCard{{}, 1, kChangeCaseDataSize}, kMostFurtherCards + 1,
                   std::string(kChangeCaseDataSize, 'x')))},
      {"a reason not known", set(good, kCaseAt + offsetof(WaitingMergesCase, why), uint8_t{9})},
      {"a body past a card's",
       grow(set(good, kVersionAt + offsetof(WaitingMergesVersion, bodyBytes), kCaseBodySize), firstSlotAt,
            std::string(kCaseBodySize - firstBody, 'x'))},
      {"slots past a card's",
       grow(set(good, kVersionAt + offsetof(WaitingMergesVersion, slots), uint32_t{kContentSlots + 1}), firstSlotAt,
            repeat(WaitingMergesSlot{}, kContentSlots))},
      {"an ancestry past its cap",
       set(good, kVersionAt + offsetof(WaitingMergesVersion, ancestryCount), uint32_t{kContentAncestry + 1})},
      {"a version of another case", set(good, kVersionAt + offsetof(WaitingMergesVersion, key) + 4, uint16_t{0xFFFF})},
      {"held changes of another program", set(good, kHeldAt, uint32_t{0x46445025})},
      {"more held changes than the file holds", set(good, kHeldAt + offsetof(HeldChangesSection, count), uint32_t{1})},
      {"no held changes' section", good.substr(0, kHeldAt)},
      {"past the file's size", std::string()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FinishStoreWrites();
    if (row.bytes.empty()) {
      WriteRaw(good);
      std::filesystem::resize_file(OsPath(WaitingMergesPath()), kMostWaitingMergesBytes + 1);
    } else {
      WriteRaw(row.bytes);
    }
    const int64_t length = FileLength(WaitingMergesPath());
    ForgetLeftVersions();
    Notices().clear();
    BeginRepairSet();
    Open();
    EXPECT_EQ(LeftVersionCount(), 0u);
    EXPECT_EQ(CasesWaiting(), 0u);
    FinishStoreWrites();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find("repair"), std::string::npos);
    if (row.bytes.empty()) {
      // Too large for the set to keep a copy: it stays where it is, and
      // nothing is written over it while this open lasts.
      EXPECT_EQ(FileLength(WaitingMergesPath()), length);
      OneCaseWaits();
      SaveWaitingMerges();
      FinishStoreWrites();
      EXPECT_EQ(FileLength(WaitingMergesPath()), length);
      std::filesystem::remove(OsPath(WaitingMergesPath()));
      continue;
    }
    EXPECT_FALSE(PathExists(WaitingMergesPath()));
    ASSERT_NE(RepairSetFolder(), "");
    EXPECT_EQ(FileLength(RepairSetFolder() + std::string(kWaitingMergesFile)), length);
    SaveWaitingMerges();
    FinishStoreWrites();
    EXPECT_FALSE(PathExists(WaitingMergesPath()));
  }
  // The good file, for the rows' sake, is read; so are those of the
  // versions before: the second, with no held changes' section, and the
  // first, whose versions carry no landing either.
  const std::string second = set(good.substr(0, kHeldAt), 4, uint16_t{2});
  std::string first = set(second, 4, uint16_t{1});
  first.erase(first.size() - sizeof(uint64_t));
  first.erase(firstSlotAt + sizeof(WaitingMergesSlot), sizeof(uint64_t));
  for (const std::string& bytes : {good, second, first}) {
    FinishStoreWrites();
    std::filesystem::remove(OsPath(WaitingMergesPath()));
    WriteRaw(bytes);
    Notices().clear();
    Open();
    EXPECT_EQ(LeftVersionCount(), 2u);
    ASSERT_EQ(Notices().size(), 1u);  // what waits, nothing set aside
    EXPECT_EQ(Notices()[0].find("repair"), std::string::npos);
  }
}

// Past the file's cap the cases that do not fit are left out whole: they
// wait while the program runs, the user is told once, and the next open
// finds those that fit.
TEST_F(WaitingMergesFileTest, PastTheFilesCapTheCasesThatDoNotFitWaitOnlyWhileTheProgramRuns) {
  constexpr size_t kPerCase = sizeof(WaitingMergesCase) + kMostFurtherCards * (sizeof(WaitingMergesCard) + kChangeCaseDataSize);
  constexpr size_t kFit = (kMostWaitingMergesBytes - sizeof(WaitingMergesHeader)) / kPerCase;
  const std::vector<char> data(kChangeCaseDataSize, 'x');
  for (size_t i = 0; i < kFit + 2; ++i) {
    ObjectKey key = KeyAt(0);
    key.serial = static_cast<uint16_t>(i + 1);
    for (size_t card = 1; card <= kMostFurtherCards; ++card) {
      ObjectKey held = key;
      held.serial = static_cast<uint16_t>(1000 + i * 8 + card);
      HoldContinuation(key, At(0), held, card, data);
    }
  }
  SaveWaitingMerges();
  SaveWaitingMerges();
  FinishStoreWrites();
  RunMainThreadTasks();
  EXPECT_EQ(CasesWaiting(), kFit + 2);
  EXPECT_LE(FileLength(WaitingMergesPath()), static_cast<int64_t>(kMostWaitingMergesBytes));
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_NE(Notices()[0].find("程序关闭后不再并入"), std::string::npos);
  Open();
  EXPECT_EQ(CasesWaiting(), kFit);
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_NE(Notices()[1].find(FormatText("有 %zu 张卡片在等待", kFit)), std::string::npos);
}

// A waiting case's landing builds no file on its thread (the frame's): it
// queues the file, which the writer builds when its turn comes, before the
// merged content's save and marking the version landed.
namespace landing {
// The writes the writer made, in its order (written on its thread, read
// once it has taken them all).
std::vector<std::string> g_made;
bool Note(const std::string& target) {
  g_made.push_back(target);
  return false;
}
}  // namespace landing

TEST_F(WaitingMergesFileTest, ALandingQueuesTheFileWhichTheWriterBuildsBeforeTheContentsSave) {
  const std::string ours = "共同的开头\n";
  const std::string theirs = ours + "他们的一行\n";
  {
    CriticalSectionGuard lock(g_caseStoreLock);
    CaseBody* b = GetCaseBody(At(0));
    std::memset(b->text, 0, sizeof b->text);
    std::memcpy(b->text, ours.data(), ours.size());
    ASSERT_EQ(SaveChangedContentWithLockHeld(At(0)), kCaseOk);
  }
  ForgetContentVersions();
  const uint64_t here = Record(0)->contentStamp;
  NoteContentVersion(KeyAt(0), here, 0, ours, true);
  LeftVersion version = Version(0, here + 1000, theirs);
  version.ancestry.count = 1;
  version.ancestry.stamps[0] = here;
  ASSERT_TRUE(WaitForRoom(KeyAt(0), At(0), OverflowRefusal::kBoardFull, 1));
  KeepLeftVersion(version, here);
  SaveWaitingMerges();
  FinishStoreWrites();
  MergeAgainWhereRoomIsMade();
  RunMainThreadTasks();
  LeftMergesUnderWay();
  FinishMerges();

  landing::g_made.clear();
  SetStoreWriterFault(landing::Note);
  HoldStoreWriter(true);
  const uint64_t built = WaitingMergesFilesBuilt();
  RunMainThreadTasks();  // the frame that lands it
  EXPECT_FALSE(LeftMergesUnderWay());
  EXPECT_EQ(std::string(CaseBodyText(*GetCaseBody(At(0)))), theirs);
  EXPECT_EQ(WaitingMergesFilesBuilt(), built);
  HoldStoreWriter(false);
  FinishStoreWrites();
  SetStoreWriterFault(nullptr);
  EXPECT_EQ(WaitingMergesFilesBuilt(), built + 1);
  ASSERT_GE(landing::g_made.size(), 2u);
  EXPECT_NE(landing::g_made.front().find(kWaitingMergesFile), std::string::npos);
  EXPECT_EQ(std::count_if(landing::g_made.begin(), landing::g_made.end(),
                          [](const std::string& t) { return t.find(kWaitingMergesFile) != std::string::npos; }),
            1);
  // The file marks it landed on the content before that save: the last
  // word of its cases, before the section of changes held (none here).
  const std::string bytes = FileBytes();
  uint64_t landedOn = 0;
  const size_t markEnd = bytes.size() - sizeof(HeldChangesSection);
  ASSERT_GE(markEnd, sizeof landedOn);
  std::memcpy(&landedOn, bytes.data() + markEnd - sizeof landedOn, sizeof landedOn);
  EXPECT_GE(landedOn, here);
  EXPECT_LT(landedOn, Record(0)->contentStamp);
}

// Where the program is ended while a waiting case's version merges, as the
// writer left the disk: the version once in the card after the next open
// and the room it finds, neither lost nor twice.
namespace ended {
enum class At {
  kMerging,      // taken out to merge, not landed; a pass wrote the file
  kSaveDropped,  // landed; its save lost, and what would follow it
  kSaveKept,     // landed on a case kept to be saved by the next pass; a pass wrote the file
  kSaved,        // landed and saved, a line moved and saved; no file since
  kSaveRefused,  // landed; the disk refused its save, and passes wrote the file before and after hearing it
};
// The case's writes fail while set, as a full disk fails them.
std::atomic<bool> g_failCase{false};
bool Fault(const std::string& target) {
  return g_failCase.load() && target.find(kWaitingMergesFile) == std::string::npos;
}
}  // namespace ended

TEST_F(WaitingMergesFileTest, AProgramEndedAtAnyPointOfAWaitingMergeHoldsItsTextOnceAfterTheNextOpen) {
  static constexpr const char* kOurs = "共同的开头\n";
  static constexpr const char* kTheirs = "共同的开头\n他们的一行\n";
  auto body = [] { return std::string(CaseBodyText(*GetCaseBody(At(0)))); };
  auto write = [](const std::string& text) {
    CriticalSectionGuard lock(g_caseStoreLock);
    CaseBody* b = GetCaseBody(At(0));
    std::memset(b->text, 0, sizeof b->text);
    std::memcpy(b->text, text.data(), text.size());
    ASSERT_EQ(SaveChangedContentWithLockHeld(At(0)), kCaseOk);
  };
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  // An autosave pass finds room; the merge lands a frame or more later.
  auto room = [] {
    MergeAgainWhereRoomIsMade();
    RunMainThreadTasks();
    LeftMergesUnderWay();
  };
  for (ended::At at : {ended::At::kMerging, ended::At::kSaveDropped, ended::At::kSaveKept, ended::At::kSaved,
                       ended::At::kSaveRefused}) {
    SCOPED_TRACE(static_cast<int>(at));
    ForgetContentVersions();
    write(kOurs);
    const uint64_t ours = Record(0)->contentStamp;
    // The other copy's version of it, which this board had no room to take.
    LeftVersion theirs = Version(0, ours + 1000, kTheirs);
    theirs.ancestry.count = 1;
    theirs.ancestry.stamps[0] = ours;
    ASSERT_TRUE(WaitForRoom(KeyAt(0), At(0), OverflowRefusal::kBoardFull, 1));
    KeepLeftVersion(theirs, ours);
    SaveWaitingMerges();
    FinishStoreWrites();
    ended::g_failCase = at == ended::At::kSaveDropped || at == ended::At::kSaveRefused;
    SetStoreWriterFault(ended::Fault);
    if (at == ended::At::kSaveKept) {
      // Its card was let go of with a change unsaved.
      CriticalSectionGuard lock(g_caseStoreLock);
      KeepUnsavedCaseWithLockHeld(At(0), true);
    }
    HoldMerges(at == ended::At::kMerging);
    room();
    if (at != ended::At::kMerging) {
      FinishLeftMerges();
      ASSERT_EQ(body(), kTheirs);
    }
    if (at == ended::At::kMerging || at == ended::At::kSaveKept) SaveWaitingMerges();
    if (at == ended::At::kSaveRefused) {
      FinishStoreWrites();
      SaveWaitingMerges();  // the refusal not yet heard
      SettleCardSaveOutcomes();
      SaveWaitingMerges();
    }
    // Typed here since and saved by the next pass, which ends before it
    // writes the file.
    if (at == ended::At::kSaved) write("他们的一行\n共同的开头\n");
    // The end: what the writer holds is taken as the faults say, and all
    // in memory is gone.
    FinishStoreWrites();
    SetStoreWriterFault(nullptr);
    ended::g_failCase = false;
    SettleCardSaveOutcomes();
    ResetWorkspaceSession();
    HoldMerges(false);
    FinishMerges();
    ForgetWaitingMergesFile();
    Open();
    room();
    FinishLeftMerges();
    SettleCardSaves();  // the next pass hears the merged content saved
    SaveWaitingMerges();
    FinishStoreWrites();
    EXPECT_EQ(count(body(), "他们的一行"), 1u) << body();
    EXPECT_EQ(count(body(), "共同的开头"), 1u) << body();
    EXPECT_EQ(LeftVersionCount(), 0u);
    EXPECT_EQ(CasesWaiting(), 0u);
    EXPECT_FALSE(StoreFileExists(WaitingMergesPath()));
  }
}

}  // namespace
