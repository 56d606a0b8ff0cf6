// Every writer of a workspace file replaces the file whole rather than
// writing into it, so that a process killed half-way leaves the old file or
// the new one; a write that fails leaves the file as it was.
#include "storage/store_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/unique_fd.h"
#include "storage/folder_sync.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "workspace_fixture.h"

namespace {

class StoreFileTest : public WorkspaceLoadTest {
 protected:
  static std::string MonthFile(const ObjectKey& key) {
    return FormatText("%s0\\timeline\\%04u\\%02u.timeline", g_workspaceRoot.c_str(), key.year,
                      key.month);
  }
  static std::string ProblemFile(int index) {
    std::string path;
    ProblemFilePath(g_problemTable.root.keys[index], &path);
    return path;
  }
  // Names under the workspace that a writer left behind.
  int Temporaries() const {
    int n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
      n += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return n;
  }
};

TEST_F(StoreFileTest, EveryWriterReplacesItsFileAndNeverWritesIntoIt) {
  MakeStandardWorkspace();
  const NodeRef c = AddCase(0, 0, "甲");
  const ObjectKey key = GetCaseRecord(c)->ownKey;
  struct Writer {
    const char* what;
    std::function<std::string()> file;
    std::function<void()> write;
  };
  const Writer writers[] = {
      {"case record", [&] { return CaseFile(c, 0); }, [&] { EXPECT_EQ(SaveCaseRecord(0, c), kCaseOk); }},
      {"case body", [&] { return CaseFile(c, 1); }, [&] { EXPECT_EQ(SaveCaseRecord(2, c), kCaseOk); }},
      {"automatic status", [&] { return CaseFile(c, 0); },
       [&] {
         CaseRecord* r = GetCaseRecord(c);
         r->autoStatusTarget = STATUS_WARNING;
         r->autoStatusDate = 20240101;
         EXPECT_EQ(ApplyAutoStatusOn(r, 20240102), kCaseOk);
       }},
      {"a field changed", [&] { return CaseFile(c, 0); },
       [&] { EXPECT_TRUE(UpdateFileAt(CaseFile(c, 0), 5, "\x02", 1)); }},
      {"board", [&] { return BoardFile(0, 0); },
       [&] { EXPECT_EQ(SaveBoardRecord(NodeRef{kNodeCase, 0, 0, 0}), kBoardOk); }},
      {"board taking a new case", [&] { return BoardFile(0, 0); }, [&] { AddCase(0, 0, "乙"); }},
      {"timeline month", [&] { return MonthFile(key); },
       [&] {
         ObjectKey next = key;
         next.serial = static_cast<uint16_t>(next.serial + 1);
         EXPECT_EQ(AddTimelineKeyKeepSerial(&next), kTimelineOk);
       }},
      {"timeline entry deleted", [&] { return MonthFile(key); },
       [&] { EXPECT_EQ(MarkTimelineKeyDeleted(&key), kTimelineOk); }},
      {"timeline year", [&] { return At("0\\timeline\\root.timeline"); },
       [&] {
         ObjectKey later = KeyAt(kKindCaseNote, 2040, 1, 2, 3, 4, 5, 6);
         EXPECT_EQ(AddTimelineKeyKeepSerial(&later), kTimelineOk);
       }},
      {"frame header", [&] { return HeaderFile(0); },
       [&] {
         ObjectKey board{};
         MakeObjectKey(kKindBoard, &board);
         EXPECT_EQ(CreateBoard("新板", &board, -1, 0).status, kBoardOk);
       }},
      {"board deleted", [&] { return HeaderFile(1); },
       [&] { EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, 1, 0, 0}), kBoardOk); }},
      {"frame list", [&] { return At("0\\frame\\root.frame"); }, [&] { EXPECT_EQ(AddFrame("新框"), 3); }},
      {"problem", [&] { return ProblemFile(0); }, [&] { EXPECT_EQ(SaveProblemElement(0, 1), kProblemOk); }},
      {"problem list", [&] { return At("0\\problem\\root.problem"); },
       [&] { EXPECT_EQ(CreateProblem("新问题"), 1); }},
      {"sentry", [&] { return SentryFilePath(g_sentryTable.root.keys[0]); },
       [&] { EXPECT_EQ(SaveSentry(0), kSentryOk); }},
      {"sentry list", [&] { return At("0\\sentry\\root.sentry"); },
       [&] {
         ObjectKey stamp{};
         MakeObjectKey(kKindNone, &stamp);
         EXPECT_EQ(CreateSentry("新岗哨", stamp), 1);
       }},
  };
  // Each write is made durable as data, name, folder, in that order: a
  // name on the disk ahead of its data is an empty file after a power cut.
  // Heard on this thread and on the folder-sync thread.
  static std::mutex stepsLock;
  static std::vector<std::pair<StoreSyncStep, std::string>> steps;
  g_storeSyncProbe = [](StoreSyncStep step, std::string_view p) {
    std::lock_guard guard(stepsLock);
    steps.emplace_back(step, p);
  };
  for (const Writer& w : writers) {
    const std::string path = w.file();
    const std::string before = Contents(path);
    UniqueFd old(OpenFd(path, O_RDONLY));
    ASSERT_TRUE(old.valid()) << w.what;
    {
      std::lock_guard guard(stepsLock);
      steps.clear();
    }
    w.write();
    FinishStoreWrites();
    std::lock_guard guard(stepsLock);
    bool wroteIt = false;
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].first != kStoreNamed) continue;
      const std::string& target = steps[i].second;
      wroteIt = wroteIt || target == OsPath(path);
      // The step before, on the saving thread (the folder-sync thread's
      // steps fall anywhere in between).
      size_t j = i;
      while (j > 0 && steps[j - 1].first == kStoreFolderSynced) --j;
      ASSERT_GT(j, 0u) << w.what;
      EXPECT_EQ(steps[j - 1].first, kStoreDataSynced) << w.what << ": " << target;
      EXPECT_EQ(steps[j - 1].second.rfind(target + ".tmp-", 0), 0u) << w.what << ": " << steps[j - 1].second;
      EXPECT_NE(std::find(steps.begin() + static_cast<std::ptrdiff_t>(i), steps.end(),
                          std::pair{kStoreFolderSynced, target}),
                steps.end())
          << w.what << ": " << target;
    }
    EXPECT_TRUE(wroteIt) << w.what;
    // The file the name held before is untouched; the name holds a new one.
    struct stat was, now;
    ASSERT_EQ(::fstat(old.get(), &was), 0);
    ASSERT_EQ(::stat(OsPath(path).c_str(), &now), 0) << w.what;
    EXPECT_NE(was.st_ino, now.st_ino) << w.what;
    std::string kept(before.size(), '\0');
    EXPECT_EQ(::pread(old.get(), kept.data(), kept.size(), 0), static_cast<ssize_t>(kept.size()));
    EXPECT_EQ(kept, before) << w.what;
  }
  g_storeSyncProbe = nullptr;
  EXPECT_EQ(Temporaries(), 0);
  Close();
  EXPECT_EQ(Open(), kLoadDone);
}

TEST_F(StoreFileTest, AReplaceThatFailsLeavesTheFileAsItWasAndKeepsItsMode) {
  MakeStandardWorkspace();
  const NodeRef c = AddCase(0, 0, "甲");
  const std::string path = CaseFile(c, 0);
  ASSERT_EQ(::chmod(OsPath(path).c_str(), 0640), 0);
  const std::string before = Contents(path);

  g_storeCreateFault = [](std::string_view p) { return p.find(".case") != std::string_view::npos; };
  GetCaseRecord(c)->status = STATUS_SERIOUS;
  EXPECT_EQ(SaveCaseRecord(0, c), kCaseRecordNotWritten);
  EXPECT_EQ(Contents(path), before);

  g_storeCreateFault = nullptr;
  EXPECT_EQ(SaveCaseRecord(0, c), kCaseOk);
  EXPECT_EQ(Contents(path)[5], STATUS_SERIOUS);  // Contents waits for the writer
  struct stat st;
  ASSERT_EQ(::stat(OsPath(path).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The new content was written but cannot take the name (a folder holds
  // it): the written temporary goes again.
  ASSERT_TRUE(MakeDirs(At("taken")));
  EXPECT_EQ(CreateFileWith(At("taken"), "x", 1, false), CreateResult::kFailed);
  EXPECT_EQ(CreateFileWith(At("taken"), "x", 1, true), CreateResult::kExists);
  EXPECT_TRUE(IsDirectory(At("taken")));
  EXPECT_EQ(Temporaries(), 0);
}

}  // namespace
