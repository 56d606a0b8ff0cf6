// Opening a workspace of 10,000 typical cases (a short body, a title, two
// links, a named value) the way the workspace-load thread does, beside
// reading every file of that workspace with plain reads in the same run;
// and the memory the loaded workspace holds resident. The workspace is
// built by the benchmark itself in a temporary folder and removed after.
// Every open and every pass of plain reads runs in a new process, as a
// program opening a workspace does: the files are in the page cache, the
// memory the records take is new. Each open follows a pass of plain reads,
// and the summary gives the median of those pairs' ratios, so that both
// sides of a ratio saw the same machine.
//
//   bench_store [--cases=N] [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"

namespace {

constexpr int kCasesPerBoard = 80;

int g_cases = 10000;

// The workspace-load thread's steps.
LoadResult OpenWorkspace() {
  ClearWorkspaceStores();
  OpenWorkspaceHeader();
  LoadTimelineIndex();
  RepairWorkspace();
  return LoadWorkspace();
}

void CloseWorkspace() {
  CloseWorkspaceHeader();
  ClearWorkspaceStores();
}

struct BenchWorkspace {
  std::string dir;
  std::vector<std::string> files;  // every file of the workspace folder

  BenchWorkspace() {
    char pattern[] = "/tmp/tessaly-bench-store-XXXXXX";
    dir = mkdtemp(pattern);
    SetWorkspacePath((dir + "/ws.tqs").c_str());
    // Built by a child process, so that this one has held no case in memory
    // when it measures what a load holds.
    pid_t child = fork();
    if (child == 0) {
      Build();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path().string());
  }

  static void Build() {
    OpenWorkspace();  // seeds "白板"
    CloseWorkspace();
    OpenWorkspace();  // adds "任务" and "检查表"
    int made = 0;
    for (int frame = 0; made < g_cases; frame = (frame + 1) % 3) {
      ObjectKey key{};
      MakeObjectKey(kKindBoard, &key);
      RefResult<BoardResult> board = CreateBoard("基准白板", &key, -1, frame);
      if (board.status != kBoardOk) continue;
      for (int k = 0; k < kCasesPerBoard && made < g_cases; ++k, ++made)
        AddCase(frame, board.ref.board, made);
    }
    CloseWorkspace();
  }

  ~BenchWorkspace() {
    CloseWorkspace();
    std::filesystem::remove_all(dir);
  }

  static void AddCase(int frame, int board, int n) {
    ObjectKey key{};
    MakeObjectKey(n % 3 == 0 ? kKindCasePerson : kKindCaseNote, &key);
    char title[48];
    std::snprintf(title, sizeof title, "案例 %05d 供应链", n);
    auto body = std::make_unique<CaseBody>();
    std::snprintf(body->text, sizeof body->text, "第 %d 条记录\n处理中，等待回复。\n", n);
    RefResult<CaseResult> made = StoreNewCase(title, &key, 1, frame, board, std::move(body));
    if (made.status != kCaseOk) return;
    NodeRef ref = made.ref;
    CaseRecord* record = GetCaseRecord(ref);
    record->valueCount = 1;
    std::strcpy(record->valueNames[0], "金额");
    record->values[0] = n;
    // Two links back to earlier cases of the board.
    for (int back = 1; back <= 2 && ref.slot - back >= 0; ++back) {
      NodeRef to{kNodeCase, frame, board, ref.slot - back};
      uint32_t i = record->linkCount++;
      record->links.keys[i] = GetCaseRecord(to)->ownKey;
      record->links.targets[i] = to;
      record->links.anchors[i].x = 0xFFFF;
      record->links.anchors[i].y = 0xFFFF;
    }
    SaveCaseRecord(2, ref);
  }
};

// Made and removed by main, while the stores it uses exist.
BenchWorkspace* g_workspace = nullptr;

BenchWorkspace& Workspace() { return *g_workspace; }

int64_t LoadedCases() {
  int64_t cases = 0;
  for (uint32_t i = 0; i < g_frameRoot.image.frameCount; ++i)
    for (int j = 0; j < kBoardSlots; ++j)
      if (const BoardRecord* board = GetBoardRecord(static_cast<int>(i), j))
        for (uint32_t k = 0; k < board->caseCount; ++k)
          cases += GetCaseRecord(NodeRef{kNodeCase, static_cast<int32_t>(i), j,
                                         static_cast<int32_t>(k)}) != nullptr;
  return cases;
}

int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// What one run measured.
struct Figures {
  double seconds = 0;
  int64_t resident = 0;  // bytes made resident by the run
  int64_t cases = 0;
  int64_t bytes = 0;
  int32_t result = 0;
};

// Runs `run` in a new process that has held no workspace yet, as a program
// opening a workspace is: nothing it allocates was resident before.
template <class Run>
Figures InNewProcess(Run run) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    Figures figures = run();
    ssize_t sent = ::write(pipeFds[1], &figures, sizeof figures);
    ::_exit(sent == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  Figures figures;
  if (::read(pipeFds[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures))
    figures = Figures{};
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return figures;
}

Figures OpenInNewProcess() {
  return InNewProcess([] {
    Figures f;
    int64_t before = ResidentBytes();
    auto start = std::chrono::steady_clock::now();
    f.result = OpenWorkspace();
    f.seconds = Seconds(start);
    f.resident = ResidentBytes() - before;
    f.cases = LoadedCases();
    return f;
  });
}

Figures PlainReadsInNewProcess() {
  const std::vector<std::string>& files = Workspace().files;
  return InNewProcess([&files] {
    Figures f;
    std::vector<char> buffer(65536);
    auto start = std::chrono::steady_clock::now();
    for (const std::string& path : files) {
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      ssize_t r;
      while ((r = ::read(fd, buffer.data(), buffer.size())) > 0) f.bytes += r;
      ::close(fd);
    }
    f.seconds = Seconds(start);
    return f;
  });
}

Figures g_lastOpen;
std::vector<double> g_ratios;  // open time over plain-read time, one pair at a time

// Each open is paired with a pass of plain reads run just before it, so
// that both see the same machine: their ratio is the figure to watch.
void BM_OpenWorkspace(benchmark::State& state) {
  Workspace();
  double plainSeconds = 0;
  for (auto _ : state) {
    Figures plain = PlainReadsInNewProcess();
    Figures open = OpenInNewProcess();
    if (open.result != kLoadDone) state.SkipWithError("the workspace did not load");
    state.SetIterationTime(open.seconds);
    g_lastOpen = open;
    plainSeconds += plain.seconds;
    if (plain.seconds > 0) g_ratios.push_back(open.seconds / plain.seconds);
  }
  state.counters["cases"] = static_cast<double>(g_lastOpen.cases);
  state.counters["resident_MB"] = static_cast<double>(g_lastOpen.resident) / 1e6;
  state.counters["plain_ms"] =
      benchmark::Counter(plainSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenWorkspace)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

void BM_PlainReads(benchmark::State& state) {
  Figures figures;
  for (auto _ : state) {
    figures = PlainReadsInNewProcess();
    state.SetIterationTime(figures.seconds);
  }
  state.counters["files"] = static_cast<double>(Workspace().files.size());
  state.counters["MB"] = static_cast<double>(figures.bytes) / 1e6;
}
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// Keeps each benchmark's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--cases=", 8) == 0) g_cases = std::atoi(argv[i] + 8);
  benchmark::Initialize(&argc, argv);
  auto workspace = std::make_unique<BenchWorkspace>();
  g_workspace = workspace.get();

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double open = reporter.times["BM_OpenWorkspace"];
  int64_t cases = g_lastOpen.cases ? g_lastOpen.cases : 1;
  if (open > 0)
    std::printf("opening: %.1f us a case; %.1f MB resident (%.1f KB a case)\n",
                open * 1e3 / static_cast<double>(cases), g_lastOpen.resident / 1e6,
                g_lastOpen.resident / 1e3 / static_cast<double>(cases));
  if (!g_ratios.empty()) {
    std::sort(g_ratios.begin(), g_ratios.end());
    std::printf("opening takes %.2fx the plain reads of the same files (median of %zu pairs; "
                "%.2fx to %.2fx)\n",
                g_ratios[g_ratios.size() / 2], g_ratios.size(), g_ratios.front(), g_ratios.back());
  }
  benchmark::Shutdown();
  workspace.reset();
  return 0;
}
