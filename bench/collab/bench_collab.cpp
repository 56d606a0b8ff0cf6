// The join: a host (this process) with 20 boards of 80 cases, joined by a
// child process of this program, beside the same number of bytes sent raw
// over loopback TCP in the same run, between two threads of this process and
// from this process to a child started as the joiner is (so that both sides
// pay for the child's start); the floor the disk sets: the same bytes to
// such a child that writes them into as many files as the join writes and
// syncs them once; and the event transport: one RENAME_BOARD from a greeted
// connection until the server has queued it, with p50 and p99.
//
// Run: bench_collab (it binds 127.26.200.1 and .2 on port 29927; the child
// is started with --join-child, --raw-child or --disk-child).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collab/change_event_queue.h"
#include "collab/collab_calls.h"
#include "collab/collab_net.h"
#include "collab/collab_messages.h"
#include "collab/collab_settings.h"
#include "collab/discovered_workspaces.h"
#include "collab/file_write_queue.h"
#include "collab/full_copy.h"
#include "collab/hosting.h"
#include "collab/join_workspace.h"
#include "collab/peer_table.h"
#include "collab/socket_transfer.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/net.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/service_config.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kBoards = 20;
constexpr int kCasesPerBoard = 80;
const char* const kHost = "127.26.200.1";
const char* const kJoiner = "127.26.200.2";

std::string g_self;
std::string g_hostFolder;
int64_t g_workspaceBytes = 0;

void SetInstance(const char* address) {
  setenv("TESSALY_NET", "loopback", 1);
  setenv("TESSALY_COLLAB_ADDRESS", address, 1);
  setenv("TESSALY_COLLAB_PORT", "29927", 1);
  ReloadCollabSettings();
  std::strcpy(g_serviceConfig.accessCode, "7316");
  GbkCopyToField(g_ownIdentity.userName, sizeof g_ownIdentity.userName, address);
}

LoadResult OpenWorkspace() {
  ClearWorkspaceStores();
  OpenWorkspaceHeader();
  LoadTimelineIndex();
  RepairWorkspace();
  return LoadWorkspace();
}

// The host's workspace, made once, and its server.
void StartHost() {
  if (!g_hostFolder.empty()) return;
  g_hostFolder = (fs::temp_directory_path() / ("tessaly-bench-collab-" + std::to_string(getpid())))
                     .string();
  fs::create_directories(g_hostFolder + "/workspace");
  if (::chdir(g_hostFolder.c_str()) != 0) std::abort();
  SetInstance(kHost);
  SetWorkspacePath("workspace\\bench.tqs");
  OpenWorkspace();
  CloseWorkspaceHeader();
  OpenWorkspace();
  for (int b = 1; b < kBoards; ++b) {
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    CreateBoard(("板" + std::to_string(b)).c_str(), &key, -1, 0);
  }
  for (int b = 0; b < kBoards; ++b)
    for (int c = 0; c < kCasesPerBoard; ++c) {
      ObjectKey key{};
      MakeObjectKey(kKindCaseNote, &key);
      StoreNewCase("案例", &key, 1, 0, b, std::make_unique<CaseBody>());
    }
  FinishStoreWrites();  // the writer's temporaries gone, every file at its size
  for (const auto& e : fs::recursive_directory_iterator(g_hostFolder + "/workspace"))
    if (e.is_regular_file()) g_workspaceBytes += static_cast<int64_t>(e.file_size());
  GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, "bench");
  StartHosting();
}

int JoinChild(const char* folder) {
  fs::create_directories(std::string(folder) + "/workspace");
  if (::chdir(folder) != 0) return 2;
  SetInstance(kJoiner);
  AddDiscoveredWorkspace(kHost, "bench");
  g_joinWorkspaceFolder = "workspace";
  return JoinWorkspaceThread(0) == kJoinOk ? 0 : 1;
}

// Receives bytes from port on the loopback address, in pieces of one case
// item, as the joiner receives the stream. With a folder, writes each half
// of a piece (a case's file) to a file of its own there, straight from the
// piece, and syncs the folder's file system once at the end.
int RawChild(const char* port, const char* bytes, const char* folder = nullptr) {
  int fd = TcpConnect(kLoopbackAddress, static_cast<uint16_t>(std::atoi(port)), 0);
  if (fd < 0) return 2;
  if (folder) fs::create_directories(folder);
  std::vector<uint8_t> piece(kCaseItemSize);
  bool ok = true;
  int files = 0;
  for (int64_t left = std::atoll(bytes); ok && left > 0; left -= kCaseItemSize) {
    const size_t size = static_cast<size_t>(std::min<int64_t>(left, kCaseItemSize));
    ok = RecvBulk(fd, piece.data(), static_cast<int32_t>(size)) == 0;
    for (size_t at = 0; ok && folder && at < size; at += 65536)
      ok = WriteWholeFile(std::string(folder) + "/" + std::to_string(files++), piece.data() + at,
                          std::min<size_t>(65536, size - at));
  }
  CloseSocket(fd);
  if (ok && folder) {
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && ::syncfs(dir) == 0;
    if (dir >= 0) ::close(dir);
  }
  return ok ? 0 : 1;
}

pid_t SpawnChild(std::vector<std::string> args) {
  std::vector<char*> argv{g_self.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool ChildSucceeded(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Removes a round's copy and lets the disk finish with it (the freed blocks
// are released at the file system's next commit), so no round pays for the
// one before.
void RemoveAndSync(const std::string& folder) {
  fs::remove_all(folder);
  const int dir = ::open(g_hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::syncfs(dir);
    ::close(dir);
  }
}

void BM_Join(benchmark::State& state) {
  StartHost();
  int round = 0;
  for (auto _ : state) {
    std::string folder = g_hostFolder + "/joiner" + std::to_string(round++);
    if (!ChildSucceeded(SpawnChild({"--join-child", folder}))) state.SkipWithError("join failed");
    state.PauseTiming();
    RemoveAndSync(folder);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * g_workspaceBytes);
}
BENCHMARK(BM_Join)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same bytes over a loopback connection, in pieces of one case item.
void BM_RawLoopback(benchmark::State& state) {
  StartHost();
  int listenFd = TcpListen(kLoopbackAddress, 0, 1);
  uint16_t port = LocalPort(listenFd);
  for (auto _ : state) {
    std::thread sender([port] {
      int fd = TcpConnect(kLoopbackAddress, port, 0);
      std::vector<uint8_t> piece(kCaseItemSize, 7);
      for (int64_t left = g_workspaceBytes; left > 0; left -= kCaseItemSize)
        SendBulk(fd, piece.data(), static_cast<int32_t>(std::min<int64_t>(left, kCaseItemSize)));
      CloseSocket(fd);
    });
    int fd = TcpAccept(listenFd, nullptr, nullptr);
    std::vector<uint8_t> piece(kCaseItemSize);
    for (int64_t left = g_workspaceBytes; left > 0; left -= kCaseItemSize)
      RecvBulk(fd, piece.data(), static_cast<int32_t>(std::min<int64_t>(left, kCaseItemSize)));
    CloseSocket(fd);
    sender.join();
  }
  CloseSocket(listenFd);
  state.SetBytesProcessed(state.iterations() * g_workspaceBytes);
}
BENCHMARK(BM_RawLoopback)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same bytes to a child process started as the joiner is; with toDisk,
// the child writes them to files and syncs them (its folder is removed
// outside the timing).
void RawToChild(benchmark::State& state, bool toDisk) {
  StartHost();
  int listenFd = TcpListen(kLoopbackAddress, 0, 1);
  const std::string port = std::to_string(LocalPort(listenFd));
  int round = 0;
  for (auto _ : state) {
    const std::string folder = g_hostFolder + "/disk" + std::to_string(round++);
    std::vector<std::string> args{toDisk ? "--disk-child" : "--raw-child", port,
                                  std::to_string(g_workspaceBytes)};
    if (toDisk) args.push_back(folder);
    pid_t pid = SpawnChild(args);
    int fd = pid > 0 ? TcpAccept(listenFd, nullptr, nullptr) : -1;
    std::vector<uint8_t> piece(kCaseItemSize, 7);
    for (int64_t left = g_workspaceBytes; fd >= 0 && left > 0; left -= kCaseItemSize)
      SendBulk(fd, piece.data(), static_cast<int32_t>(std::min<int64_t>(left, kCaseItemSize)));
    if (fd >= 0) CloseSocket(fd);
    if (!ChildSucceeded(pid)) state.SkipWithError("raw child failed");
    if (toDisk) {
      state.PauseTiming();
      RemoveAndSync(folder);
      state.ResumeTiming();
    }
  }
  CloseSocket(listenFd);
  state.SetBytesProcessed(state.iterations() * g_workspaceBytes);
}

void BM_RawLoopbackToChild(benchmark::State& state) { RawToChild(state, false); }
BENCHMARK(BM_RawLoopbackToChild)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The floor a join of these bytes meets on this disk: each 64 KiB written
// to a file of its own as it arrives, and one sync of them all at the end.
void BM_RawLoopbackToDisk(benchmark::State& state) { RawToChild(state, true); }
BENCHMARK(BM_RawLoopbackToDisk)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One event from a greeted peer until it waits in the incoming queue.
void BM_EventTransport(benchmark::State& state) {
  StartHost();
  uint32_t host = 0;
  ParseIpv4(kHost, &host);
  int fd = ConnectFromOwnAddress(host);  // from the host's own address, as it claims
  PeerHello hello{};
  hello.type = MSG_PEER_HELLO;
  GbkCopyToField(hello.greeting.ip, sizeof hello.greeting.ip, kHost);
  hello.greeting.identity = WireIdentity();
  hello.flag = 1;
  SendAll(fd, &hello, sizeof hello);
  std::vector<uint8_t> message(2 + sizeof(ChangeEvent), 0);
  uint16_t type = RENAME_BOARD;
  ChangeEvent event{};
  event.code = RENAME_BOARD;
  std::memcpy(message.data(), &type, 2);
  std::memcpy(message.data() + 2, &event, sizeof event);
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    SendAll(fd, message.data(), static_cast<int32_t>(message.size()));
    while (IncomingChangeCount() == 0) std::this_thread::yield();
    auto end = std::chrono::steady_clock::now();
    PopIncomingChange();
    double us = std::chrono::duration<double, std::micro>(end - start).count();
    micros.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  CloseSocket(fd);
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  }
}
BENCHMARK(BM_EventTransport)->UseManualTime()->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--join-child") == 0) return JoinChild(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "--raw-child") == 0) return RawChild(argv[2], argv[3]);
  if (argc >= 5 && std::strcmp(argv[1], "--disk-child") == 0)
    return RawChild(argv[2], argv[3], argv[4]);
  g_self = fs::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_hostFolder.empty()) fs::remove_all(g_hostFolder);
  return 0;
}
