/*
 * Exercises the chat client from its settings to a streamed answer. LlmRequestThread reads the
 * address and key from TESSALY_CHAT_* variables or from chat.cfg under XDG_CONFIG_HOME. It posts a
 * JSON body to a local StreamServer and appends each streamed delta to the conversation's answer
 * under g_answerLock. Run calls it on the test thread, so it returns only once the request has
 * ended; StartLlmRequest runs it in the background, and those tests poll the status or the answer.
 * Failures and refused settings end as a note after whatever text arrived.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "assistant/chat_body.h"
#include "assistant/chat_client.h"
#include "assistant/chat_config.h"
#include "conversation_fixture.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/net.h"
#include "stream_server.h"
#include "temp_folder.h"

namespace {

using assistanttest::Conversations;

// An ASCII key with no spaces or control bytes, which CheckChatKey accepts. Tests search every
// output for it to prove it never shows.
const char* const kKey = "abcdefghijklmnopqrst:ABCDEFGHIJKLMNOPQRST";
const NodeRef kNoCentre{-1, -1, 0, 0};

// Each test sets the settings it needs; none leaks into the next.
class ChatClient : public Conversations {
 protected:
  void SetUp() override {
    Conversations::SetUp();
    for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY", "TESSALY_CHAT_STALL_TIMEOUT"}) unsetenv(name);
    // XDG_CONFIG_HOME points at the temp folder, so only a chat.cfg written by the test can be
    // read.
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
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
    // For a non-negative kind the prompt goes ahead of the question. Otherwise only the question
    // is sent.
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
    // The poll runs about 20 seconds at most. Failing the assert here stops the calling test from
    // going on with the wrong status.
    ASSERT_EQ(g_llmStatus.load(), status);
  }
  TempFolder config;
};

TEST_F(ChatClient, SendsTheBodyAndHeadersAndStreamsTheAnswer) {
  StreamServer server({.pieces = {Delta("你好"), Delta("，世界") + "data: [DONE]\n\n"}});
  Point(server);
  // The question holds a quote, a backslash, a line break and a lone byte 0x81. The prompt ends in
  // a line break.
  const int i = Conversation("问\"题\\\n第二行 x\x81\"y", "提示\n");
  Run(i, kAssistantCase);
  const std::string request = server.Request();
  const size_t split = request.find("\r\n\r\n");
  ASSERT_NE(split, std::string::npos);
  // The head is kept through its last CRLF, so every header, the last included, can be found
  // between CRLFs.
  const std::string head = request.substr(0, split + 2);
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /v1/chat/completions HTTP/1.1");
  EXPECT_NE(head.find(std::string("\r\nAuthorization: Bearer ") + kKey + "\r\n"), std::string::npos);
  EXPECT_NE(head.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(head.find("Expect"), std::string::npos);
  EXPECT_EQ(request.substr(split + 4), BuildChatBody(GbkToUtf8("提示 问\"题\\ 第二行 x\x81\"y")));
  // A lone lead byte becomes '?' and the quote after it stays a quote.
  EXPECT_NE(request.find("x?\\\"y\"}]"), std::string::npos);
  EXPECT_EQ(Answer(i), "你好，世界");
  EXPECT_EQ(g_assistantSlots[i].state, AssistantState::ANSWERED);
  // The status stays finished until the request is taken. Taking it returns true and sets the
  // status back to idle.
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
  // A refused key yields only the status note, and the response body is not shown. A stream cut
  // mid-event or an unreadable event keeps the text so far, then a line break and the note. An
  // empty stream leaves the answer empty.
  const Case cases[] = {
      {"refused key",
       {.head = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 18\r\nConnection: close\r\n\r\n",
        .pieces = {"{\"content\":\"no!\"}\n"}},
       LlmStatusNote(401)},
      {"closed mid-event", {.pieces = {Delta("半"), "data: {\"content\""}}, std::string("半\n") + kLlmNoteBroken},
      {"invalid event", {.pieces = {Delta("a"), "data: {oops}\n\n"}}, std::string("a\n") + kLlmNoteInvalid},
      {"nothing at all", {.pieces = {}}, ""},
  };
  for (const Case& c : cases) {
    StreamServer server(c.script);
    Point(server);
    const int i = Conversation("q");
    Run(i);
    EXPECT_EQ(Answer(i), c.answer) << c.name;
    EXPECT_EQ(Answer(i).find(kKey), std::string::npos) << c.name;
    // Deleting the conversation frees its slot, so each case starts on a fresh one.
    window->DeleteSession(i);
  }
}

// Each refused setting is named with its reason in the answer and on
// standard error; nothing is sent and the key is shown nowhere.
TEST_F(ChatClient, RefusedSettingsSayWhichAndWhy) {
  StreamServer server({.pieces = {Delta("x")}});
  const std::string dir = config.path() + "/tessaly", file = dir + "/chat.cfg";
  mkdir(dir.c_str(), 0700);
  const std::string base = server.Base();
  const char* const secret = "secret key";
  struct Case {
    const char* name;
    std::string url, key;  // the environment's; empty: unset
    std::string cfg;       // chat.cfg's text; empty: no file
    int mode;              // chat.cfg's mode; 0: a link to it instead
    std::string note, message;
  } cases[] = {
      {"nothing set", "", "", "", 0600, "地址（TESSALY_CHAT_URL 或 chat.cfg 的 url=）未设置",
       "address (TESSALY_CHAT_URL or url= in chat.cfg) is not set"},
      {"path in the URL", base + "/v1", kKey, "", 0600, "TESSALY_CHAT_URL 含有路径",
       "TESSALY_CHAT_URL has a path"},
      {"http to another host", "http://chat.example", kKey, "", 0600, "TESSALY_CHAT_URL 用 http 连接非本机主机",
       "TESSALY_CHAT_URL uses http to a host outside 127.0.0.0/8"},
      {"key with a space", base, secret, "", 0600, "TESSALY_CHAT_KEY 含有空格或控制字符",
       "TESSALY_CHAT_KEY holds spaces or control characters"},
      {"cfg mode", "", "", "url=" + base + "\nkey=" + kKey + "\n", 0644, "chat.cfg 的权限不是 0600（现为 0644）",
       file + " has a mode other than 0600 (it is 0644)"},
      {"cfg link", "", "", "url=" + base + "\nkey=" + kKey + "\n", 0, "chat.cfg 是符号链接或不是普通文件",
       file + " is a symbolic link or not a regular file"},
      {"key in cfg with a space", base, "", std::string("key=") + secret + "\n", 0600,
       "chat.cfg 的 key= 含有空格或控制字符", "key= in " + file + " holds spaces or control characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY"}) unsetenv(name);
    if (!c.url.empty()) setenv("TESSALY_CHAT_URL", c.url.c_str(), 1);
    if (!c.key.empty()) setenv("TESSALY_CHAT_KEY", c.key.c_str(), 1);
    unlink(file.c_str());
    unlink((dir + "/real.cfg").c_str());
    if (!c.cfg.empty()) {
      // With mode 0 the text goes into real.cfg at 0600 and chat.cfg becomes a symlink to it. Then
      // only the link itself can be the reason for refusal.
      const std::string written = c.mode ? file : dir + "/real.cfg";
      std::ofstream(written) << c.cfg;
      chmod(written.c_str(), c.mode ? c.mode : 0600);
      if (!c.mode) {
        ASSERT_EQ(symlink(written.c_str(), file.c_str()), 0);
      }
    }
    const int i = Conversation("q");
    // Standard error is captured around the run, so the English message can be checked beside the
    // note in the answer.
    testing::internal::CaptureStderr();
    Run(i);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Answer(i).find(c.note), std::string::npos) << Answer(i);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    for (const std::string& shown : {Answer(i), err}) {
      EXPECT_EQ(shown.find(kKey), std::string::npos);
      EXPECT_EQ(shown.find("secret"), std::string::npos);
    }
    // The server never saw a connection: a refused setting stops the request before any byte is
    // sent.
    EXPECT_EQ(server.Connections(), 0);
    window->DeleteSession(i);
  }

  // The user's own file at mode 0600 serves.
  for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY"}) unsetenv(name);
  unlink(file.c_str());
  // A regular file at 0600 is accepted. The key then reaches the server, in the request the test
  // reads back.
  std::ofstream(file) << "url=" << base << "\nkey=" << kKey << "\n";
  chmod(file.c_str(), 0600);
  const int i = Conversation("q");
  Run(i);
  EXPECT_EQ(Answer(i), "x");
  EXPECT_NE(server.Request().find(kKey), std::string::npos);
}

TEST_F(ChatClient, ARefusedConnectionSaysTheServiceCannotBeReached) {
  // Port 0 lets the system pick a free port. Closing the listener leaves nothing there, so the
  // client's connect is refused.
  const int listener = TcpListen(kLoopbackAddress, 0, 1);
  const uint16_t port = LocalPort(listener);
  CloseSocket(listener);  // nobody listens there now
  setenv("TESSALY_CHAT_URL", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
  setenv("TESSALY_CHAT_KEY", kKey, 1);
  const int i = Conversation("q");
  Run(i);
  EXPECT_EQ(Answer(i), kLlmNoteUnreachable);
}

// The silence is timed by the program's clock: an hour set, the stream
// lives through 3,599,999 ms of it and ends once a whole hour passes
// without a byte.
TEST_F(ChatClient, TheStallTimeOutRunsOnTheProgramsClock) {
  setenv("TESSALY_CHAT_STALL_TIMEOUT", "3600", 1);
  // Time moves only through clock.Advance, so an hour of silence takes no real hour.
  ManualClock clock;
  // No [DONE] piece is sent and the connection is held after the last piece, so only the stall
  // time-out can end the stream.
  StreamServer server({.pieces = {Delta("慢"), Delta("快")}, .gate = 1, .hold = true});
  Point(server);
  const int i = Conversation("q");
  ASSERT_TRUE(StartLlmRequest(i, kAssistantFreeChat));
  for (int k = 0; k < 20000 && Answer(i) != "慢"; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(Answer(i), "慢");
  // The server is opened only after time has been moved to one millisecond short of the hour.
  clock.Advance(3600 * 1000 - 1);
  server.Open();
  for (int k = 0; k < 20000 && Answer(i) != "慢快"; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(Answer(i), "慢快");
  EXPECT_EQ(g_llmStatus.load(), kLlmStreaming);
  // Each round moves the clock a full hour, then sleeps, giving the request thread time to notice
  // the silence.
  for (int k = 0; k < 2000 && g_llmStatus.load() != kLlmFinished; ++k) {
    clock.Advance(3600 * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(g_llmStatus.load(), kLlmFinished);
  EXPECT_EQ(Answer(i), std::string("慢快\n") + kLlmNoteTimeout);
  TakeFinishedLlmRequest();
}

// A valid base gets /v1/chat/completions appended, and a trailing slash is dropped. Plain http is
// allowed only to a 127.x.x.x address, so a host name that merely starts with those digits is
// refused. A user part, a path or query, CR or LF bytes, another scheme, a bad port or an empty
// host are each refused with their own reason.
TEST(ChatConfig, RequestUrlsAndKeys) {
  struct Case {
    const char* base;
    const char* url;
    ChatSettingFault why;
  } cases[] = {
      {"https://chat.example", "https://chat.example/v1/chat/completions", kChatSettingOk},
      {"https://chat.example:8443/", "https://chat.example:8443/v1/chat/completions", kChatSettingOk},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000/v1/chat/completions", kChatSettingOk},
      {"http://chat.example", "", kChatUrlPlainHttp},
      {"http://127.0.0.1.evil.example", "", kChatUrlPlainHttp},  // not an address
      {"https://user@chat.example", "", kChatUrlUserPart},
      {"https://chat.example/x?y", "", kChatUrlPath},
      {"https://chat.example?y", "", kChatUrlPath},
      {"https://chat.example\r\nX: 1", "", kChatBadBytes},
      {"ftp://chat.example", "", kChatUrlScheme},
      {"https://chat.example:80a", "", kChatUrlBadHost},
      {"https://:443", "", kChatUrlBadHost},
      {"", "", kChatSettingMissing},
  };
  for (const Case& c : cases) {
    ChatSettingFault why = kChatSettingOk;
    EXPECT_EQ(ChatRequestUrl(c.base, &why), c.url) << c.base;
    EXPECT_EQ(why, c.why) << c.base;
  }
  EXPECT_EQ(CheckChatKey(kKey), kChatSettingOk);
  EXPECT_EQ(CheckChatKey("a b"), kChatBadBytes);
  // A byte above 0x7F is refused as not ASCII, a reason apart from spaces and control bytes.
  EXPECT_EQ(CheckChatKey("a\xC3\xA9"), kChatNotAscii);
  EXPECT_EQ(CheckChatKey(""), kChatSettingMissing);
}

TEST_F(ChatClient, OneRequestAtATimeAndDeletionStopsItsWrites) {
  StreamServer server({.pieces = {Delta("一"), Delta("二"), "data: [DONE]\n\n"}, .gate = 1});
  Point(server);
  const int first = Conversation("q1");
  const int second = Conversation("q2");
  // An older answer on the second conversation. After the first is deleted, the second moves to
  // index 0 and must keep it.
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
  // The request's end leaves the conversation now at index 0 idle, not answered.
  EXPECT_EQ(g_assistantSlots[0].state, AssistantState::IDLE);
}

}  // namespace
