// The analysis benches report each measured step as a share of one frame at
// 60 frames a second, beside Google Benchmark's own time.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

inline constexpr double kFrameMs = 1000.0 / 60.0;

inline void ReportShare(benchmark::State& state, std::chrono::steady_clock::duration spent) {
  const double ms = std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
  state.counters["share_of_16.7ms_pct"] = ms / kFrameMs * 100;
}

// Runs f once per iteration and reports the share of a frame it took.
template <class F>
void Timed(benchmark::State& state, F f) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) f();
  ReportShare(state, std::chrono::steady_clock::now() - start);
}
