// What one save of a case costs: the record alone (a moved or restyled card)
// and the record with its body (an edited card, as the autosave writes it),
// each to a workspace on the disk the temporary folder is on. The saving
// thread (the main one, for a click or a key) hands the bytes to the
// store's writer, which makes each file, syncs its data before the file
// takes its name and has the folder flushed after (store_writer.h).
// Measured: the saving thread's part, which is what a frame pays, the writer
// left to finish between saves outside the measure; a new case as the
// command makes it (record, body, timeline month, board); and the whole way
// to the disk, synced. Beside them, the same files replaced without any
// sync, as saves were before they had to last through a power cut.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"
#include "storage/store_writer.h"

namespace {

// A one-board workspace holding one case with a short body; removed when
// the benchmark ends.
struct SaveWorkspace {
  std::string dir;
  NodeRef ref{};

  SaveWorkspace() {
    char pattern[] = "/tmp/tessaly-bench-save-XXXXXX";
    dir = mkdtemp(pattern);
    // Opened as the start page opens a new workspace: one frame, one board.
    ClearWorkspaceStores();
    SetWorkspacePath((dir + "/ws.tqs").c_str());
    OpenWorkspaceHeader();
    LoadTimelineIndex();
    LoadWorkspace();
    ObjectKey key{};
    MakeObjectKey(kKindCaseNote, &key);
    auto body = std::make_unique<CaseBody>();
    std::strcpy(body->text, "正文的第一行\n第二行文字\n");
    ref = StoreNewCase("保存", &key, 1, 0, 0, std::move(body)).ref;
    // The rows that write the files themselves find them on the disk.
    FinishStoreWrites();
  }
  ~SaveWorkspace() {
    CloseWorkspaceHeader();
    ClearWorkspaceStores();
    std::filesystem::remove_all(dir);
  }
};

// The saving thread's part: each save is timed alone, the writer having
// made the one before (a frame's save does not queue behind the last
// frame's on a quiet disk).
void Save(benchmark::State& state, int mode) {
  SaveWorkspace ws;
  CaseRecord* record = GetCaseRecord(ws.ref);
  int32_t x = 0;
  for (auto _ : state) {
    record->x = ++x;
    if (SaveCaseRecord(mode, ws.ref) != kCaseOk) state.SkipWithError("the save failed");
    state.PauseTiming();
    FinishStoreWrites();
    state.ResumeTiming();
  }
}

void BM_SaveCaseRecord(benchmark::State& state) { Save(state, 0); }
void BM_SaveCaseWithBody(benchmark::State& state) { Save(state, 2); }

// Record and body until they are on the disk, synced.
void BM_SaveCaseWithBodySynced(benchmark::State& state) {
  SaveWorkspace ws;
  CaseRecord* record = GetCaseRecord(ws.ref);
  for (auto _ : state) {
    ++record->x;
    const StoreWriteMark mark = MarkStoreWrites();
    if (SaveCaseRecord(2, ws.ref) != kCaseOk || !FinishStoreWrites(mark))
      state.SkipWithError("the save failed");
  }
}

// The page faults the calling thread took so far: on some hypervisors each
// costs tens of microseconds, more than the code around it.
long ThreadPageFaults() {
  struct rusage usage {};
  ::getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// A new case on the board, as the new-case command stores it, on the saving
// thread; a fresh board outside the measure when one fills.
void BM_NewCase(benchmark::State& state) {
  SaveWorkspace ws;
  int board = 0;
  long faults = 0;
  for (auto _ : state) {
    ObjectKey key{};
    MakeObjectKey(kKindCaseNote, &key);
    const long before = ThreadPageFaults();
    if (StoreNewCase("新案例", &key, 1, 0, board, nullptr).status != kCaseOk)
      state.SkipWithError("the new case failed");
    faults += ThreadPageFaults() - before;
    state.PauseTiming();
    FinishStoreWrites();
    if (GetBoardRecord(0, board)->caseCount >= 100) {
      ObjectKey boardKey{};
      MakeObjectKey(kKindBoard, &boardKey);
      board = CreateBoard("板", &boardKey, -1, 0).ref.board;
      FinishStoreWrites();
    }
    state.ResumeTiming();
  }
  state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// The saving thread's part while the disk is busy with earlier saves: ten
// saves in a row without waiting, as a burst of moves or keys makes them.
void BM_TenSavesInARow(benchmark::State& state) {
  SaveWorkspace ws;
  CaseRecord* record = GetCaseRecord(ws.ref);
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      ++record->x;
      if (SaveCaseRecord(2, ws.ref) != kCaseOk) state.SkipWithError("the save failed");
    }
    state.PauseTiming();
    FinishStoreWrites();
    state.ResumeTiming();
  }
}

// The record and body replaced as a save replaces them, minus the syncs:
// a temporary beside each file, swapped in, the old one removed.
bool ReplaceUnsynced(const std::string& path, const void* data, size_t size) {
  const std::string os = OsPath(path), temporary = os + ".bench";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  if (::close(fd) != 0 || !written) return false;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, os.c_str(), RENAME_EXCHANGE) != 0) return false;
  return ::unlink(temporary.c_str()) == 0;
}

void BM_CaseWithBodyUnsynced(benchmark::State& state) {
  SaveWorkspace ws;
  CaseRecord* record = GetCaseRecord(ws.ref);
  const CaseBody* body = GetCaseBody(ws.ref);
  std::string recordPath, bodyPath;
  ObjectKeyToPath(record->ownKey.kind, &recordPath, &record->ownKey, 0);
  ObjectKeyToPath(record->ownKey.kind, &bodyPath, &record->ownKey, 1);
  for (auto _ : state) {
    ++record->x;
    if (!ReplaceUnsynced(recordPath, record, kCaseRecordSize) ||
        !ReplaceUnsynced(bodyPath, body, kCaseBodySize))
      state.SkipWithError("the write failed");
  }
}

// For comparison in the same run: the record written into its file in
// place, as saves once did (a kill half-way left the file torn).
void BM_RecordWrittenInPlace(benchmark::State& state) {
  SaveWorkspace ws;
  CaseRecord* record = GetCaseRecord(ws.ref);
  std::string path;
  ObjectKeyToPath(record->ownKey.kind, &path, &record->ownKey, 0);
  for (auto _ : state) {
    ++record->x;
    FILE* f = OpenFile(path, "rb+");
    if (!f || std::fwrite(record, 1, kCaseRecordSize, f) != kCaseRecordSize || std::fclose(f) != 0)
      state.SkipWithError("the write failed");
  }
}

// The rows that let the writer finish outside the measure pay a synced
// write per iteration that the timer does not see: a fixed count keeps
// their run to seconds instead of the thousands of syncs the minimum
// measured time would take.
BENCHMARK(BM_SaveCaseRecord)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_SaveCaseWithBody)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_SaveCaseWithBodySynced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewCase)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_TenSavesInARow)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_CaseWithBodyUnsynced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordWrittenInPlace)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
