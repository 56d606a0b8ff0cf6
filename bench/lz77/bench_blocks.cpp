/*
 * Builds the three fixed 64 KB inputs that the codec benchmarks share. One comes from this
 * program's own executable file. One is a zero-filled record with seeded pseudo-random text and
 * numbers written at fixed offsets. One is seeded noise. BenchBlock keeps each block in a
 * function-local static and hands out const references, so every benchmark sees the same bytes for
 * the whole run.
 */
#include "bench_blocks.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/coding.h"

namespace {

// Every block is this size, except that an executable of 64 KB or less is returned whole.
constexpr size_t kBlock = 65536;

std::vector<uint8_t> ExecutableBlock() {
  std::vector<uint8_t> file;
  // Reads the running program's file through the Linux /proc link, 64 KB at a time, until fread
  // returns 0.
  if (FILE* f = std::fopen("/proc/self/exe", "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
    std::fclose(f);
  }
  // An unreadable file aborts. Because BenchBlock builds all three blocks on its first call, this
  // happens on the first request for any kind.
  if (file.empty()) {
    std::fprintf(stderr, "cannot read /proc/self/exe\n");
    std::abort();
  }
  // A release build of this program can be a little under 64 KB: then the
  // whole file is the block, rather than padding it with made-up bytes.
  if (file.size() <= kBlock) return file;
  // Starts at half the file, rounded down to a multiple of 4096. For example, a 1,000,000-byte
  // file gives 500,000 & ~4095 = 499,712.
  size_t start = (file.size() / 2) & ~size_t{4095};
  // Keeps the slice inside the file. A 70,000-byte file gives 32,768 + 65,536 > 70,000, so the
  // start becomes 4,464.
  if (start + kBlock > file.size()) start = file.size() - kBlock;
  return {file.begin() + static_cast<std::ptrdiff_t>(start),
          file.begin() + static_cast<std::ptrdiff_t>(start + kBlock)};
}

// The caller must leave room for the written bytes at `at`; the byte order is whatever
// coding::PutU32 and PutU16 use.
void Put32(std::vector<uint8_t>& r, size_t at, uint32_t v) { coding::PutU32(&r[at], v); }
void Put16(std::vector<uint8_t>& r, size_t at, uint16_t v) { coding::PutU16(&r[at], v); }
void PutText(std::vector<uint8_t>& r, size_t at, size_t field, const std::string& text) {
  // Copies at most field - 1 bytes. Since the record starts zeroed, the field's last byte stays 0
  // and ends the text. Truncation counts bytes, so a multi-byte character can be cut.
  std::memcpy(&r[at], text.data(), std::min(text.size(), field - 1));
}

// A well-used case: title, named values, markers, a hundred content slots
// (files, images, web links with their page titles) and seventy links.
std::vector<uint8_t> CaseRecordBlock() {
  // Offsets never written stay zero, and so do the tails of text fields.
  std::vector<uint8_t> r(kBlock, 0);
  // The fixed seed makes the block the same on every run, as long as the sequence of rng() calls
  // stays the same. Reordering any call changes the later bytes.
  std::mt19937 rng(1234);
  const char* words[] = {"供应链", "风险", "评估", "项目", "进度", "客户", "合同", "交付",
                         "质量", "审核", "会议纪要", "需求", "变更", "预算", "采购", "测试",
                         "报告", "计划", "部署", "服务器", "report", "draft", "final",
                         "meeting", "notes", "2023", "Q3", "v2"};
  // Each word takes two draws: one to pick the word and one that adds a space about one time in
  // three.
  auto phrase = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s += words[rng() % (sizeof words / sizeof words[0])];
      if (rng() % 3 == 0) s += " ";
    }
    return s;
  };
  Put32(r, 0, 65536);
  r[4] = 1;
  r[5] = 2;
  Put32(r, 8, 20230914);
  Put32(r, 16, 1840);
  Put32(r, 24, 960);
  r[140] = 12;
  Put16(r, 2010, 12);
  // Twelve 16-byte text slots start at 2012, and twelve 4-byte numbers below 10000 start at 2492.
  for (int v = 0; v < 12; ++v) {
    PutText(r, 2012 + v * 16, 16, phrase(2));
    Put32(r, 2492 + v * 4, static_cast<uint32_t>(rng() % 10000));
  }
  Put16(r, 2612, 106);
  Put16(r, 2614, 3);
  Put32(r, 2628, 0xFFFFFFFFu);
  Put32(r, 2632, 0xFFFFFFFFu);
  PutText(r, 2676, 160, "项目风险评估：供应链中断与交付延期");
  Put16(r, 2640, 20);
  // Twenty entries with a 20-byte stride: 16 bytes of text, then two 16-bit numbers below 800 and
  // below 600. They end at 3236.
  for (int m = 0; m < 20; ++m) {
    PutText(r, 2836 + m * 20, 16, phrase(1));
    Put16(r, 2836 + m * 20 + 16, static_cast<uint16_t>(rng() % 800));
    Put16(r, 2836 + m * 20 + 18, static_cast<uint16_t>(rng() % 600));
  }
  // A hundred 516-byte slots start at 3836 and end at 55436, below the link tables at 58800. Each
  // holds a 4-byte type, 256 bytes of text and 256 bytes of target.
  for (int s = 0; s < 100; ++s) {
    const size_t at = 3836 + static_cast<size_t>(s) * 516;
    const uint32_t types[] = {4113, 4114, 4128};
    const uint32_t type = types[rng() % 3];
    Put32(r, at, type);
    PutText(r, at + 4, 256, phrase(6 + static_cast<int>(rng() % 10)));
    // Type 4128 gets a web-address-shaped target. The other types get a path ending in .jpg for
    // 4114 and .docx otherwise.
    std::string target = type == 4128 ? "https://intranet.example.cn/docs/" + std::to_string(rng() % 100000) +
                                            "/" + phrase(2) + ".html"
                                      : "D:\\工作\\项目资料\\" + phrase(3) + (type == 4114 ? ".jpg" : ".docx");
    PutText(r, at + 260, 256, target);
  }
  // The 70 links fill four parallel tables with a 16-byte stride, at 58804, 59924, 61044 and
  // 62164. Each table is 1120 bytes, so the last one ends at 63284.
  Put32(r, 58800, 70);
  for (int l = 0; l < 70; ++l) {
    for (int b = 0; b < 16; ++b) r[58804 + l * 16 + b] = static_cast<uint8_t>(rng());
    Put32(r, 59924 + l * 16 + 4, 0);
    Put32(r, 59924 + l * 16 + 8, static_cast<uint32_t>(rng() % 80));
    Put32(r, 59924 + l * 16 + 12, static_cast<uint32_t>(rng() % 110));
    Put16(r, 61044 + l * 16, 0xFFFF);
    Put16(r, 61044 + l * 16 + 2, 0xFFFF);
    Put16(r, 62164 + l * 16, static_cast<uint16_t>(rng() % 2));
  }
  return r;
}

std::vector<uint8_t> RandomBlock() {
  std::vector<uint8_t> r(kBlock);
  // Only the low byte of each 32-bit draw is kept.
  std::mt19937 rng(42);
  for (auto& b : r) b = static_cast<uint8_t>(rng());
  return r;
}

}  // namespace

// All three statics are built on the first call, whatever the kind. Their initialisation is
// thread-safe, and the references stay valid until the program exits.
const std::vector<uint8_t>& BenchBlock(BlockKind kind) {
  static const std::vector<uint8_t> executable = ExecutableBlock();
  static const std::vector<uint8_t> record = CaseRecordBlock();
  static const std::vector<uint8_t> random = RandomBlock();
  switch (kind) {
    case BlockKind::kExecutable: return executable;
    case BlockKind::kCaseRecord: return record;
    // The kRandom case, and any value outside the enum, falls through to the shared return.
    case BlockKind::kRandom: break;
  }
  return random;
}

// The short name starts the label that the benchmarks print next to each result.
const char* BlockName(BlockKind kind) {
  switch (kind) {
    case BlockKind::kExecutable: return "elf";
    case BlockKind::kCaseRecord: return "case";
    case BlockKind::kRandom: break;
  }
  return "random";
}
