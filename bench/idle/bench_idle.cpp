// The whole program doing nothing and doing a little: process CPU time per
// second of wall time over 10 s, drawing frames on demand beside drawing
// every frame (TESSALY_REDRAW=always). The scenes: the start page; a board
// of 80 cards; the same board with the relation explorer open on each of
// its views (the spinning space view, the memory and the situation views
// with nothing moving); an assistant answer streaming from a loopback chat
// service, a piece every 100 ms.
//
// Each run is this program started again as a child (--program SCENE
// FOLDER), the real entry and frame loop in it; it measures itself once
// the scene stands and prints "cpu <fraction of a core>", and what the
// scene showed at the start and the end of the measurement (cards on the
// board, the explorer open and its view, the answer's length), which the
// bench checks.
//
// The rise: the spinning space view measured over 10 minutes, a figure a
// minute, on demand only; it reports the first and the last minute (no
// rise: the last is no higher). It runs only when a filter names it:
//   bench_idle --benchmark_filter=rise
// Headless runs always; the desktop runs when DISPLAY is set:
//   xvfb-run -s '-screen 0 1600x900x24' bench_idle
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "analysis/explorer.h"
#include "assistant/assistant_slots.h"
#include "assistant/assistant_window.h"
#include "assistant/chat_client.h"
#include "bench_cases.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/shown_board.h"
#include "collab/peer_table.h"
#include "platform/dirs.h"
#include "platform/gbk.h"
#include "platform/net.h"
#include "platform/window.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/entry/program_entry.h"
#include "shell/entry/upward_hooks.h"
#include "shell/view/main_view.h"
#include "storage/service_config.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kSettleSeconds = 3;
constexpr int kMeasureSeconds = 10;
// The rise: this many minutes, one figure each.
constexpr int kRiseMinutes = 10;

bool IsExplorerScene(const std::string& scene) {
  return scene == "explorer" || scene == "memory" || scene == "situation" || scene == "rise";
}

int MeasureSeconds(const std::string& scene) { return scene == "rise" ? 60 * kRiseMinutes : kMeasureSeconds; }

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- the child ----------------------------------------------------------------

// A chat service that answers with a piece every 100 ms for longer than the
// measurement.
class SlowChatService {
 public:
  SlowChatService() {
    fd_ = TcpListen(kLoopbackAddress, 0, 4);
    port_ = LocalPort(fd_);
    std::thread([this] { Serve(); }).detach();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve() {
    const int c = TcpAccept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int64_t n = SocketRecv(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";
    SocketSend(c, head.data(), head.size());
    const std::string piece = "data: {\"choices\":[{\"delta\":{\"content\":\"" + GbkToUtf8("供应链的一段回答。") + "\"}}]}\n\n";
    for (int i = 0; i < 10 * (kSettleSeconds + MeasureSeconds("stream") + 5); ++i) {
      if (SocketSend(c, piece.data(), piece.size()) <= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  int fd_ = -1;
  int port_ = 0;
};

// Fills the shown board up to 80 cards.
void FillShownBoard() {
  const int32_t board = ShownBoard();
  const BoardRecord* record = GetBoardRecord(0, board);
  const int first = record ? static_cast<int>(record->caseCount) : kBenchCards;
  MakeBenchPictures();
  for (int i = first; i < kBenchCards; ++i) AddBenchCase(0, board, i);
}

// What the scene shows, read by the frame loop between two frames (the
// main thread owns it); "-" when the loop did not answer.
std::string AskMainThread(const std::function<std::string()>& ask) {
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> shown = answer->get_future();
  PostMainThreadTask([answer, ask] { answer->set_value(ask()); });
  if (shown.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return "-";
  return shown.get();
}

std::string SceneState(const std::string& scene) {
  if (scene == "start") return "start";
  return AskMainThread([scene] {
    std::string state = "cards " + std::to_string(g_caseViewCount);
    if (IsExplorerScene(scene)) {
      state += ExplorerIsOpen() ? " explorer" : " no-explorer";
      if (g_relationExplorer) state += " view " + std::to_string(g_relationExplorer->view);
    }
    if (scene == "stream") {
      std::lock_guard lock(g_answerLock);
      state += " answer " + std::to_string(g_assistantSlots[0].answer.size());
    }
    return state;
  });
}

void Measure(const std::string& scene) {
  std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
  const std::string before = SceneState(scene);
  const double cpu0 = ProcessSeconds(), wall0 = WallSeconds();
  // A figure per slice: one slice, or one a minute for the rise.
  const int slices = scene == "rise" ? kRiseMinutes : 1;
  std::string each;
  double first = 0, last = 0;
  for (int i = 0; i < slices; ++i) {
    const double c = ProcessSeconds(), w = WallSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(MeasureSeconds(scene) / slices));
    const double f = (ProcessSeconds() - c) / (WallSeconds() - w);
    if (i == 0) first = f;
    last = f;
    each += ' ';
    each += std::to_string(f);
  }
  const double cpu = ProcessSeconds() - cpu0, wall = WallSeconds() - wall0;
  const std::string after = SceneState(scene);
  std::printf("scene %s | %s\nslices%s\nfirst %.5f\nlast %.5f\ncpu %.5f\n", before.c_str(), after.c_str(),
              each.c_str(), first, last, cpu / wall);
  std::fflush(stdout);
  std::_Exit(0);
}

// The view a click on its tab shows.
void ShowExplorerView(int view) {
  CRelationExplorer* e = g_relationExplorer;
  if (!e || e->view == view) return;
  e->controls.tabs[e->view].selected = 0;
  e->controls.tabs[view].selected = 1;
  e->view = view;
  if (view == MEMORY) e->BuildLinkCurves();
  RequestRedraw();
}

// An answer on its way: the assistant open on its first conversation, the
// Report panel showing it, the question sent.
void AskTheAssistant() {
  OpenPanel(ASSISTANT);
  g_assistantWindow->Select(g_mainView->input, 0);
  {
    std::lock_guard lock(g_answerLock);
    GbkCopyToField(g_assistantSlots[0].question, sizeof g_assistantSlots[0].question, "供应链的风险在哪里？");
  }
  g_assistantWindow->StartRequest(0, false, false);
}

int RunProgram(const std::string& scene, const std::string& folder) {
  fs::create_directories(folder + "/workspace");
  if (::chdir(folder.c_str()) != 0) return 2;
  // A user name, so that no box asks for one.
  g_programDir = CurrentDirectory();
  GbkCopyToField(g_serviceConfig.userName, sizeof g_serviceConfig.userName, "bench");
  if (SaveServiceConfig() != kServiceConfigOk) return 2;
  char name[] = "tessaly";
  char* argv[] = {name, nullptr};
  if (scene == "start") {
    std::thread(Measure, scene).detach();
    return TessalyMain(1, argv);
  }
  // The main window on a workspace loaded as the start page loads it.
  SetUpwardHooks();
  PrepareProgram(1, argv);
  SetWorkspacePath((CurrentDirectory() + "/workspace/bench.tqs").c_str());
  LoadWorkspaceThread();
  if (!g_startLoad.finished) return 3;
  FillShownBoard();
  static SlowChatService* chat = nullptr;
  if (scene == "stream") {
    chat = new SlowChatService;
    setenv("TESSALY_CHAT_URL", chat->Base().c_str(), 1);
    setenv("TESSALY_CHAT_KEY", "bench", 1);
  }
  OpenMainWindow();
  std::thread([scene] {
    while (g_appState != RUNNING || g_boardLoadProgress.load() < 100.0f)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (IsExplorerScene(scene))
      PostMainThreadTask([scene] {
        OpenExplorerForCase(NodeRef{0, 0, ShownBoard(), 0});
        ShowExplorerView(scene == "memory" ? MEMORY : scene == "situation" ? SITUATION : SPACE);
      });
    if (scene == "stream") PostMainThreadTask(AskTheAssistant);
    Measure(scene);
  }).detach();
  RunMainLoop();
  return 0;
}

// ---- the bench ------------------------------------------------------------------

std::string g_self;

struct ChildFigures {
  double cpu = -1, first = -1, last = -1;
};

double Figure(const std::string& text, const std::string& name) {
  const size_t at = text.find("\n" + name + " ");
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size() + 2));
}

// Runs one child and reads its figures; negative when it gave none.
ChildFigures RunChild(const std::string& scene, bool headless, bool everyFrame, std::string* shown) {
  const fs::path folder = fs::temp_directory_path() / ("tessaly-bench-idle-" + std::to_string(getpid()) + "-" + scene);
  fs::remove_all(folder);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("TESSALY_VIDEO=", 0) == 0 || v.rfind("TESSALY_REDRAW=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("TESSALY_NET=loopback");
  if (headless) env.push_back("TESSALY_VIDEO=headless");
  if (everyFrame) env.push_back("TESSALY_REDRAW=always");
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> args{g_self, "--program", scene, folder.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (spawned == 0) {
    char chunk[256];
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, (kSettleSeconds + MeasureSeconds(scene) + 30) * 1000) != 1) break;
      ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(out[0]);
  fs::remove_all(folder);
  if (shown) {
    const size_t from = text.find("scene ");
    *shown = from == std::string::npos ? "" : text.substr(from + 6, text.find('\n', from) - from - 6);
  }
  return {Figure(text, "cpu"), Figure(text, "first"), Figure(text, "last")};
}

// Whether the scene stood through the measurement, from "BEFORE | AFTER".
bool SceneStood(const std::string& scene, const std::string& shown) {
  const size_t bar = shown.find(" | ");
  if (bar == std::string::npos) return false;
  const std::string before = shown.substr(0, bar), after = shown.substr(bar + 3);
  if (scene == "start") return true;
  const std::string cards = "cards " + std::to_string(kBenchCards);
  if (before.rfind(cards, 0) != 0 || after.rfind(cards, 0) != 0) return false;
  if (IsExplorerScene(scene)) {
    const std::string view =
        " view " + std::to_string(scene == "memory" ? MEMORY : scene == "situation" ? SITUATION : SPACE);
    for (const std::string* s : {&before, &after})
      if (s->find(" explorer") == std::string::npos || s->find(view) == std::string::npos) return false;
    return true;
  }
  if (scene == "stream") {
    const auto length = [](const std::string& s) {
      const size_t at = s.find("answer ");
      return at == std::string::npos ? -1L : std::stol(s.substr(at + 7));
    };
    return length(before) > 0 && length(after) > length(before);
  }
  return true;
}

void BM_Idle(benchmark::State& state, std::string scene, bool headless) {
  ChildFigures onDemand, everyFrame;
  std::string shownOnDemand, shownEveryFrame;
  const bool rise = scene == "rise";
  for (auto _ : state) {
    onDemand = RunChild(scene, headless, false, &shownOnDemand);
    if (!rise) everyFrame = RunChild(scene, headless, true, &shownEveryFrame);
  }
  if (onDemand.cpu < 0 || (!rise && everyFrame.cpu < 0)) {
    state.SkipWithError("a run gave no figure");
    return;
  }
  for (const std::string* shown : {&shownOnDemand, &shownEveryFrame}) {
    if (rise && shown == &shownEveryFrame) continue;
    if (!SceneStood(scene, *shown)) {
      state.SkipWithError(("the scene did not stand: " + *shown).c_str());
      return;
    }
  }
  state.SetLabel(shownOnDemand);
  state.counters["core_on_demand_%"] = onDemand.cpu * 100;
  if (rise) {
    state.counters["first_minute_%"] = onDemand.first * 100;
    state.counters["last_minute_%"] = onDemand.last * 100;
  } else {
    state.counters["core_every_frame_%"] = everyFrame.cpu * 100;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--program") == 0) return RunProgram(argv[2], argv[3]);
  g_self = fs::canonical("/proc/self/exe").string();
  const bool desktop = std::getenv("DISPLAY") != nullptr;
  // The rise takes ten minutes: only when a filter names it.
  bool riseAsked = false;
  for (int i = 1; i < argc; ++i) riseAsked = riseAsked || std::strstr(argv[i], "rise") != nullptr;
  for (const char* scene : {"start", "board80", "explorer", "memory", "situation", "stream", "rise"}) {
    if (std::strcmp(scene, "rise") == 0 && !riseAsked) continue;
    benchmark::RegisterBenchmark((std::string("headless/") + scene).c_str(), BM_Idle, std::string(scene), true)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    if (desktop)
      benchmark::RegisterBenchmark((std::string("x11/") + scene).c_str(), BM_Idle, std::string(scene), false)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
