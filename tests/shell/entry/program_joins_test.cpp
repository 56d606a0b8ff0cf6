// Behaviours that join one piece of the program to another, seen through
// the real entry and frame loop: what a user does in one place must show in
// the other.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/right_bar.h"
#include "board/state/board_switch.h"
#include "board/state/board_views.h"
#include "canned_http_server.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "program_fixture.h"
#include "storage/case_store.h"

namespace {

// Events handed to the peers, recorded from the autosave thread.
std::mutex g_sentLock;
std::vector<int32_t> g_sentCodes;
uint64_t g_sentEditStamp = 0;

void RecordSent(const QueuedChange& head) {
  std::lock_guard guard(g_sentLock);
  g_sentCodes.push_back(head.event.code);
  if (head.event.code == EDIT_VALUE) g_sentEditStamp = ChangeEventFieldStamp(head.event);
}

// The edit stamp an EDIT_VALUE queued or sent carries; nullopt when none
// went out.
std::optional<uint64_t> EditValueStamp() {
  if (const QueuedChange* head = g_outgoingChanges.Head(); head && head->event.code == EDIT_VALUE)
    return ChangeEventFieldStamp(head->event);
  std::lock_guard guard(g_sentLock);
  if (std::find(g_sentCodes.begin(), g_sentCodes.end(), EDIT_VALUE) == g_sentCodes.end()) return std::nullopt;
  return g_sentEditStamp;
}

// The selected sentry marks the cards of every board that is shown, not
// only of the first one: a switch keeps the marks.
TEST_F(ProgramTest, SentryMarksFollowABoardSwitch) {
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("岗哨");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      EXPECT_NE(g_rightBar, nullptr);
      if (!g_rightBar) return true;
      EXPECT_EQ(g_rightBar->activeSentry, 0);  // "第一个岗哨": today, three days each side
      EXPECT_EQ(NewBoard("第二板", -1), 0);
      const int board = static_cast<int>(g_frameTable[0].header.boardCount) - 1;
      for (int i = 0; i < 3; ++i) {
        ObjectKey key{};
        MakeObjectKey(kKindCaseObject, &key);
        EXPECT_EQ(StoreNewCase("今天", &key, 1, 0, board, std::make_unique<CaseBody>()).status, kCaseOk);
      }
      SwitchBoard(g_mainView->input, NodeRef{0, 0, board, 0});
      return true;
    });
    AddStep([] { return g_boardLoadProgress >= 100.0f; });
    AddStep([] {
      EXPECT_EQ(g_caseViewCount, 3);
      for (int i = 0; i < g_caseViewCount; ++i) {
        EXPECT_TRUE(g_caseViews[i] && g_caseViews[i]->inWindow == 1) << "card " << i;
      }
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
}

// The values page's add button: the value grows by its stacked amount, and
// with peers connected the change goes out as an edit of that value.
TEST_F(ProgramTest, AValueButtonTellsThePeers) {
  static int addX, addY;
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("数值");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      CCaseView* card = g_caseViews[0];
      if (!card || !card->record) return false;
      {
        CriticalSectionGuard guard(g_caseStoreLock);
        CaseRecord* r = card->record;
        r->valueCount = 1;
        std::strcpy(r->valueNames[0], "预算");
        r->values[0] = 10;
        r->overlayValues[0].amount = 5;
        r->page = kPageValues;
      }
      card->RenderPage(1);
      addX = card->pageAreaLeft + card->pageWidth - 50;
      addY = card->pageAreaTop + 6 + 8;
      g_peerCount = 1;
      SetChangeEventSender(RecordSent);
      input::MouseMove(addX, addY);
      return true;
    });
    AddStep([] {
      input::MouseButton(addX, addY, mouse_flag_left, true);
      return true;
    });
    AddStep([] {
      input::MouseButton(addX, addY, mouse_flag_left, false);
      return true;
    });
    AddStep([] { return g_caseViews[0]->record->values[0] == 15; });
    AddStep([] {
      // It carries the value's edit stamp, which the record holds.
      const std::optional<uint64_t> stamp = EditValueStamp();
      EXPECT_TRUE(stamp.has_value());
      EXPECT_NE(stamp.value_or(0), 0u);
      EXPECT_EQ(stamp.value_or(0), g_caseViews[0]->record->valueOrder[0].changed);
      g_peerCount = 0;
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
}

// At start-up the missing assets are fetched from the asset store.
TEST_F(ProgramTest, StartUpFetchesTheMissingAssets) {
  CannedServer store({Response(200, "t1"), Response(200, "t2"), Response(200, "p"), Response(200, "js")});
  const std::string url = store.Url("");
  const std::string port = url.substr(url.rfind(':') + 1);
  ASSERT_EQ(setenv("TESSALY_ASSET_HOST", "127.0.0.1", 1), 0);
  ASSERT_EQ(setenv("TESSALY_ASSET_PORT", port.c_str(), 1), 0);
  const std::filesystem::path assets = std::filesystem::path(OsPath(dir_)) / "assets";
  int result = RunProgram([this, assets] {
    EXPECT_TRUE(WaitUntil([assets] { return std::filesystem::exists(assets / "Orbel" / "assess.jx"); }));
    NewWorkspaceFromStartPage("资源");
    ASSERT_TRUE(WaitForMainWindow());
    headless_window::CloseByUser();
  });
  unsetenv("TESSALY_ASSET_HOST");
  unsetenv("TESSALY_ASSET_PORT");
  EXPECT_EQ(result, 0);
  std::string body;
  EXPECT_TRUE(ReadWholeFile(dir_ + "/assets/taci2", &body));
  EXPECT_EQ(body, "t2");
}


// A server that takes every connection and never answers: it holds a
// client's wait for as long as the client lets it.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "no listening socket";
    port_ = ntohs(address.sin_port);
    accepter_ = std::thread([this] {
      for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        std::lock_guard guard(lock_);
        taken_.push_back(fd);
      }
    });
  }
  ~SilentServer() {
    ::shutdown(listener_, SHUT_RDWR);
    accepter_.join();
    ::close(listener_);
    for (int fd : taken_) ::close(fd);
  }
  uint16_t port() const { return port_; }
  size_t Taken() {
    std::lock_guard guard(lock_);
    return taken_.size();
  }
  // The connections whose client has not closed its end.
  size_t StillOpen() {
    std::lock_guard guard(lock_);
    size_t open = 0;
    for (int fd : taken_) {
      char sink[4096];
      ssize_t n;
      while ((n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT)) > 0) {
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ++open;
    }
    return open;
  }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread accepter_;
  std::mutex lock_;
  std::vector<int> taken_;
};

// The version query and the asset refresh wait on a server that never
// answers: the program's end stops them instead of leaving them to run on
// while the process takes itself apart, and it does not wait out their
// time-outs.
TEST_F(ProgramTest, TheErrandsEndWithTheProgram) {
  SilentServer server;
  const std::string port = std::to_string(server.port());
  for (const char* host : {"TESSALY_VERSION_HOST", "TESSALY_ASSET_HOST"})
    ASSERT_EQ(setenv(host, "127.0.0.1", 1), 0);
  for (const char* setting : {"TESSALY_VERSION_PORT", "TESSALY_ASSET_PORT"})
    ASSERT_EQ(setenv(setting, port.c_str(), 1), 0);
  int result = RunProgram([this, &server] {
    EXPECT_TRUE(WaitUntil([&server] { return server.Taken() == 2; }));
    NewWorkspaceFromStartPage("差事");
    ASSERT_TRUE(WaitForMainWindow());
    headless_window::CloseByUser();
  });
  for (const char* setting :
       {"TESSALY_VERSION_HOST", "TESSALY_ASSET_HOST", "TESSALY_VERSION_PORT", "TESSALY_ASSET_PORT"})
    unsetenv(setting);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(server.Taken(), 2u);
  EXPECT_EQ(server.StillOpen(), 0u);
}

}  // namespace
