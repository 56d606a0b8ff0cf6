// The merge of a received card body. MergeBodies for a small card, for a
// 60 KB body with 20 and with 500 word edits a side, and past the diff's
// bound on edits (1,500 a side), scattered and in lines or paragraphs of
// each side's own; the base of a criss-cross that merges the
// most versions a base takes; and, beside them, what the main thread
// spends on one received version of the 60 KB, 500-edit case now that its
// merge runs on a worker: the offer that takes the texts and starts it,
// and the offer that lands it. That figure is the frame's share, to be
// held well under a frame (16 ms). Last, how long a keystroke waits for
// the store's lock while a worker finds a criss-cross base and the autosave
// saves another card; and what the main thread spends landing a merge on
// one of ten cases waiting for room, whose file of waiting merges is
// written beside it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_cases.h"
#include "board/body/body_merge.h"
#include "board/cases/card_saves.h"
#include "board/cases/content_versions.h"
#include "board/cases/left_versions.h"
#include "board/cases/merge_in_flight.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/received_content.h"
#include "board/cases/stamp_bound.h"
#include "board/cases/waiting_merges_file.h"
#include "board/state/main_thread_tasks.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/store_writer.h"

namespace {

// Lines of words, a two-byte character among them, to about `bytes`.
std::string Body(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "w" + std::to_string(i);
    text += (i % 9 == 8) ? "\n" : (i % 5 == 4 ? "\xD6\xD0 " : " ");
  }
  return text + "\n\n\n";
}

// `text` with `edits` of its words replaced by side-marked ones (a few put
// in beside them), at places drawn from `seed`.
std::string Edited(const std::string& text, int edits, char side, unsigned seed) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == 'w' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n')) starts.push_back(i);
  std::mt19937 random(seed);
  std::vector<bool> chosen(starts.size(), false);
  for (int n = 0; n < edits && n < static_cast<int>(starts.size()); ++n) {
    size_t k = random() % starts.size();
    while (chosen[k]) k = (k + 1) % starts.size();
    chosen[k] = true;
  }
  std::string out;
  size_t from = 0;
  int n = 0;
  for (size_t k = 0; k < starts.size(); ++k) {
    if (!chosen[k]) continue;
    out.append(text, from, starts[k] - from);
    out += std::string(1, side) + std::to_string(n) + (n % 4 == 3 ? " new" : "");
    ++n;
    from = text.find_first_of(" \n", starts[k]);
  }
  out.append(text, from, std::string::npos);
  return out;
}

struct Case3 {
  std::string base, mine, theirs;
};

Case3 Texts(size_t bytes, int edits) {
  Case3 c;
  c.base = Body(bytes);
  c.mine = Edited(c.base, edits, 'm', 1);
  c.theirs = Edited(c.base, edits, 't', 2);
  return c;
}

void BM_MergeBodies(benchmark::State& state) {
  const Case3 c = Texts(static_cast<size_t>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state)
    benchmark::DoNotOptimize(MergeBodies(c.base, c.mine, c.theirs, c.mine.size() / 2, BothChanged::kLesserFirst));
  state.counters["bytes"] = static_cast<double>(c.base.size());
}
BENCHMARK(BM_MergeBodies)
    ->ArgNames({"bytes", "edits"})
    ->Args({1000, 5})
    ->Args({60000, 20})
    ->Args({60000, 500})
    ->Args({60000, 1500})  // past the diff's bound of 2,000 units changed
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 60 KB body of lines of 8 words whose sides each replaced 3 words in
// every other line, mine the even lines and theirs the odd (1,500 words a
// side, past the word diff's bound: matched by lines); with `paragraphs`,
// 4,000 lines of 2 words, an empty line after every 10, and each side
// replacing a word in every line of every other paragraph (too many lines
// changed for the line diff: matched by paragraphs).
Case3 LinesApart(bool paragraphs) {
  const int lines = paragraphs ? 4000 : 1000, words = paragraphs ? 2 : 8, every = paragraphs ? 10 : 1;
  Case3 c;
  for (int i = 0; i < lines; ++i) {
    const bool mineLine = (i / every) % 2 == 0;
    for (int j = 0; j < words; ++j) {
      const std::string word = "w" + std::to_string(i) + "x" + std::to_string(j) + " ";
      const bool mineWord = paragraphs ? j == 0 : j < 3, theirWord = paragraphs ? j == 1 : j >= 5;
      c.base += word;
      c.mine += mineLine && mineWord ? "m" + word : word;
      c.theirs += !mineLine && theirWord ? "t" + word : word;
    }
    for (std::string* text : {&c.base, &c.mine, &c.theirs}) {
      *text += "\n";
      if (paragraphs && i % every == every - 1) *text += "\n";
    }
  }
  return c;
}

void BM_MergeBodiesLinesApart(benchmark::State& state) {
  const Case3 c = LinesApart(state.range(0) != 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(MergeBodies(c.base, c.mine, c.theirs, c.mine.size() / 2, BothChanged::kLesserFirst));
  state.counters["bytes"] = static_cast<double>(c.base.size());
}
BENCHMARK(BM_MergeBodiesLinesApart)->ArgName("paragraphs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

ContentAncestry Ancestry(std::initializer_list<uint64_t> stamps) {
  ContentAncestry a;
  for (uint64_t s : stamps) a.stamps[a.count++] = s;
  return a;
}

ObjectKey BenchKey(int kind) {
  ObjectKey key{};
  MakeObjectKey(kind, &key);
  return key;
}

// Twenty copies each put a word in a 60 KB body at once; here took all of
// them, the peer sixteen: the base of the two merges the latest common
// versions, as many as a base takes. Noted under `key`; the texts and the
// ancestry the base is asked for.
struct CrissCross {
  std::string mine, theirs;
  ContentAncestry ancestry;
};
CrissCross NoteCrissCross(const ObjectKey& key) {
  const std::string start = Body(60000);
  NoteContentVersion(key, 10, 0, start, true);
  std::string all = start;
  for (int i = 1; i <= 20; ++i) {
    const std::string line = "w" + std::to_string(i * 90) + " ";
    std::string body = start;
    body.insert(body.find(line), "X" + std::to_string(i) + " ");
    all.insert(all.find(line), "X" + std::to_string(i) + " ");
    NoteReceivedContentVersion(key, 100 + static_cast<uint64_t>(i), Ancestry({10}), body, true);
  }
  for (uint64_t s = 102; s <= 120; ++s) NoteContentMerged(key, 101, s);
  CrissCross c;
  c.mine = "mine\n" + all;
  NoteContentVersion(key, 1000, 101, c.mine, true, true);
  NoteReceivedContentVersion(key, 1500, Ancestry({116, 117, 118, 119, 120, 10}), all, false);
  c.theirs = all + "theirs\n";
  c.ancestry = Ancestry({1500, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115});
  return c;
}

void BM_CrissCrossBase(benchmark::State& state) {
  ForgetContentVersions();
  const ObjectKey key = BenchKey(kKindCaseObject);
  const CrissCross c = NoteCrissCross(key);
  for (auto _ : state) benchmark::DoNotOptimize(ContentBaseFor(key, 1000, 2000, c.ancestry, c.mine, c.theirs));
  ForgetContentVersions();
}
BENCHMARK(BM_CrissCrossBase)->Unit(benchmark::kMillisecond)->UseRealTime();

struct MergeWorkspace {
  std::string dir;
  NodeRef ref{};
  MergeWorkspace() {
    dir = MakeBenchWorkspace("merge");
    AddBenchCase(0, 0, 0);
    ref = NodeRef{kNodeCase, 0, 0, 0};
  }
  ~MergeWorkspace() {
    FinishStoreWrites();
    std::filesystem::remove_all(dir);
  }
};

// One received version of the 60 KB case with 500 edits a side: here a
// version of its own saved since the one both hold, the peer's made from
// that one. Timed on the main thread: the offer that starts the merge and
// the offer that lands it (merged, written, saved), not the merge between.
MergeWorkspace& TheWorkspace() {
  static MergeWorkspace workspace;
  return workspace;
}

void BM_ReceivedVersionMainThread(benchmark::State& state) {
  MergeWorkspace& workspace = TheWorkspace();
  const Case3 c = Texts(60000, 500);
  CaseRecord* record = GetCaseRecord(workspace.ref);
  CaseBody* body = GetCaseBody(workspace.ref);
  const ObjectKey key = record->ownKey;
  auto theirsRecord = std::make_unique<CaseRecord>(*record);
  auto theirsBody = std::make_unique<CaseBody>();
  std::memcpy(theirsBody->text, c.theirs.data(), c.theirs.size());
  double mostMs = 0;
  for (auto _ : state) {
    const uint64_t now = StampClockNow();
    {
      CriticalSectionGuard guard(g_caseStoreLock);
      ForgetKeptCases();
      std::memset(body->text, 0, sizeof body->text);
      std::memcpy(body->text, c.mine.data(), c.mine.size());
      record->contentStamp = now - 2000;
      NoteContentVersion(key, now - 3000, 0, c.base, true);
      NoteContentVersion(key, now - 2000, now - 3000, c.mine, true, true);
    }
    theirsRecord->contentStamp = now - 1000;
    const ReceivedContent received{*theirsRecord, *theirsBody, true, false, Ancestry({now - 3000}), 0};

    const auto t0 = std::chrono::steady_clock::now();
    const ContentLanding started = LandReceivedContent(workspace.ref, received);
    const auto t1 = std::chrono::steady_clock::now();
    FinishMerges();
    const auto t2 = std::chrono::steady_clock::now();
    const ContentLanding landed = LandReceivedContent(workspace.ref, received);
    const auto t3 = std::chrono::steady_clock::now();
    if (started != ContentLanding::kMerging || landed != ContentLanding::kLanded) {
      state.SkipWithError("the received version did not merge beside the frames");
      break;
    }
    const double seconds = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
    mostMs = std::max({mostMs, std::chrono::duration<double, std::milli>(t1 - t0).count(),
                       std::chrono::duration<double, std::milli>(t3 - t2).count()});
    state.SetIterationTime(seconds);
    FinishStoreWrites();
  }
  // The longer of the two offers: what one frame waits at most.
  state.counters["most_frame_ms"] = mostMs;
  ForgetKeptCases();
}
BENCHMARK(BM_ReceivedVersionMainThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Ten cases of 60 KB wait for room, each with the versions its base is
// found from (24 of its own, as many bytes as are noted of a case) and a
// version kept to merge: a file of waiting merges of about 16 MB. Room is
// made for the first and its merge is done on a worker. Timed on the main
// thread: the frame step that lands it (merged, noted, the file of waiting
// merges queued, the content saved), which must not wait for that file.
void BM_WaitingCaseLandingMainThread(benchmark::State& state) {
  TheWorkspace();  // the workspace the cases are made in
  constexpr int kWaiting = 10;
  static const std::vector<NodeRef> refs = [] {
    std::vector<NodeRef> made;
    for (int i = 0; i < kWaiting; ++i) {
      ObjectKey key = BenchKey(kKindCaseObject);
      made.push_back(StoreNewCase("等待的案例", &key, 1, 0, 0, std::make_unique<CaseBody>()).ref);
    }
    return made;
  }();
  RestoreWaitingMerges();  // the file of the workspace is written
  const Case3 c = Texts(60000, 20);
  std::vector<std::string> own;
  for (unsigned v = 0; v < 24; ++v) own.push_back(Edited(c.base, 1, 'v', 10 + v));
  double mostMs = 0;
  for (auto _ : state) {
    ForgetLeftVersions();
    ForgetContentVersions();
    const uint64_t now = StampClockNow();
    for (const NodeRef& ref : refs) {
      const ObjectKey key = GetCaseRecord(ref)->ownKey;
      {
        CriticalSectionGuard guard(g_caseStoreLock);
        CaseBody* body = GetCaseBody(ref);
        std::memset(body->text, 0, sizeof body->text);
        std::memcpy(body->text, c.base.data(), c.base.size());
        GetCaseRecord(ref)->contentStamp = now - 100;
      }
      for (size_t v = 0; v < own.size(); ++v) NoteContentVersion(key, now - 200 + v, v ? now - 201 + v : 0, own[v], true, true);
      NoteContentVersion(key, now - 100, now - 200 + own.size() - 1, c.base, true, true);
      WaitForRoom(key, ref, OverflowRefusal::kBoardFull, 1);
      KeepLeftVersion(LeftVersion{ref, key, now - 50, Ancestry({now - 100}), c.theirs, 0x7F000002u, {}}, now - 100);
    }
    SaveWaitingMerges();
    FinishStoreWrites();
    MergeVersionsKeptFor(GetCaseRecord(refs[0])->ownKey, refs[0], nullptr);
    FinishMerges();

    const auto t0 = std::chrono::steady_clock::now();
    const bool underWay = LeftMergesUnderWay();
    const auto t1 = std::chrono::steady_clock::now();
    if (underWay || std::string(GetCaseBody(refs[0])->text) == c.base) {
      state.SkipWithError("the waiting case's version did not land");
      break;
    }
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    mostMs = std::max(mostMs, ms);
    state.SetIterationTime(ms / 1000);
    FinishStoreWrites();
    RunMainThreadTasks();
  }
  state.counters["most_frame_ms"] = mostMs;
  state.counters["file_mb"] = static_cast<double>(StoreFileLength(WaitingMergesPath())) / (1 << 20);
  ForgetLeftVersions();
  ForgetContentVersions();
  ForgetKeptCases();
  FinishStoreWrites();
}
BENCHMARK(BM_WaitingCaseLandingMainThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

// A keystroke while a merge's worker finds the base of a criss-cross. The
// autosave saves another card meanwhile: under the store's lock its save
// asks for the versions noted, so whatever holds their lock holds the
// autosave, and the keystroke waits for the store's lock behind it. Timed:
// the keystroke's wait for that lock, to be held well under a frame.
void BM_KeystrokeWhileCrissCrossBase(benchmark::State& state) {
  MergeWorkspace& workspace = TheWorkspace();
  ForgetContentVersions();
  const ObjectKey key = BenchKey(kKindCaseObject);
  const CrissCross c = NoteCrissCross(key);
  double mostMs = 0;
  for (auto _ : state) {
    std::atomic<bool> finding{false}, saving{false};
    std::thread worker([&] {
      finding = true;
      benchmark::DoNotOptimize(ContentBaseFor(key, 1000, 2000, c.ancestry, c.mine, c.theirs));
    });
    while (!finding) std::this_thread::yield();
    // Long enough for the worker to be inside the search: it takes seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::thread autosave([&] {
      CriticalSectionGuard guard(g_caseStoreLock);
      saving = true;
      benchmark::DoNotOptimize(SaveChangedContentWithLockHeld(workspace.ref));
    });
    while (!saving) std::this_thread::yield();
    const auto t0 = std::chrono::steady_clock::now();
    { CriticalSectionGuard keystroke(g_caseStoreLock); }
    const auto t1 = std::chrono::steady_clock::now();
    autosave.join();
    worker.join();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    mostMs = std::max(mostMs, ms);
    state.SetIterationTime(ms / 1000);
    FinishStoreWrites();
  }
  state.counters["most_wait_ms"] = mostMs;
  ForgetContentVersions();
}
BENCHMARK(BM_KeystrokeWhileCrissCrossBase)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
