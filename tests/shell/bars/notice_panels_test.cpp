// The About panel and the update notice: opening centred, moving by the
// title strip, the close button's edges, the version query against a
// loopback version server, and the update button that ends the program and
// starts the updater beside it.
#include <cstdlib>
#include <string>
#include <thread>

#include "bars_fixture.h"
#include "board/state/input_state.h"
#include "collab/socket_transfer.h"
#include "platform/net.h"
#include "platform/opener.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/update_notice.h"
#include "shell/entry/version_check.h"

namespace {

class NoticePanelsTest : public BarsTest {
 protected:
  void TearDown() override {
    ClosePanel(ABOUT);
    ClosePanel(UPDATE_NOTICE);
    g_latestVersion = {};
    ::unsetenv("TESSALY_UPDATE_PAGE_URL");
    BarsTest::TearDown();
  }
};

// A version server on 127.0.0.1 that takes one hello and answers with the
// given version.
class VersionServer {
 public:
  explicit VersionServer(uint32_t major, uint32_t minor, uint32_t build) {
    fd_ = TcpListen(kLoopbackAddress, 0, 1);
    port_ = LocalPort(fd_);
    thread_ = std::thread([this, major, minor, build] {
      const int c = TcpAccept(fd_, nullptr, nullptr);
      if (c < 0) return;
      uint8_t hello[2 + 164];
      if (RecvAll(c, hello, sizeof hello) == 0) {
        uint8_t reply[2 + 16] = {0x09, 0x20};
        const uint32_t words[4] = {major, minor, build, 1000};
        for (int w = 0; w < 4; ++w)
          for (int b = 0; b < 4; ++b) reply[2 + 4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
        SendAll(c, reply, sizeof reply);
      }
      CloseSocket(c);
    });
  }
  ~VersionServer() {
    ShutdownSocket(fd_);
    thread_.join();
    CloseSocket(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

TEST_F(NoticePanelsTest, AboutOpensCentredMovesByItsTitleAndCloses) {
  Input().focusRegion = 100;
  ToggleAboutPanel(Input());
  ASSERT_EQ(PanelIsOpen(ABOUT), 1);
  EXPECT_EQ(Input().focusRegion, ABOUT);
  CAboutPanel& p = *g_aboutPanel;
  EXPECT_EQ(p.place.x, 1600 / 2 - 300);
  EXPECT_EQ(p.place.y, 900 / 2 - 190);
  EXPECT_EQ(FindOpenPanel(ABOUT), 0);
  EXPECT_EQ(g_panelTable[ABOUT].x0, p.place.x);
  // A press below the title strip does not move it; one inside does.
  const int x = p.place.x, y = p.place.y;
  EXPECT_EQ(AboutOnDrag(Input(), x + 100, y + 200, 10, 10, kDragStep), 0);
  EXPECT_EQ(p.place.x, x);
  EXPECT_EQ(AboutOnDrag(Input(), x + 100, y + 100, 10, 20, kDragStep), 1);
  EXPECT_EQ(Input().dragRegion, ABOUT);
  AboutOnDrag(Input(), x + 110, y + 120, 5, 5, kDragStep);
  EXPECT_EQ(p.place.x, x + 15);
  EXPECT_EQ(p.place.y, y + 25);
  EXPECT_EQ(p.closeX, x + 15 + 553);
  EXPECT_EQ(AboutOnDrag(Input(), 0, 0, 0, 0, kDragEnd), 1);
  EXPECT_EQ(p.place.moveFlag, 0);
  EXPECT_EQ(Input().dragRegion, kDragNone);
  // The close button's border pixels do not count.
  struct Edge {
    int dx, dy;
    bool inside;
  };
  for (const Edge e : {Edge{553, 10, false}, Edge{554, 10, true}, Edge{597, 21, true},
                       Edge{598, 10, false}, Edge{560, 2, false}, Edge{560, 22, false}}) {
    AboutOnMouse(Input(), p.place.x + e.dx, p.place.y + e.dy);
    EXPECT_EQ(p.closeHover, e.inside ? 1 : 0) << e.dx << "," << e.dy;
  }
  Click(AboutOnMouse, p.place.x + 560, p.place.y + 10);
  EXPECT_EQ(PanelIsOpen(ABOUT), 0);
  EXPECT_LT(FindOpenPanel(ABOUT), 0);
  EXPECT_EQ(Input().focusRegion, 100);
  // Opened again, it is centred again; Esc closes it.
  ToggleAboutPanel(Input());
  EXPECT_EQ(p.place.x, 500);
  AboutOnKey(Input(), kKeyEsc);
  EXPECT_EQ(PanelIsOpen(ABOUT), 0);
}

TEST_F(NoticePanelsTest, VersionQueryAgainstALoopbackServer) {
  struct Case {
    uint32_t major, minor, build;
    int available;
  };
  for (const Case c : {Case{4, 2, 3, 1}, Case{4, 1, 0, 0}, Case{5, 0, 0, 0}, Case{4, 0, 9, 0}}) {
    g_updateAvailable = 0;
    VersionServer server(c.major, c.minor, c.build);
    LatestVersion offered;
    ASSERT_TRUE(QueryOfferedVersion("127.0.0.1", server.port(), &offered));
    EXPECT_EQ(offered.minor, c.minor);
    ApplyOfferedVersion(offered);
    EXPECT_EQ(g_updateAvailable.load(), c.available) << c.major << c.minor << c.build;
  }
  EXPECT_EQ(g_latestVersion.major, 4u);
  EXPECT_EQ(g_latestVersion.minor, 2u);
  EXPECT_EQ(g_latestVersion.build, 3u);
  // No host: nothing is asked.
  LatestVersion none;
  EXPECT_FALSE(QueryOfferedVersion("", 9910, &none));
}

// "Latest" only when a version source is set; without one no check ran.
TEST_F(NoticePanelsTest, HeadlineSaysWhenNoUpdateSourceIsSet) {
  struct Case {
    const char* host;
    int available;
    const char* headline;
  };
  const Case cases[] = {
      {nullptr, 0, "未设置更新来源，无法检查新版本。"},
      {"127.0.0.1", 0, "已是最新版本。"},
      {"127.0.0.1", 1, "发现新版本！"},
  };
  for (const Case& c : cases) {
    if (c.host) ::setenv("TESSALY_VERSION_HOST", c.host, 1);
    else ::unsetenv("TESSALY_VERSION_HOST");
    g_updateAvailable = c.available;
    EXPECT_STREQ(UpdateNoticeHeadline(), c.headline) << (c.host ? c.host : "no host");
  }
  ::unsetenv("TESSALY_VERSION_HOST");
  g_updateAvailable = 0;
  ToggleUpdateNotice(Input());
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SetSkin(skin);
    Shot(("update_notice_no_source_skin" + std::to_string(skin) + ".png").c_str());
  }
  ToggleUpdateNotice(Input());
}

// The update button acts only while an update is known; the link's place
// opens the page either way, though the link is drawn only then.
TEST_F(NoticePanelsTest, UpdateButtonActsOnlyWhenAnUpdateIsKnownTheLinkAlways) {
  ::setenv("TESSALY_UPDATE_PAGE_URL", "https://updates.example/tessaly", 1);
  opener_memory::TakeOpened();
  ToggleUpdateNotice(Input());
  ASSERT_EQ(PanelIsOpen(UPDATE_NOTICE), 1);
  const CUpdateNotice& n = *g_updateNotice;
  g_updateAvailable = 0;
  Click(UpdateNoticeOnMouse, n.updateX + 50, n.updateY + 16);
  EXPECT_NE(g_appState.load(), UPDATE);
  EXPECT_TRUE(opener_memory::TakeOpened().empty());
  Click(UpdateNoticeOnMouse, n.linkX + 40, n.linkY + 9);
  EXPECT_EQ(opener_memory::TakeOpened(),
            (std::vector<std::string>{"https://updates.example/tessaly"}));
  Shot("update_notice_latest.png");
  g_updateAvailable = 1;
  g_latestVersion = {4, 2, 3};
  Click(UpdateNoticeOnMouse, n.linkX + 40, n.linkY + 9);
  EXPECT_EQ(opener_memory::TakeOpened(),
            (std::vector<std::string>{"https://updates.example/tessaly"}));
  UpdateNoticeOnMouse(Input(), n.linkX + 40, n.linkY + 9);
  Shot("update_notice_available.png");
  Click(UpdateNoticeOnMouse, n.updateX + 50, n.updateY + 16);
  EXPECT_EQ(g_appState.load(), UPDATE);
  g_appState = RUNNING;
  UpdateNoticeOnKey(Input(), kKeyEsc);
  EXPECT_EQ(PanelIsOpen(UPDATE_NOTICE), 0);
  EXPECT_LT(FindOpenPanel(UPDATE_NOTICE), 0);
}

// Each notice draws over most of its own rectangle and nowhere else, in
// both skins.
TEST_F(NoticePanelsTest, EachNoticeDrawsInsideItsRectangle) {
  g_updateAvailable = 1;
  g_latestVersion = {4, 2, 3};
  struct Notice {
    const char* shot;
    void (*toggle)(InputState&);
    int32_t id;
  } notices[] = {{"about_skin", ToggleAboutPanel, ABOUT}, {"update_notice_skin", ToggleUpdateNotice, UPDATE_NOTICE}};
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SetSkin(skin);
    for (const Notice& n : notices) {
      const std::string shot = n.shot + std::to_string(skin);
      Compose();
      const std::vector<color_t> closed = FramePixels();
      n.toggle(Input());
      Shot((shot + ".png").c_str());
      const PanelRecord& r = g_panelTable[n.id];
      const Changed changed = ChangedSince(closed, r.x0, r.y0, r.x1 + 1, r.y1 + 1);
      EXPECT_GT(changed.inside, (r.x1 - r.x0) * (r.y1 - r.y0) / 2) << shot;
      EXPECT_EQ(changed.outside, 0) << shot;
      n.toggle(Input());
    }
  }
}

}  // namespace
