// The stream: 50 MB of chat events as a service sends them (a content
// delta of mixed Chinese and ASCII text per event, now and then a
// reasoning event), cut into pieces of 1 to 16 KB. The copy benchmark moves
// the same pieces into one buffer, so the two rates compare directly; the
// goal for the decoder is 100 MB/s or more.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "assistant/assistant_window.h"
#include "assistant/chat_stream.h"
#include "assistant/text_editor.h"
#include "platform/gbk.h"
#include "platform/image.h"

namespace {

constexpr size_t kStreamBytes = 50u << 20;
constexpr double kFrameGoalMs = 4.0;

const std::string& Stream() {
  static std::string stream;
  if (!stream.empty()) return stream;
  const std::string words[] = {GbkToUtf8("关系"), "problem ", GbkToUtf8("分析结果"), "\\n", "case 12 ",
                               GbkToUtf8("重要性"), "\\\"quoted\\\" ", GbkToUtf8("建议：")};
  uint32_t seed = 7;
  for (size_t n = 0; stream.size() < kStreamBytes; ++n) {
    std::string text;
    for (int k = 0; k < 6; ++k) {
      seed = seed * 1103515245 + 12345;
      text += words[(seed >> 16) % 8];
    }
    const char* key = n % 50 == 0 ? "reasoning_content" : "content";
    stream += "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,"
              "\"delta\":{\"" + std::string(key) + "\":\"" + text + "\"},\"finish_reason\":null}]}\n\n";
  }
  stream += "data: [DONE]\n\n";
  return stream;
}

const std::vector<size_t>& Pieces() {
  static std::vector<size_t> pieces;
  if (!pieces.empty()) return pieces;
  uint32_t seed = 11;
  for (size_t at = 0; at < Stream().size();) {
    seed = seed * 1103515245 + 12345;
    const size_t n = std::min<size_t>(1024 + (seed >> 8) % (15 * 1024), Stream().size() - at);
    pieces.push_back(n);
    at += n;
  }
  return pieces;
}

void BM_DecodeStream(benchmark::State& state) {
  const std::string& s = Stream();
  const std::vector<size_t>& pieces = Pieces();
  for (auto _ : state) {
    ChatStreamDecoder decoder(size_t{1} << 30);
    size_t at = 0;
    for (size_t n : pieces) {
      decoder.Feed(s.data() + at, n);
      at += n;
    }
    benchmark::DoNotOptimize(decoder.Answer().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_DecodeStream)->Unit(benchmark::kMillisecond);

void BM_CopyStream(benchmark::State& state) {
  const std::string& s = Stream();
  const std::vector<size_t>& pieces = Pieces();
  std::vector<char> out(s.size());
  for (auto _ : state) {
    size_t at = 0;
    for (size_t n : pieces) {
      std::memcpy(out.data() + at, s.data() + at, n);
      at += n;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_CopyStream)->Unit(benchmark::kMillisecond);

// A Report editor over a 70 KB answer: lay out and draw, as the window does
// when a streamed piece arrives.
void BM_ReportEditor70K(benchmark::State& state) {
  ClearAssistantSlots();
  CAssistantWindow window;
  window.NewSession(kNewFreeChat, "Chat", "", NodeRef{-1, -1, 0, 0});
  std::string answer;
  while (answer.size() < 70 * 1024) answer += "这是一段较长的回答文字，用来测量排版和绘制。Line of ASCII text too.\n";
  g_assistantSlots[0].answer = answer;
  CTextEditor editor(12, kRoleAnswer, 0, 0, 0, 591, 400);
  PIMAGE frame = newimage(800, 600);
  for (auto _ : state) {
    editor.SetText(answer);
    editor.Present(frame);
  }
  delimage(frame);
  // Time per iteration as a share of the 4 ms goal (1.0 = all of it).
  state.counters["goal_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameGoalMs * 1e-3,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReportEditor70K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
