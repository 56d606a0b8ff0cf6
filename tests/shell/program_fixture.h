// The real program run headless: a program folder of its own as the current
// folder, TessalyMain on the test's thread, a user acting from a second
// thread, and steps run on the main thread once a frame.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "board/state/main_thread_tasks.h"
#include "platform/codec.h"
#include "platform/dirs.h"
#include "platform/file_dialog.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/entry/frame_draw.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/entry/program_entry.h"
#include "shell/start/start_page.h"
#include "shell/start/start_window.h"
#include "shell/view/main_view.h"
#include "shot_path.h"
#include "temp_folder.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/recent_workspaces.h"
#include "storage/sentry_store.h"
#include "storage/service_config.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "shell_floor_reset.h"
#include "workspace_helpers.h"

class ProgramTest : public ::testing::Test {
 protected:
  // Upper bounds of the waits for the program, generous for a loaded machine.
  static constexpr std::chrono::seconds kRunBound{300};
  static constexpr std::chrono::seconds kWaitBound{120};

  // A step runs on the main thread, once a frame, until it returns true.
  using Step = std::function<bool()>;

  void SetUp() override {
    buildDir_ = CurrentDirectory();
    dir_ = folder_.path();
    folder_.Clear();  // set up again within a test: afresh
    ASSERT_EQ(::chdir(OsPath(dir_).c_str()), 0);
    ResetProgram();
    headless_window::SetScreen(1920, 1080, {0, 0, 1920, 1040});
    SetStartWindowExit([] { ++Exits(); });
  }

  void TearDown() override {
    SetStartWindowExit(nullptr);
    ResetProgram();
    ASSERT_EQ(::chdir(OsPath(buildDir_).c_str()), 0);
  }

  // Program-load state, as a new process would have it.
  static void ResetProgram() {
    {
      // The autosave thread of an earlier run in this process reads the
      // stores under this lock; a process ends it, a test does not.
      CriticalSectionGuard guard(g_caseStoreLock);
      ResetShellFloor();
    }
    g_workspaceFilePath.clear();
    std::lock_guard guard(StepLock());
    Steps().clear();
    StepsPosted() = false;  // the floor's reset dropped the steps' task
    Exits() = 0;
  }

  // Runs the program with `user` acting from another thread once the start
  // page shows. A run that does not end within kRunBound is closed: an upper
  // bound for a loaded machine (a program under ThreadSanitizer at load 30
  // needs tens of seconds to start), met at once when all is well.
  int RunProgram(std::function<void()> user, std::vector<std::string> args = {}) {
    std::atomic<bool> done{false};
    const uint32_t shown = headless_window::Get().framesShown;
    std::thread person([&] {
      WaitUntil([shown] { return headless_window::Get().framesShown > shown + 2; });
      user();
      auto deadline = std::chrono::steady_clock::now() + kRunBound;
      while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!done) {
        ADD_FAILURE() << "the program did not end";
        headless_window::CloseByUser();
      }
      // A program that asks at the close (something unsaved) would hold the
      // run for ever: the test program ends instead, and says why.
      deadline = std::chrono::steady_clock::now() + kWaitBound;
      while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!done) {
        std::fprintf(stderr, "%s: the program did not end when closed\n",
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::_Exit(1);
      }
    });
    std::vector<char*> argv;
    std::string name = "tessaly";
    argv.push_back(name.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int result = TessalyMain(static_cast<int>(args.size() + 1), argv.data());
    done = true;
    person.join();
    return result;
  }

  // Waits (polling) until the condition holds; false after kWaitBound.
  static bool WaitUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  static void ClickAt(int x, int y) {
    input::MouseMove(x, y);
    input::MouseButton(x, y, mouse_flag_left, true);
    input::MouseButton(x, y, mouse_flag_left, false);
  }

  // The main window runs its frames.
  static bool WaitForMainWindow() {
    return WaitUntil([] { return g_appState == RUNNING; });
  }

  // The start page's New button, with the dialog answered.
  void NewWorkspaceFromStartPage(const std::string& name) {
    file_dialog_memory::PushAnswer(dir_ + "/workspace/" + name);
    ClickAt(560, 106);
  }

  // Queues main-thread steps; the last one may end the program. They run as
  // main-thread tasks, one a frame, in the main window's frames only.
  static void AddStep(Step step) {
    std::lock_guard guard(StepLock());
    Steps().push_back(std::move(step));
    if (!StepsPosted()) {
      StepsPosted() = true;
      PostMainThreadTask(RunStepsOnMainThread);
    }
  }
  // A click where `where` says when its first step runs: three steps,
  // one frame each: pointer to the point, press, release.
  static void AddClick(std::function<std::pair<int, int>()> where) {
    static int x, y;
    AddStep([where] {
      std::tie(x, y) = where();
      input::MouseMove(x, y);
      return true;
    });
    AddStep([] {
      input::MouseButton(x, y, mouse_flag_left, true);
      return true;
    });
    AddStep([] {
      input::MouseButton(x, y, mouse_flag_left, false);
      return true;
    });
  }
  static bool StepsDone() {
    std::lock_guard guard(StepLock());
    return Steps().empty();
  }

  // A picture of the frame for people to look at, beside the test program.
  void SaveFrame(const char* name) {
    EXPECT_EQ(savepng(g_frameImage, ShotPath(name).c_str()), 0);
  }

  static int& Exits() {
    static int exits = 0;
    return exits;
  }

  std::string buildDir_;
  TempFolder folder_{"tessaly-program"};
  std::string dir_;

 private:
  static std::mutex& StepLock() {
    static std::mutex lock;
    return lock;
  }
  static std::deque<Step>& Steps() {
    static std::deque<Step> steps;
    return steps;
  }
  // Whether a task that runs the steps is queued; it stays queued, once a
  // frame, until it finds no step left (a run cut short leaves it to the
  // next test, which it serves alike).
  static bool& StepsPosted() {
    static bool posted = false;
    return posted;
  }
  static void RunStepsOnMainThread() {
    Step step;
    {
      std::lock_guard guard(StepLock());
      if (Steps().empty()) {
        StepsPosted() = false;
        return;
      }
      step = Steps().front();
    }
    const bool done = step();
    {
      std::lock_guard guard(StepLock());
      if (done && !Steps().empty()) Steps().pop_front();
    }
    PostMainThreadTask(RunStepsOnMainThread);  // the next step, or this one again, next frame
  }
};
