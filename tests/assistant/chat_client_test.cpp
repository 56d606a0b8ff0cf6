#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "assistant/chat_body.h"
#include "assistant/chat_client.h"
#include "assistant/chat_config.h"
#include "conversation_fixture.h"
#include "platform/gbk.h"
#include "stream_server.h"
#include "temp_folder.h"

namespace {

using assistanttest::Conversations;

const char* const kKey = "abcdefghijklmnopqrst:ABCDEFGHIJKLMNOPQRST";
const NodeRef kNoCentre{-1, -1, 0, 0};

std::string Delta(const std::string& gbk) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + GbkToUtf8(gbk) + "\"}}]}\n\n";
}

// Each test sets the settings it needs; none leaks into the next.
class ChatClient : public Conversations {
 protected:
  void SetUp() override {
    Conversations::SetUp();
    for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY", "TESSALY_CHAT_STALL_TIMEOUT"}) unsetenv(name);
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    g_llmStatus = kLlmIdle;
  }
  void TearDown() override {
    for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY", "TESSALY_CHAT_STALL_TIMEOUT", "XDG_CONFIG_HOME"})
      unsetenv(name);
    Conversations::TearDown();
  }
  void Point(const StreamServer& server) {
    setenv("TESSALY_CHAT_URL", server.Base().c_str(), 1);
    setenv("TESSALY_CHAT_KEY", kKey, 1);
  }
  // A free chat (or a centred one when prompt is given) holding question.
  int Conversation(const char* question, const char* prompt = nullptr) {
    const int i = window->NewSession(kNewFreeChat, "Chat", "", kNoCentre);
    std::strcpy(g_assistantSlots[i].question, question);
    if (prompt) std::strcpy(g_assistantSlots[i].prompt, prompt);
    return i;
  }
  // Runs the request of conversation i on this thread, as the starter would.
  void Run(int i, int32_t kind = kAssistantFreeChat) {
    LlmRequest r;
    r.session = i;
    r.id = g_assistantSlots[i].id;
    r.kind = kind;
    if (kind >= 0) r.text = g_assistantSlots[i].prompt;
    r.text += g_assistantSlots[i].question;
    LlmRequestThread(std::move(r));
  }
  static std::string Answer(int i) {
    std::lock_guard lock(g_answerLock);
    return g_assistantSlots[i].answer;
  }
  static void WaitForStatus(int32_t status) {
    for (int i = 0; i < 20000 && g_llmStatus.load() != status; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(g_llmStatus.load(), status);
  }
  TempFolder config;
};

TEST_F(ChatClient, SendsTheBodyAndHeadersAndStreamsTheAnswer) {
  StreamServer server({.pieces = {Delta("你好"), Delta("，世界") + "data: [DONE]\n\n"}});
  Point(server);
  const int i = Conversation("问\"题\\\n第二行", "提示\n");
  Run(i, kAssistantCase);
  const std::string request = server.Request();
  const size_t split = request.find("\r\n\r\n");
  ASSERT_NE(split, std::string::npos);
  const std::string head = request.substr(0, split + 2);
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /v1/chat/completions HTTP/1.1");
  EXPECT_NE(head.find(std::string("\r\nAuthorization: Bearer ") + kKey + "\r\n"), std::string::npos);
  EXPECT_NE(head.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(head.find("Expect"), std::string::npos);
  EXPECT_EQ(request.substr(split + 4), BuildChatBody(GbkToUtf8("提示 问\"题\\ 第二行")));
  EXPECT_EQ(Answer(i), "你好，世界");
  EXPECT_EQ(g_assistantSlots[i].state, AssistantState::ANSWERED);
  EXPECT_EQ(g_llmStatus.load(), kLlmFinished);
  EXPECT_TRUE(TakeFinishedLlmRequest());
  EXPECT_EQ(g_llmStatus.load(), kLlmIdle);
}

TEST_F(ChatClient, FailuresEndWithOneNoteAfterTheText) {
  struct Case {
    const char* name;
    StreamServer::Script script;
    std::string answer;
  };
  const Case cases[] = {
      {"refused key",
       {.head = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 18\r\nConnection: close\r\n\r\n",
        .pieces = {"{\"content\":\"no!\"}\n"}},
       LlmStatusNote(401)},
      {"closed mid-event", {.pieces = {Delta("半"), "data: {\"content\""}}, std::string("半\n") + kLlmNoteBroken},
      {"stalled", {.pieces = {Delta("慢")}, .hold = true}, std::string("慢\n") + kLlmNoteTimeout},
      {"invalid event", {.pieces = {Delta("a"), "data: {oops}\n\n"}}, std::string("a\n") + kLlmNoteInvalid},
      {"nothing at all", {.pieces = {}}, ""},
  };
  setenv("TESSALY_CHAT_STALL_TIMEOUT", "1", 1);
  for (const Case& c : cases) {
    StreamServer server(c.script);
    Point(server);
    const int i = Conversation("q");
    Run(i);
    EXPECT_EQ(Answer(i), c.answer) << c.name;
    EXPECT_EQ(Answer(i).find(kKey), std::string::npos) << c.name;
    window->DeleteSession(i);
  }
}

TEST_F(ChatClient, NothingIsSentWithoutAddressAndKey) {
  StreamServer server({.pieces = {Delta("x")}});
  const std::string file = config.path() + "/tessaly/chat.cfg";
  const int i = Conversation("q");
  auto expectRefused = [&](const char* how) {
    Run(i);
    EXPECT_EQ(Answer(i), kLlmNoteNoEndpoint) << how;
    EXPECT_EQ(server.Connections(), 0) << how;
  };
  expectRefused("nothing set");
  setenv("TESSALY_CHAT_URL", server.Base().c_str(), 1);
  expectRefused("no key");
  setenv("TESSALY_CHAT_KEY", "bad key\r\nX-Injected: 1", 1);
  expectRefused("a key with control bytes");
  unsetenv("TESSALY_CHAT_KEY");

  // The key from the user's own file, only at mode 0600.
  mkdir((config.path() + "/tessaly").c_str(), 0700);
  std::ofstream(file) << "url=" << server.Base() << "\nkey=" << kKey << "\n";
  chmod(file.c_str(), 0644);
  expectRefused("a file others can read");
  chmod(file.c_str(), 0600);
  Run(i);
  EXPECT_EQ(Answer(i), "x");
  EXPECT_NE(server.Request().find(kKey), std::string::npos);
}

TEST(ChatConfig, RequestUrls) {
  struct Case {
    const char* base;
    const char* url;
  } cases[] = {
      {"https://chat.example", "https://chat.example/v1/chat/completions"},
      {"https://chat.example:8443/", "https://chat.example:8443/v1/chat/completions"},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000/v1/chat/completions"},
      {"http://chat.example", ""},            // plain http only on loopback
      {"http://127.0.0.1.evil.example", ""},  // not an address
      {"https://user@chat.example", ""},
      {"https://chat.example/x?y", ""},
      {"https://chat.example\r\nX: 1", ""},
      {"ftp://chat.example", ""},
      {"https://chat.example:80a", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ChatRequestUrl(c.base), c.url) << c.base;
  EXPECT_TRUE(ChatKeyAcceptable(kKey));
  EXPECT_FALSE(ChatKeyAcceptable("a b"));
  EXPECT_FALSE(ChatKeyAcceptable(""));
}

TEST_F(ChatClient, OneRequestAtATimeAndDeletionStopsItsWrites) {
  StreamServer server({.pieces = {Delta("一"), Delta("二"), "data: [DONE]\n\n"}, .gate = 1});
  Point(server);
  const int first = Conversation("q1");
  const int second = Conversation("q2");
  g_assistantSlots[second].answer = "old";
  ASSERT_TRUE(StartLlmRequest(first, kAssistantFreeChat));
  EXPECT_EQ(g_assistantSlots[first].state, AssistantState::WAITING);
  EXPECT_FALSE(StartLlmRequest(second, kAssistantFreeChat));
  WaitForStatus(kLlmStreaming);
  for (int k = 0; k < 20000 && Answer(first) != "一"; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(Answer(first), "一");
  // The streaming conversation goes; the one that moves into its place
  // takes none of the rest.
  window->DeleteSession(first);
  server.Open();
  WaitForStatus(kLlmFinished);
  EXPECT_EQ(Answer(0), "old");
  EXPECT_TRUE(TakeFinishedLlmRequest());
  EXPECT_EQ(g_assistantSlots[0].state, AssistantState::IDLE);
}

}  // namespace
