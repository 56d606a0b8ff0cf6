// An event between two whole programs: a board renamed in one instance
// until the other instance's frame loop has applied it, through the
// autosave thread's one-second hand-over, the peer's server and its frame
// loop. Both instances are this program run headless as children, each in
// its own program folder and address: the host makes a workspace from the
// start page and starts collaborating; the joiner finds it on the LAN tab,
// joins and loads it. Renames go both ways in turn, each at a random moment
// of the hand-over's second.
//
// Each sample runs from the moment the renaming instance queued the change
// until the end of the other's frame that applied it (both read the same
// monotonic clock), so the
// goal is one hand-over plus two frames of the applying instance.
//
// Run: bench_collab_frames (it binds 127.26.201.1 and .2 on port 29928; the
// children are started with --program host|join).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/state/app_state.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/view_state.h"
#include "collab/apply_change.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/discovered_workspaces.h"
#include "platform/dirs.h"
#include "platform/file_dialog.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/program_entry.h"
#include "shell/start/start_page_layout.h"
#include "shell/view/main_view.h"
#include "storage/frame_board.h"
#include "storage/service_config.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kHost = "127.26.201.1";
const char* const kJoiner = "127.26.201.2";
const char* const kPrefix = "127.26.201";
constexpr int kSamples = 100;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- the child: one whole program -----------------------------------------

void Say(const std::string& line) {
  std::cout << line << std::endl;
}

// The board name this instance last saw, so that its own renames and the
// peer's can be told apart.
std::string g_lastBoardName;

std::string BoardName() {
  const BoardRecord* board = GetBoardRecord(0, 0);
  return board ? std::string(FieldText(board->name, sizeof board->name)) : std::string();
}

// As the board manager's rename box confirms a new name.
void RenameFirstBoard(const std::string& name) {
  if (RenameBoard(name.c_str(), NodeRef{0, 0, 0, 0}) != kBoardOk) return;
  if (auto event = NewBoardEvent(RENAME_BOARD, 0, 0)) {
    GbkCopyToField(event->text, sizeof event->text, "改名白板");
    SetChangeEventName(event.get(), name);
    QueueChangeEvent(std::move(event));
  }
  g_lastBoardName = name;
  Say("queued " + name + " " + std::to_string(NowNs()));
}

// After each frame (the real loop applies one received change a frame), a
// look at what the change did.
void ReportApplied() {
  std::string name = BoardName();
  if (name == g_lastBoardName || name.rfind("r", 0) != 0) return;
  g_lastBoardName = name;
  Say("applied " + name + " " + std::to_string(NowNs()) + " " + std::to_string(g_frameRate));
}

void WaitFor(bool (*condition)()) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// At a person's pace, so that the page has drawn what the click acts on.
void ClickAt(int x, int y) {
  input::MouseMove(x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  input::MouseButton(x, y, mouse_flag_left, true);
  input::MouseButton(x, y, mouse_flag_left, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// The user: opens or joins the workspace from the start page, then renames
// on command until the input ends and closes the window.
void ActAsUser(bool host) {
  WaitFor([] { return headless_window::Get().framesShown > 10; });
  StartPageLayout layout;
  layout.Relayout();
  if (host) {
    file_dialog_memory::PushAnswer(fs::current_path().string() + "/workspace/bench");
    ClickAt(layout.newButton.x + layout.newButton.w / 2, layout.newButton.y + layout.newButton.h / 2);
  } else {
    WaitFor([] { return DiscoveredWorkspaceCount() > 0; });
    ClickAt(layout.lanTab.x + 10, layout.lanTab.y + 10);
    Rect row = layout.Row(0);
    ClickAt(row.x + row.w / 2, row.y + row.h / 2);
  }
  WaitFor([] { return g_appState == RUNNING; });
  if (host) {
    std::atomic<bool> hosting{false};
    PostMainThreadTask([&hosting] {
      ExecuteMenuCommand(g_mainView->input, CMD_START_COLLAB);
      hosting = true;
    });
    while (!hosting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  PostMainThreadTask([] {
    g_lastBoardName = BoardName();
    Say("ready");
  });
  std::string line;
  while (std::getline(std::cin, line))
    if (line.rfind("rename ", 0) == 0)
      PostMainThreadTask([name = line.substr(7)] { RenameFirstBoard(name); });
  headless_window::CloseByUser();
}

int RunProgram(const char* role, const char* folder) {
  const bool host = std::strcmp(role, "host") == 0;
  fs::create_directories(folder);
  if (::chdir(folder) != 0) return 2;
  setenv("TESSALY_COLLAB_ADDRESS", host ? kHost : kJoiner, 1);
  // The configuration the program reads at start-up: the mesh's access code
  // and a user name, so that no box asks for one.
  g_programDir = CurrentDirectory();
  std::strcpy(g_serviceConfig.accessCode, "7316");
  GbkCopyToField(g_serviceConfig.userName, sizeof g_serviceConfig.userName, role);
  if (SaveServiceConfig() != kServiceConfigOk) return 2;
  SetBetweenFrames(ReportApplied);
  std::thread user(ActAsUser, host);
  char name[] = "tessaly";
  char* argv[] = {name, nullptr};
  int result = TessalyMain(1, argv);
  user.join();
  return result;
}

// ---- the bench --------------------------------------------------------------

class Child {
 public:
  Child(const std::string& self, const char* role, const std::string& folder) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args{self, "--program", role, folder};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Child() {
    ::close(in_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(out_);
  }

  void Tell(const std::string& command) {
    std::string line = command + "\n";
    if (::write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
  }

  // The next line that starts with `word`; empty after 30 s or at the end.
  std::string Await(const std::string& word) {
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (line.rfind(word, 0) == 0) return line;
        continue;
      }
      pollfd p{out_, POLLIN, 0};
      char chunk[4096];
      ssize_t n = ::poll(&p, 1, 30000) == 1 ? ::read(out_, chunk, sizeof chunk) : 0;
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

// The n-th number on a reply line ("queued r3 <ns>", "applied r3 <ns> <rate>").
int64_t Field(const std::string& line, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) at = line.find(' ', at) + 1;
  return std::stoll(line.substr(at));
}

std::string g_self;

void BM_EventThroughFrameLoop(benchmark::State& state) {
  fs::path root = fs::temp_directory_path() / ("tessaly-bench-frames-" + std::to_string(getpid()));
  setenv("TESSALY_NET", "loopback", 1);
  setenv("TESSALY_VIDEO", "headless", 1);
  setenv("TESSALY_COLLAB_PORT", "29928", 1);
  setenv("TESSALY_LAN_PREFIXES", kPrefix, 1);
  std::vector<double> millis;
  double worstFrameMs = 0;
  {
    Child host(g_self, "host", (root / "host").string());
    if (host.Await("ready").empty()) {
      state.SkipWithError("the host did not start");
      return;
    }
    Child joiner(g_self, "join", (root / "join").string());
    if (joiner.Await("ready").empty()) {
      state.SkipWithError("the joiner did not join");
      return;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, 1000);
    int n = 0;
    for (auto _ : state) {
      std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
      Child& from = n % 2 == 0 ? host : joiner;
      Child& to = n % 2 == 0 ? joiner : host;
      const std::string name = std::string("r").append(std::to_string(n++));
      from.Tell("rename " + name);
      std::string queued = from.Await("queued " + name);
      std::string applied = to.Await("applied " + name);
      if (queued.empty() || applied.empty()) {
        state.SkipWithError("an event was not applied");
        break;
      }
      double ms = static_cast<double>(Field(applied, 2) - Field(queued, 2)) / 1e6;
      millis.push_back(ms);
      worstFrameMs = std::max(worstFrameMs, 1000.0 / static_cast<double>(Field(applied, 3)));
      state.SetIterationTime(ms / 1e3);
    }
  }
  fs::remove_all(root);
  std::sort(millis.begin(), millis.end());
  if (millis.empty()) return;
  state.counters["p50_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[millis.size() * 99 / 100];
  state.counters["goal_ms"] = 1000 + 2 * worstFrameMs;
}
BENCHMARK(BM_EventThroughFrameLoop)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--program") == 0) return RunProgram(argv[2], argv[3]);
  g_self = fs::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
