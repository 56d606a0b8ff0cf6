/*
 * Tests a streaming chat decoder and the request body builder. Each table case is a raw
 * event-stream body written in GBK and converted to UTF-8 before it is fed. After a two-way split
 * at every byte, and after feeding one byte at a time, the decoder must give the same answer,
 * reasoning and done, invalid and broken flags. Further tests check that the answer stops at its
 * byte limit on a whole character, that a line with no end stops the decoder, and the exact bytes
 * of a built request body.
 */
#include <gtest/gtest.h>

#include <string>

#include "assistant/chat_body.h"
#include "assistant/chat_stream.h"
#include "platform/gbk.h"

namespace {

// The expected outcome of feeding one stream; the answer is compared in GBK after decoding.
struct StreamCase {
  const char* name;
  std::string stream;  // raw response body, written in GBK and sent as UTF-8
  std::string answer;  // GBK
  std::string reasoning;
  bool done, invalid, broken;
};

std::string Event(const std::string& json) { return "data: " + json + "\n\n"; }
// The content goes into the JSON unescaped, so a case writes its own escapes, such as "a\\nb".
std::string Delta(const std::string& content) {
  return Event("{\"choices\":[{\"delta\":{\"content\":\"" + content + "\"}}]}");
}

const std::vector<StreamCase>& Cases() {
  // From the expected values: only "[DONE]" sets done. Reasoning text is kept and that event's
  // content is dropped, while an empty reasoning_content lets content through. A data field over
  // two lines is joined. A body with trailing text after its JSON sets invalid and is skipped. A
  // stream that ends before its blank line sets broken and drops the partial event.
  static const std::vector<StreamCase> cases = {
      {"two events, UTF-8 and escapes", Delta("中文") + Delta("a\\nb\\\"\\\\\\u4e2d\\ud83d\\ude00"),
       "中文a\nb\"\\中?", "", false, false, false},
      {"CRLF and data without space",
       "data:{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\r\n\r\n: keep-alive\r\nevent: m\r\n" +
           std::string("data: {\"content\":\"y\"}\r\rdata: [DONE]\r\n\r\n"),
       "xy", "", true, false, false},
      {"reasoning wins over content",
       Event("{\"reasoning_content\":\"想\",\"content\":\"no\"}") +
           Event("{\"reasoning_content\":\"\",\"content\":\"yes\"}"),
       "yes", "想", false, false, false},
      {"a data field over two lines", "data: {\"content\":\ndata: \"ab\"}\n\n", "ab", "", false, false, false},
      {"trail byte 0x5C", Delta("乗\\t乗"), "乗\t乗", "", false, false, false},
      {"invalid JSON is skipped", Event("{\"content\":\"a") + Event("{\"content\":\"b\"} x") + Delta("c"), "c", "",
       false, true, false},
      {"close mid-event", Delta("a") + "data: {\"content\":\"b\"}\n", "a", "", false, false, true},
      {"close mid-line", Delta("a") + "data: {\"cont", "a", "", false, false, true},
      {"done carries no text", Delta("a") + "data: [DONE]\n\n", "a", "", true, false, false},
  };
  return cases;
}

// The service speaks UTF-8; the test's literals are GBK.
std::string Wire(const std::string& gbk) { return GbkToUtf8(gbk); }

// The how text is added to every failure message, so it names the split that failed.
void Check(const StreamCase& c, const ChatStreamDecoder& d, const std::string& how) {
  EXPECT_EQ(d.Answer(), c.answer) << c.name << how;
  EXPECT_EQ(d.Reasoning(), c.reasoning) << c.name << how;
  EXPECT_EQ(d.Done(), c.done) << c.name << how;
  EXPECT_EQ(d.Invalid(), c.invalid) << c.name << how;
  EXPECT_EQ(d.Broken(), c.broken) << c.name << how;
}

TEST(ChatStream, EverySplitGivesTheSameResult) {
  for (const StreamCase& c : Cases()) {
    const std::string stream = Wire(c.stream);
    // Cut runs from 0 to size inclusive, so an empty first feed and an empty second feed are both
    // covered; an n-byte stream gets n+1 decoders.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
      // The limit of 1u << 20 (1048576 bytes) is far above any case's answer, so no case is cut.
      ChatStreamDecoder d(1u << 20);
      d.Feed(stream.data(), cut);
      d.Feed(stream.data() + cut, stream.size() - cut);
      Check(c, d, " split at " + std::to_string(cut));
    }
    ChatStreamDecoder bytes(1u << 20);
    for (char ch : stream) bytes.Feed(&ch, 1);
    Check(c, bytes, " byte by byte");
  }
}

TEST(ChatStream, AnswerStopsAtItsLimitOnACharacterBoundary) {
  ChatStreamDecoder d(7);
  const std::string s = Wire(Delta("ab") + Delta("中文字") + Delta("zz"));
  // Feed returns false once the answer has been cut, and Cut() reports it.
  EXPECT_FALSE(d.Feed(s.data(), s.size()));
  EXPECT_TRUE(d.Cut());
  EXPECT_EQ(d.Answer(), "ab中文");  // 6 bytes: the next character would pass 7
}

// Twenty pieces of 64 KiB give 1310720 bytes with no line feed. The loop stops at the first false
// from Feed, and the decoder must refuse before then and mark the stream broken.
TEST(ChatStream, AnEndlessLineIsCapped) {
  ChatStreamDecoder d(1u << 20);
  const std::string piece(64 * 1024, 'x');
  bool more = true;
  for (int i = 0; i < 20 && more; ++i) more = d.Feed(piece.data(), piece.size());
  EXPECT_FALSE(more);
  EXPECT_TRUE(d.Broken());
}

TEST(ChatBody, ExactBytes) {
  const std::string text = "a\nb\"c\\d\te\x01中";
  EXPECT_EQ(BuildChatBody(text),
            "{\n            \"model\": \"lite\",\n            \"stream\": true,\n            \"temperature\": 1.2,\n"
            "            \"max_tokens\" : 4096,\n        \n    \"messages\": [{\"role\": \"user\", \"content\": \""
            "a b\\\"c\\\\d\\te\\u0001中\"}]\n}");
}

}  // namespace
