// A card's value sync across a board of 100 cards, as peers receive it:
// the events the command sends (the source's names once, as a table, then
// as many targets to an event as fit) and the time a peer takes to apply
// them, one a frame, beside the single sync event that a peer repeating the
// walk and copy applies. Arguments: the source's value count, and whether
// every target starts with that many values of its own (1) or none (0); the
// largest lists are 30 values with names that fill their field and whole
// stacked entries. Counters: "events"; "per_target", events per target
// case (99); "frames_s", the events at one a frame of 60 per second;
// "land_s", measured: from the first event's frame to the end of the last
// event's apply, one event a frame of 1/60 s (an apply longer than a frame
// delays the next): how long the copies differ; "worst_ms", the longest one
// event took to apply (a frame's share); "cpu_ms", the main thread's time
// for them all.
//
// Run: bench_value_sync --benchmark_repetitions=3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "bench_cases.h"
#include "board/cards/case_view.h"
#include "board/cases/value_order.h"
#include "board/cases/value_sync.h"
#include "board/state/board_load_progress.h"
#include "collab/apply_change.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/peer_value_sync.h"
#include "storage/store_writer.h"

namespace {

constexpr int kCases = 100;

// Value j of a list of `count`: short names for a small list, names that
// fill their field and whole entries for the largest.
void GiveValues(CaseRecord& r, int count, const char* prefix) {
  const bool largest = count == kNamedValues;
  for (int j = 0; j < count; ++j) {
    if (largest)
      std::snprintf(r.valueNames[j], sizeof r.valueNames[j], "%s-values-%04u", prefix, static_cast<unsigned>(j) % 10000u);
    else
      std::snprintf(r.valueNames[j], sizeof r.valueNames[j], "指标%02d", j);
    r.values[j] = j;
    r.overlayValues[j].amount = 10 * j;
    if (largest)
      for (size_t k = 0; k < sizeof r.overlayValues[j].unused; ++k)
        r.overlayValues[j].unused[k] = static_cast<uint8_t>(j + k + 1);
    r.valueCount = static_cast<uint16_t>(j + 1);
    GiveNewValueId(r, j);
  }
}

struct SyncBoard {
  std::string dir;
  NodeRef source{0, 0, 0, 0};
  std::unique_ptr<CCaseView> card;
  std::vector<std::vector<uint8_t>> before;  // every record before the sync

  SyncBoard() {
    dir = MakeBenchWorkspace("value-sync");
    for (int i = 0; i < kCases; ++i) AddBenchCase(0, 0, i);
    card = std::make_unique<CCaseView>(0, 0, 0, source);
    SetBoardLoadProgress(100);
    g_peerCount = 1;
  }
  // The card outlives the image pool's statics at exit: left to the process.
  ~SyncBoard() {
    (void)card.release();
    FinishStoreWrites();
    std::filesystem::remove_all(dir);
  }
  // The source with `values` values; every target with as many of its own,
  // or none.
  void Shape(int values, bool targetsHoldValues) {
    before.clear();
    for (int i = 0; i < kCases; ++i) {
      CaseRecord* r = GetCaseRecord(NodeRef{0, 0, 0, i});
      r->valueCount = 0;
      if (i == source.slot) GiveValues(*r, values, "src");
      else if (targetsHoldValues) GiveValues(*r, values, "tgt");
      const auto* bytes = reinterpret_cast<const uint8_t*>(r);
      before.emplace_back(bytes, bytes + offsetof(CaseRecord, bodyLinkWord));
    }
  }
  void Restore() const {
    for (int i = 0; i < kCases; ++i)
      std::memcpy(GetCaseRecord(NodeRef{0, 0, 0, i}), before[i].data(), before[i].size());
  }
  // What the command sends, made on the records as they were before it.
  std::vector<ChangeEvent> Sent() const {
    Restore();
    QueueValueSyncChanges(CollectAndSyncBoard(*card));
    std::vector<ChangeEvent> out;
    while (const QueuedChange* head = g_outgoingChanges.Head()) {
      out.push_back(head->event);
      g_outgoingChanges.PopHead();
    }
    return out;
  }
};

SyncBoard& Board() {
  static SyncBoard board;
  return board;
}

using Clock = std::chrono::steady_clock;
constexpr double kFrameS = 1.0 / 60.0;

// The main thread's own time, the saves' disk work on the writer aside.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The events of one sync, each applied as a peer's frame applies it.
void BM_ValueSyncEvents(benchmark::State& state) {
  SyncBoard& board = Board();
  board.Shape(static_cast<int>(state.range(0)), state.range(1) != 0);
  const std::vector<ChangeEvent> sent = board.Sent();
  double worst = 0, land = 0, cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    board.Restore();
    FinishStoreWrites();
    state.ResumeTiming();
    // One event a frame, the frame's rest waited out as the frame loop
    // does: the store's writer lands the saves meanwhile, as in the program.
    const Clock::time_point first = Clock::now();
    const double cpuBefore = ThreadCpuSeconds();
    for (const ChangeEvent& event : sent) {
      const Clock::time_point start = Clock::now();
      ApplyChange(IncomingChange{event, {}});
      const Clock::time_point end = Clock::now();
      worst = std::max(worst, std::chrono::duration<double>(end - start).count());
      std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(kFrameS)));
      land = std::chrono::duration<double>(end - first).count();
    }
    cpu = ThreadCpuSeconds() - cpuBefore;
  }
  state.counters["events"] = static_cast<double>(sent.size());
  state.counters["per_target"] = static_cast<double>(sent.size()) / (kCases - 1);
  state.counters["frames_s"] = static_cast<double>(sent.size()) * kFrameS;
  state.counters["worst_ms"] = worst * 1000;
  state.counters["cpu_ms"] = cpu * 1000;
  state.counters["land_s"] = land;
}
BENCHMARK(BM_ValueSyncEvents)
    ->ArgNames({"values", "full"})
    ->Args({12, 0})
    ->Args({kNamedValues, 0})
    ->Args({kNamedValues, 1})
    ->Unit(benchmark::kMillisecond);

// The single sync event of a peer that repeats the walk and copy.
void BM_ValueSyncSingleEvent(benchmark::State& state) {
  SyncBoard& board = Board();
  board.Shape(static_cast<int>(state.range(0)), state.range(1) != 0);
  ChangeEvent sync = board.Sent().front();
  std::memset(sync.move, 0, sizeof sync.move);  // no mark: repeated as a copy
  for (auto _ : state) {
    state.PauseTiming();
    board.Restore();
    FinishStoreWrites();
    state.ResumeTiming();
    ApplyChange(IncomingChange{sync, {}});
  }
  state.counters["events"] = 1;
  state.counters["frames_s"] = kFrameS;
}
BENCHMARK(BM_ValueSyncSingleEvent)
    ->ArgNames({"values", "full"})
    ->Args({12, 0})
    ->Args({kNamedValues, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
