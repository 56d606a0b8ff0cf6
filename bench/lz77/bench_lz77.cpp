// The LZ77 block codec beside zlib (levels 1 and 6) and LZ4 on the same
// 64 KB blocks. Throughput counts uncompressed bytes in both directions;
// "size" is the compressed length (0 for the LZ77 codec means "not
// shorter": such a block is stored raw and never decoded).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench_blocks.h"
#include "zip/lz77.h"

namespace {

// Index 0, 1 and 2 here match the values from DenseRange(0, 2) and the first ArgsProduct list.
constexpr BlockKind kKinds[] = {BlockKind::kExecutable, BlockKind::kCaseRecord,
                                BlockKind::kRandom};

// Requires range(0) to be 0, 1 or 2, because it is used as a plain array index.
BlockKind KindArg(const benchmark::State& state) {
  return kKinds[static_cast<size_t>(state.range(0))];
}

// Throughput is iterations × uncompressed size (65536 per pass) for both compress and decompress,
// so the two directions compare on one scale. "size" comes from the last pass, and the label
// reads, for example, "elf 65536".
void Finish(benchmark::State& state, const std::vector<uint8_t>& block, size_t size) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(block.size()));
  state.counters["size"] = static_cast<double>(size);
  state.SetLabel(std::string(BlockName(KindArg(state))) + " " + std::to_string(block.size()));
}

void Lz77Compress(benchmark::State& state) {
  const std::vector<uint8_t>& block = BenchBlock(KindArg(state));
  CCompressLZ77 codec;
  std::vector<uint8_t> out(block.size() + 8);
  int32_t n = 0;
  for (auto _ : state) {
    n = codec.Compress(block.data(), static_cast<int32_t>(block.size()), out.data(),
                       static_cast<int32_t>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  // A non-positive result from Compress is shown as size 0.
  Finish(state, block, static_cast<size_t>(std::max(n, 0)));
}

void Lz77Decompress(benchmark::State& state) {
  const std::vector<uint8_t>& block = BenchBlock(KindArg(state));
  CCompressLZ77 codec;
  std::vector<uint8_t> stream(block.size() + 8);
  // Compresses once, outside the timed loop, so the loop measures only Decompress.
  const int32_t n = codec.Compress(block.data(), static_cast<int32_t>(block.size()),
                                   stream.data(), static_cast<int32_t>(stream.size()));
  if (n <= 0) {
    state.SkipWithError("not shorter: stored raw");
    // After SkipWithError the loop runs no iterations. It is still entered so the run ends
    // normally.
    for (auto _ : state) {
    }
    return;
  }
  std::vector<uint8_t> out(block.size());
  for (auto _ : state) {
    const bool ok = codec.Decompress(out.data(), static_cast<int32_t>(out.size()), stream.data(), n);
    benchmark::DoNotOptimize(ok);
    // Makes the writes into `out` count as observed, so repeated identical decoding is not
    // optimised away.
    benchmark::ClobberMemory();
  }
  // Checks the output of the last timed pass, after timing has ended.
  if (out != block) state.SkipWithError("round trip differs");
  Finish(state, block, static_cast<size_t>(n));
}

void ZlibCompress(benchmark::State& state) {
  const std::vector<uint8_t>& block = BenchBlock(KindArg(state));
  // range(1) is the zlib level, 1 or 6, taken from ArgsProduct.
  const int level = static_cast<int>(state.range(1));
  std::vector<uint8_t> out(compressBound(block.size()));
  uLongf n = 0;
  for (auto _ : state) {
    // compress2 overwrites n with the compressed length, so n must be reset to the capacity on
    // every pass. Otherwise the second pass would see the first pass's length as its buffer size.
    n = out.size();
    compress2(out.data(), &n, block.data(), block.size(), level);
    benchmark::DoNotOptimize(n);
  }
  Finish(state, block, n);
}

void ZlibDecompress(benchmark::State& state) {
  const std::vector<uint8_t>& block = BenchBlock(KindArg(state));
  const int level = static_cast<int>(state.range(1));
  std::vector<uint8_t> stream(compressBound(block.size()));
  uLongf n = stream.size();
  // The stream is made once at the same level as the compress run, and its length n feeds both
  // uncompress and the "size" counter.
  compress2(stream.data(), &n, block.data(), block.size(), level);
  std::vector<uint8_t> out(block.size());
  for (auto _ : state) {
    // Reset on every pass for the same reason: uncompress overwrites it with the bytes produced.
    uLongf produced = out.size();
    const int rc = uncompress(out.data(), &produced, stream.data(), n);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  if (out != block) state.SkipWithError("round trip differs");
  Finish(state, block, n);
}

void Lz4Compress(benchmark::State& state) {
  const std::vector<uint8_t>& block = BenchBlock(KindArg(state));
  // LZ4_compressBound gives the worst-case output size, so the compressor is never short of room.
  std::vector<char> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(block.size()))));
  int n = 0;
  for (auto _ : state) {
    n = LZ4_compress_default(reinterpret_cast<const char*>(block.data()), out.data(),
                             static_cast<int>(block.size()), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  Finish(state, block, static_cast<size_t>(n));
}

void Lz4Decompress(benchmark::State& state) {
  const std::vector<uint8_t>& block = BenchBlock(KindArg(state));
  std::vector<char> stream(static_cast<size_t>(LZ4_compressBound(static_cast<int>(block.size()))));
  const int n = LZ4_compress_default(reinterpret_cast<const char*>(block.data()), stream.data(),
                                     static_cast<int>(block.size()), static_cast<int>(stream.size()));
  std::vector<uint8_t> out(block.size());
  for (auto _ : state) {
    // LZ4_decompress_safe is given both the stream length and the room in `out`.
    const int produced = LZ4_decompress_safe(stream.data(), reinterpret_cast<char*>(out.data()), n,
                                             static_cast<int>(out.size()));
    benchmark::DoNotOptimize(produced);
    benchmark::ClobberMemory();
  }
  if (out != block) state.SkipWithError("round trip differs");
  Finish(state, block, static_cast<size_t>(n));
}

}  // namespace

// Each DenseRange registration runs three blocks, and each zlib ArgsProduct runs 3 × 2 = 6.
// Results print in registration order: all compressors first, then all decompressors.
BENCHMARK(Lz77Compress)->DenseRange(0, 2);
BENCHMARK(ZlibCompress)->ArgsProduct({{0, 1, 2}, {1, 6}});
BENCHMARK(Lz4Compress)->DenseRange(0, 2);
BENCHMARK(Lz77Decompress)->DenseRange(0, 2);
BENCHMARK(ZlibDecompress)->ArgsProduct({{0, 1, 2}, {1, 6}});
BENCHMARK(Lz4Decompress)->DenseRange(0, 2);

BENCHMARK_MAIN();
