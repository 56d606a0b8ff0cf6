// The version reply and what the updater decides from it; the public-address
// page text.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "canned_http_server.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "updater/public_address.h"
#include "updater/version_exchange.h"
#include "updater_fixture.h"

namespace {

using namespace updater_test;

struct ReplyCase {
  const char* name;
  ProductVersion installed;
  ProductVersion offered;
  int32_t state;
  const char* status;
  const char* packagePath;
};

// The receiver on one end of a socket pair; the test writes the server's side.
class Receiver : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    connection_ = std::make_shared<VersionConnection>(fds[0]);
    server_ = fds[1];
    session_ = std::make_shared<UpdaterSession>();
    session_->foundVersionPauseMs = 0;
    session_->productIndex = 0;
    session_->product = FindProduct(0);
  }
  void TearDown() override { ::close(server_); }

  void Reply(const ProductVersion& v) {
    Bytes b = VersionReplyMessage(v, 123456);
    ASSERT_EQ(SendAll(server_, b.data(), static_cast<int32_t>(b.size())), 0);
  }

  std::shared_ptr<VersionConnection> connection_;
  int server_ = -1;
  std::shared_ptr<UpdaterSession> session_;
};

TEST_F(Receiver, DecidesFromTheThreeNumbersInOrder) {
  const ReplyCase cases[] = {
      {"newer build", {4, 1, 0}, {4, 1, 5}, kUpdateFound, "探测到新版本 4.1.5, 正在更新...\n\n", "tq/4/1.5.BIN"},
      {"same", {4, 1, 0}, {4, 1, 0}, kUpdateNone, "没有新版本, 当前为 4.1.0\n\n", ""},
      {"new major", {4, 1, 0}, {5, 0, 0}, kUpdateNone, "没有新版本, 当前为 4.1.0\n\n", ""},
      {"older", {4, 2, 0}, {4, 1, 9}, kUpdateNone, "没有新版本, 当前为 4.2.0\n\n", ""},
      // Minor and build numbers past the old key's digit ranges.
      {"build 10000 below a minor step", {4, 0, 10000}, {4, 1, 0}, kUpdateFound,
       "探测到新版本 4.1.0, 正在更新...\n\n", "tq/4/1.0.BIN"},
      {"minor step above build 10001", {4, 1, 0}, {4, 0, 10001}, kUpdateNone,
       "没有新版本, 当前为 4.1.0\n\n", ""},
      {"minor 100", {4, 99, 0}, {4, 100, 0}, kUpdateFound, "探测到新版本 4.100.0, 正在更新...\n\n",
       "tq/4/100.0.BIN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeConfigImage(session_->configImage, 0, c.installed, 1);
    Reply(c.offered);
    VersionReceiverThread(session_, connection_);
    EXPECT_EQ(session_->updateState.load(), c.state);
    EXPECT_EQ(session_->Status(), c.status);
    EXPECT_EQ(session_->packagePath, c.packagePath);
    ProductVersion recorded = ReadRecordVersion(ProductRecordAt(session_->configImage, 0));
    EXPECT_TRUE(SameVersion(recorded, c.state == kUpdateFound ? c.offered : c.installed));
    TearDown();  // a fresh connection and session for the next case
    SetUp();
  }
}

TEST_F(Receiver, SkipsOtherTypesBeforeTheReply) {
  MakeConfigImage(session_->configImage, 0, {4, 1, 0}, 1);
  ASSERT_TRUE(SendU16(server_, 0x1004));
  ASSERT_TRUE(SendU16(server_, 0x2351));
  Reply({4, 1, 5});
  VersionReceiverThread(session_, connection_);
  EXPECT_EQ(session_->updateState.load(), kUpdateFound);
  EXPECT_EQ(session_->packagePath, "tq/4/1.5.BIN");
}

// The connection lost before the whole reply came: nothing is decided, and
// the worker is told not to wait on.
TEST_F(Receiver, ConnectionLostBeforeTheReplyIsANetworkError) {
  MakeConfigImage(session_->configImage, 0, {4, 1, 0}, 1);
  uint8_t partial[8] = {0x09, 0x20, 4, 0, 0, 0, 1, 0};  // the reply cut short
  ASSERT_EQ(SendAll(server_, partial, sizeof partial), 0);
  ::shutdown(server_, SHUT_WR);
  VersionReceiverThread(session_, connection_);
  EXPECT_EQ(session_->updateState.load(), kUpdateChecking);
  EXPECT_EQ(session_->Status(), "网络错误, 请稍后再试。");
  EXPECT_TRUE(session_->exchangeFailed.load());
  EXPECT_TRUE(SameVersion(ReadRecordVersion(ProductRecordAt(session_->configImage, 0)), {4, 1, 0}));
}

// A server that keeps the connection busy with a byte now and then (parts
// of heartbeats, which are skipped) and never replies: the wait ends at the
// deadline, however often each byte would keep a receive alive, and the
// console and the window say so.
TEST_F(Receiver, TricklingServerEndsAtTheDeadline) {
  ManualClock clock;
  for (uint32_t intervalMs : {1000u, 20000u}) {
    SCOPED_TRACE(intervalMs);
    MakeConfigImage(session_->configImage, 0, {4, 1, 0}, 1);
    const uint32_t deadlineMs = session_->settings.versionReplyDeadlineMs;  // as the program has it
    Bytes heartbeats(2 * (2 * deadlineMs / intervalMs));
    for (size_t i = 0; i < heartbeats.size(); ++i) heartbeats[i] = i % 2 == 0 ? 0x04 : 0x10;
    std::atomic<bool> stop{false};
    std::atomic<size_t> sent{0};
    std::thread server([&] {
      sent = TrickleBytes(server_, connection_->fd(), heartbeats, &clock, intervalMs, &stop);
    });
    ::testing::internal::CaptureStdout();
    VersionReceiverThread(session_, connection_);
    std::string said = ::testing::internal::GetCapturedStdout();
    stop = true;
    server.join();
    EXPECT_EQ(said, "update: the version server sent no whole reply within 60 s; giving up\n");
    EXPECT_EQ(session_->updateState.load(), kUpdateChecking);
    EXPECT_EQ(session_->Status(), "网络错误, 请稍后再试。");
    EXPECT_TRUE(session_->exchangeFailed.load());
    EXPECT_LE(sent.load(), deadlineMs / intervalMs + 1);
    TearDown();
    SetUp();
  }
}

TEST_F(Receiver, ProductWithoutPackageFolderFormsNoPath) {
  session_->productIndex = 1;
  session_->product = FindProduct(1);
  MakeConfigImage(session_->configImage, 1, {4, 1, 0}, 1);
  Reply({4, 1, 5});
  VersionReceiverThread(session_, connection_);
  EXPECT_EQ(session_->updateState.load(), kUpdateFound);
  EXPECT_EQ(session_->packagePath, "");
}

TEST(PublicAddressPage, TextByMode) {
  EXPECT_EQ(ExtractPageText(kPageWhole, "198.51.100.7", {}, {}), "198.51.100.7");
  EXPECT_EQ(ExtractPageText(kPageBetween, "<p>Your IP \n198.51.100.7 end", " \n", " "),
            "198.51.100.7");
  EXPECT_EQ(ExtractPageText(kPageBetweenAlt, "<font color=green>1.2.3.4\r\n</font>", "=green>",
                            "</font>"),
            "1.2.3.4  ");
  EXPECT_EQ(ExtractPageText(kPageBetween, "no markers here", " \n", " "), std::nullopt);
  // A later piece holding both markers wins over an earlier one.
  std::string body = "=green>1.1.1.1</font>";
  body.resize(4096, 'x');
  body += "=green>2.2.2.2</font>";
  EXPECT_EQ(ExtractPageText(kPageBetweenAlt, body, "=green>", "</font>"), "2.2.2.2");
}

TEST(PublicAddressPage, Utf8PageBecomesGbk) {
  // "地址" in UTF-8 becomes its two GBK characters.
  std::string page = "<meta charset=utf-8>=green>\xE5\x9C\xB0\xE5\x9D\x80</font>";
  EXPECT_EQ(ExtractPageText(kPageBetweenAlt, page, "=green>", "</font>"), "地址");
  std::string gbkFirst = "charset=gbk charset=utf-8 =green>\xB5\xD8</font>";
  EXPECT_EQ(ExtractPageText(kPageBetweenAlt, gbkFirst, "=green>", "</font>"), "\xB5\xD8");
}

// A page server on 127.0.0.1: "/missing" answers 404, anything else 200
// with the body given, the body a byte a second on the clock when one is
// given.
class PageServer {
 public:
  explicit PageServer(std::string body, ManualClock* trickle = nullptr)
      : body_(std::move(body)), trickle_(trickle), server_([this](int fd) { Serve(fd); }) {}
  std::string Url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  int accepted() const { return server_.accepted(); }

 private:
  void Serve(int fd) {
    std::string request;
    char c;
    while (request.find("\r\n\r\n") == std::string::npos && RecvAll(fd, &c, 1) == 0) request += c;
    bool missing = request.rfind("GET /missing", 0) == 0;
    std::string answer = missing ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                                 : "HTTP/1.1 200 OK\r\nContent-Length: " +
                                       std::to_string(body_.size()) + "\r\n\r\n";
    SendAll(fd, answer.data(), static_cast<int32_t>(answer.size()));
    if (!missing && trickle_) {
      int reader = PeerInProcess(fd);
      EXPECT_GE(reader, 0);
      TrickleBytes(fd, reader, Bytes(body_.begin(), body_.end()), trickle_, 1000);
      return;
    }
    if (!missing) SendAll(fd, body_.data(), static_cast<int32_t>(body_.size()));
    ::shutdown(fd, SHUT_WR);
  }
  std::string body_;
  ManualClock* trickle_;
  LoopbackServer server_;
};

TEST(PublicAddressPage, FirstPageThatAnswersGivesTheAddress) {
  HttpGlobalInit();
  PageServer page("<html>your address \n198.51.100.23 here</html>");
  UpdaterSettings s;
  s.addressPageUrl = page.Url("/missing");
  s.addressPageUrl2 = page.Url("/ip");
  s.addressPageUrl3 = page.Url("/never");
  EXPECT_EQ(FindPublicAddress(s), "198.51.100.23");
  EXPECT_EQ(page.accepted(), 2);  // the third page is not asked

  EXPECT_EQ(FindPublicAddress(UpdaterSettings{}), std::nullopt);
}

// A page that comes a byte a second is given up at its deadline, said on
// the console, and the next page is asked.
TEST(PublicAddressPage, TricklingPageEndsAtTheDeadline) {
  HttpGlobalInit();
  ManualClock clock;
  PageServer slow("198.51.100.7" + std::string(100, ' '), &clock);
  PageServer page("<html>your address \n198.51.100.23 here</html>");
  UpdaterSettings s;
  s.addressPageUrl = slow.Url("/ip.php");
  s.addressPageUrl2 = page.Url("/ip");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(FindPublicAddress(s), "198.51.100.23");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "update: the address page " + s.addressPageUrl +
                " did not answer within 20 s; going on without it\n");
}

// The address pages name the program's agent and ask for a fresh copy: a
// cached page would give an address that is no longer the machine's.
TEST(PublicAddressPage, SendsTheAgentAndAsksForAFreshCopy) {
  HttpGlobalInit();
  CannedServer server({Response(200, "198.51.100.23")});
  EXPECT_EQ(HttpGetText(kPageWhole, server.Url("/ip.php"), {}, {}, 0), "198.51.100.23");
  const std::string request = server.Request(0);
  for (const char* line :
       {"\r\nUser-Agent: Application\r\n", "\r\nCache-Control: no-cache\r\n", "\r\nPragma: no-cache\r\n"})
    EXPECT_NE(request.find(line), std::string::npos) << line << " missing from\n" << request;
}

}  // namespace
