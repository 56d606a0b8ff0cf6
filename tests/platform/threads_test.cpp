// The program's errands: the end waits for each one that runs, and for
// none that never started.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace {

TEST(ProgramThreadsTest, AnErrandWhoseThreadCannotStartIsNotWaitedFor) {
  std::atomic<bool> ran{false};
  RefuseThreadStartsForTest(true);
  EXPECT_THROW(StartProgramThread([&ran] { ran = true; }), std::system_error);
  RefuseThreadStartsForTest(false);

  // An errand that does start is still waited for.
  std::atomic<bool> release{false};
  std::atomic<bool> ended{false};
  StartProgramThread([&release, &ended] {
    while (!release.load()) std::this_thread::yield();
    ended = true;
  });
  std::thread stopper([] { StopProgramThreads(); });
  release = true;
  stopper.join();  // hangs for ever when the refused errand stays counted
  EXPECT_TRUE(ended.load());
  EXPECT_FALSE(ran.load());
}

}  // namespace
