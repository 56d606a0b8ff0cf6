// Where a benchmark writes the pictures people look at: the benchmarks'
// build folder, whatever folder the program was started in.
#pragma once

#include <string>

inline std::string BenchShotPath(const std::string& name) {
  return std::string(TESSALY_BENCH_SHOT_DIR) + "/" + name;
}
