// A card's value sync across a board of 100 cards, as peers receive it:
// the events the command sends (one per target it changed) and the time a
// peer takes to apply them, one a frame, beside the single sync event that
// a peer repeating the walk and copy applies. "frames_s" is the events at
// one a frame of 60 per second: how long the copies differ.
//
// Run: bench_value_sync.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_cases.h"
#include "board/cards/case_view.h"
#include "board/cases/value_sync.h"
#include "board/state/board_load_progress.h"
#include "collab/apply_change.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/peer_value_sync.h"

namespace {

constexpr int kCases = 100;
constexpr int kValues = 12;

struct SyncBoard {
  std::string dir;
  NodeRef source{0, 0, 0, 0};
  std::unique_ptr<CCaseView> card;
  std::vector<std::vector<uint8_t>> before;  // every record before the sync

  SyncBoard() {
    dir = MakeBenchWorkspace("value-sync");
    for (int i = 0; i < kCases; ++i) AddBenchCase(0, 0, i);
    for (int i = 0; i < kCases; ++i) GetCaseRecord(NodeRef{0, 0, 0, i})->valueCount = 0;
    CaseRecord* r = GetCaseRecord(source);
    for (int j = 0; j < kValues; ++j) {
      std::snprintf(r->valueNames[j], sizeof r->valueNames[j], "指标%02d", j);
      r->overlayValues[j].amount = 10 * j;
    }
    r->valueCount = kValues;
    card = std::make_unique<CCaseView>(0, 0, 0, source);
    for (int i = 0; i < kCases; ++i) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(GetCaseRecord(NodeRef{0, 0, 0, i}));
      before.emplace_back(bytes, bytes + offsetof(CaseRecord, bodyLinkWord));
    }
    SetBoardLoadProgress(100);
    g_peerCount = 1;
  }
  // The card outlives the image pool's statics at exit: left to the process.
  ~SyncBoard() {
    (void)card.release();
    std::filesystem::remove_all(dir);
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

// The events of one sync, each applied as a peer's frame applies it.
void BM_ValueSyncEventPerTarget(benchmark::State& state) {
  SyncBoard& board = Board();
  const std::vector<ChangeEvent> sent = board.Sent();
  for (auto _ : state) {
    state.PauseTiming();
    board.Restore();
    state.ResumeTiming();
    for (const ChangeEvent& event : sent) ApplyChange(IncomingChange{event, {}});
  }
  state.counters["events"] = static_cast<double>(sent.size());
  state.counters["frames_s"] = static_cast<double>(sent.size()) / 60.0;
}
BENCHMARK(BM_ValueSyncEventPerTarget)->Unit(benchmark::kMillisecond);

// The single sync event of a peer that repeats the walk and copy.
void BM_ValueSyncSingleEvent(benchmark::State& state) {
  SyncBoard& board = Board();
  ChangeEvent sync = board.Sent().front();
  std::memset(sync.move, 0, sizeof sync.move);  // no mark: repeated as a copy
  for (auto _ : state) {
    state.PauseTiming();
    board.Restore();
    state.ResumeTiming();
    ApplyChange(IncomingChange{sync, {}});
  }
  state.counters["events"] = 1;
  state.counters["frames_s"] = 1.0 / 60.0;
}
BENCHMARK(BM_ValueSyncSingleEvent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
