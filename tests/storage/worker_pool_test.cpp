// The load's reading threads when the system runs short: a helper that
// cannot be started is done without, and a task that runs out of memory on
// any thread is heard by the caller once every thread has left it.
#include "storage/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "workspace_fixture.h"

namespace {

class WorkerPoolTest : public WorkspaceLoadTest {};

constexpr int kItems = 1000;

// A task that takes items off a shared counter, as the load does.
struct Shared {
  std::atomic<int> next{0};
  std::vector<std::atomic<int>> taken = std::vector<std::atomic<int>>(kItems);
  std::function<void()> Task() {
    return [this] {
      for (int k; (k = next.fetch_add(1)) < kItems;) ++taken[k];
    };
  }
  bool EachTakenOnce() const {
    for (const auto& t : taken)
      if (t.load() != 1) return false;
    return true;
  }
};

TEST_F(WorkerPoolTest, AHelperThatCannotStartIsDoneWithout) {
  for (int refused : {1, 2, 3}) {
    static int s_refused;
    s_refused = refused;
    SetWorkerPoolFault([](WorkerPoolStep step, int thread) {
      return step == WorkerPoolStep::kStartHelper && thread == s_refused;
    });
    WorkerPool pool(3);
    Shared shared;
    pool.RunOnAll(shared.Task());
    EXPECT_TRUE(shared.EachTakenOnce()) << "helper " << refused << " refused";
  }
}

TEST_F(WorkerPoolTest, ATaskOutOfMemoryOnAnyThreadIsTheCallersToHear) {
  WorkerPool pool(3);
  for (int failing : {0, 2}) {  // the caller, a helper
    static int s_failing;
    s_failing = failing;
    SetWorkerPoolFault([](WorkerPoolStep step, int thread) {
      return step == WorkerPoolStep::kRunTask && thread == s_failing;
    });
    Shared shared;
    EXPECT_THROW(pool.RunOnAll(shared.Task()), std::bad_alloc) << "thread " << failing;
    // Heard only once the others had done their share: nothing still runs.
    EXPECT_TRUE(shared.EachTakenOnce()) << "thread " << failing;
  }
  SetWorkerPoolFault(nullptr);
  Shared again;
  pool.RunOnAll(again.Task());  // the failure is not heard twice
  EXPECT_TRUE(again.EachTakenOnce());
}

// The load reads every case with the helpers it could start.
TEST_F(WorkerPoolTest, AWorkspaceLoadsWholeWithTheHelpersItCouldStart) {
  MakeStandardWorkspace();
  std::vector<std::string> titles;
  for (int i = 0; i < 20; ++i) titles.push_back("案" + std::to_string(i));
  for (const std::string& title : titles) AddCase(0, 0, title.c_str());
  Close();
  SetWorkerPoolFault([](WorkerPoolStep step, int thread) {
    return step == WorkerPoolStep::kStartHelper && thread >= 2;
  });
  ASSERT_EQ(Open(), kLoadDone);
  const BoardRecord* board = GetBoardRecord(0, 0);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->caseCount, titles.size());
  for (int k = 0; k < static_cast<int>(titles.size()); ++k) {
    const CaseRecord* record = g_caseGrid.Record(0, 0, k);
    ASSERT_NE(record, nullptr) << k;
    EXPECT_STREQ(record->title, titles[k].c_str());
  }
}

}  // namespace
