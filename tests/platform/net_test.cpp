/*
 * Exercises the socket, address and HTTP layer under the loopback guard that TESSALY_NET=loopback
 * turns on: outside addresses are refused, and servers, clients and the own address stay on 127.x.
 * Addresses are uint32_t values with the first octet in the high byte, made by ParseIpv4 and
 * printed by FormatIpv4. The OwnAddress fixture feeds described machines through
 * SetLocalNetworkSource and lifts the guard only around each choice. HTTP tests run against
 * CannedServer, which answers successive requests with the queued responses and keeps the requests
 * it saw.
 */
#include "platform/net.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/http.h"
#include "platform/sysinfo.h"
#include "canned_http_server.h"

namespace {

// Fails the running test when the text does not parse, returning 0 in that case.
uint32_t Ip(const char* dotted) {
  uint32_t ip = 0;
  EXPECT_TRUE(ParseIpv4(dotted, &ip));
  return ip;
}

TEST(Net, LoopbackGuardRefusesOutsideAddressesAndAllowsTheLoopbackRange) {
  // Every expectation in this test assumes the guard is on, so that is asserted first.
  ASSERT_STREQ(std::getenv("TESSALY_NET"), "loopback");
  EXPECT_FALSE(NetAddressAllowed(Ip("10.0.0.1")));
  EXPECT_TRUE(NetAddressAllowed(Ip("127.0.0.2")));
  errno = 0;
  EXPECT_EQ(TcpConnect(Ip("10.0.0.1"), 9917, 100), -1);
  // A refused connection returns -1 and reports EACCES through errno.
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(TcpListen(0, 0, 1), -1);  // any address reaches beyond loopback
  // With the guard on, both the default bind address and the own address are kLoopbackAddress.
  EXPECT_EQ(DefaultBindAddress(), kLoopbackAddress);
  EXPECT_EQ(OwnIpv4Address(), kLoopbackAddress);
}

TEST(Net, ResolvesNamesAndDottedQuadsToTheirFirstIpv4Address) {
  uint32_t ip = 0;
  EXPECT_TRUE(ResolveHost("127.0.0.2", &ip));
  EXPECT_EQ(ip, Ip("127.0.0.2"));
  ip = 0;
  EXPECT_TRUE(ResolveHost("localhost", &ip));
  EXPECT_EQ(ip >> 24, 127u);
  ip = 7;
  // An empty name fails and leaves the output untouched, as the check of 7 below shows.
  EXPECT_FALSE(ResolveHost("", &ip));
  EXPECT_FALSE(ResolveHost(std::string("127.0.0.1\0evil", 14), &ip));
  EXPECT_EQ(ip, 7u);
}

// The own address on machines the test describes through the seam. Choosing
// touches no network, so the loopback guard is lifted while it is asked.
class OwnAddress : public ::testing::Test {
 protected:
  void TearDown() override {
    ::setenv("TESSALY_NET", "loopback", 1);
    // Clears the injected source so later tests do not see a described machine.
    SetLocalNetworkSource({});
  }
  static uint32_t ChosenOn(const LocalNetwork& machine) {
    // The lambda holds its own copy of machine, so the source stays valid after ChosenOn returns.
    SetLocalNetworkSource([machine] { return machine; });
    ::unsetenv("TESSALY_NET");
    // Asked with the guard lifted, so the answer reflects the described machine rather than
    // loopback.
    const uint32_t chosen = OwnIpv4Address();
    ::setenv("TESSALY_NET", "loopback", 1);
    return chosen;
  }
};

TEST_F(OwnAddress, AHostNameOnLoopbackGivesWayToTheDefaultRoutesInterface) {
  // Fields are name, address, up and loopback, as the later uses of up and loopback show.
  const InterfaceAddress lo{"lo", Ip("127.0.0.1"), true, true};
  const InterfaceAddress eth0{"eth0", Ip("10.0.0.5"), true, false};
  const InterfaceAddress wlan0{"wlan0", Ip("192.168.1.20"), true, false};
  InterfaceAddress eth0Down = eth0;
  eth0Down.up = false;
  struct {
    const char* what;
    LocalNetwork machine;
    const char* chosen;
  } cases[] = {
      {"loopback only", {Ip("127.0.1.1"), {lo}, ""}, "127.0.1.1"},
      {"one LAN", {Ip("127.0.1.1"), {lo, eth0}, "eth0"}, "10.0.0.5"},
      {"two LANs, default route on the second", {Ip("127.0.1.1"), {lo, eth0, wlan0}, "wlan0"}, "192.168.1.20"},
      {"two LANs, no default route", {Ip("127.0.0.1"), {lo, eth0Down, wlan0}, ""}, "192.168.1.20"},
      {"the default route's interface is down", {0, {lo, wlan0, eth0Down}, "eth0"}, "192.168.1.20"},
      {"none up", {Ip("127.0.1.1"), {lo, eth0Down}, ""}, "127.0.1.1"},
      {"none up, no host name address", {0, {lo, eth0Down}, "eth0"}, "127.0.0.1"},
      {"no host name address", {0, {lo, eth0}, ""}, "10.0.0.5"},
      {"a host name on the network stands", {Ip("192.168.7.7"), {lo, eth0}, "eth0"}, "192.168.7.7"},
  };
  // FormatIpv4 turns the choice into a dotted quad for readable failures, and c.what names the
  // failing case.
  for (const auto& c : cases) EXPECT_EQ(FormatIpv4(ChosenOn(c.machine)), c.chosen) << c.what;

  // Under the guard the own address stays on loopback whatever the machine holds.
  SetLocalNetworkSource([&] { return LocalNetwork{Ip("127.0.1.1"), {lo, eth0}, "eth0"}; });
  // Without lifting the guard, even an up eth0 on the default route yields kLoopbackAddress.
  EXPECT_EQ(OwnIpv4Address(), kLoopbackAddress);
}

TEST(LocalNetworkTest, TheDefaultRouteIsTheUpRouteToEverywhereOfLowestMetric) {
  // The header line of a Linux /proc/net/route listing, which DefaultRouteInterfaceOf takes whole.
  const char* header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct {
    const char* routes;
    const char* interface;
  } cases[] = {
      {"eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
       "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "eth0"},
      {"eth0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
       "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "wlan0"},
      {"eth0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", ""},  // not up
      {"eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},  // no default
      {"", ""},
  };
  // Only up routes (flag 0001 set, so 0003 counts and 0002 does not) with destination 00000000
  // qualify, and the lowest Metric wins: wlan0 at 100 beats eth0 at 600. No qualifying route, or
  // no routes at all, gives an empty name.
  for (const auto& c : cases)
    EXPECT_EQ(DefaultRouteInterfaceOf(std::string(header) + c.routes), c.interface) << c.routes;

  // This machine's own listing holds its loopback interface as it is.
  bool sawLoopback = false;
  // Reads this machine for real: an interface marked loopback that holds kLoopbackAddress must be
  // reported up.
  for (const InterfaceAddress& a : ReadLocalNetwork().interfaces)
    if (a.loopback && a.ipv4 == kLoopbackAddress) sawLoopback = a.up;
  EXPECT_TRUE(sawLoopback);
}

TEST(Net, ConnectsAcceptsAndMovesBytesOn127_0_0_2) {
  // Port 0 lets the system pick a free port, which LocalPort reads back.
  int server = TcpListen(Ip("127.0.0.2"), 0, 4);
  ASSERT_GE(server, 0);
  uint16_t port = LocalPort(server);
  // The peer echoes four bytes and closes, so the client's second receive sees end of stream.
  std::thread peer([&] {
    uint32_t from = 0;
    int c = TcpAccept(server, &from, nullptr);
    ASSERT_GE(c, 0);
    // Only the 127. prefix is checked for the peer's address.
    EXPECT_EQ(FormatIpv4(from).substr(0, 4), "127.");
    char buf[5] = {};
    EXPECT_EQ(SocketRecv(c, buf, 4), 4);
    EXPECT_EQ(SocketSend(c, buf, 4), 4);
    CloseSocket(c);
  });
  int c = TcpConnect(Ip("127.0.0.2"), port, 1000);
  ASSERT_GE(c, 0);
  EXPECT_EQ(SocketSend(c, "ping", 4), 4);
  char back[5] = {};
  EXPECT_EQ(SocketRecv(c, back, 4), 4);
  EXPECT_STREQ(back, "ping");
  EXPECT_EQ(SocketRecv(c, back, 4), 0);  // peer closed
  peer.join();
  // Sending into a closed connection fails instead of killing the process.
  int64_t r = 0;
  // Early sends may still be accepted after the peer closed, so up to 20 tries give the broken
  // connection time to show as -1.
  for (int i = 0; i < 20 && r >= 0; ++i) r = SocketSend(c, "x", 1);
  EXPECT_EQ(r, -1);
  CloseSocket(c);
  CloseSocket(server);
}

TEST(Http, GetsABodyAndReportsStatusAndLimits) {
  // Responses are served in request order: /a gets 200, /b 404, /c a 2000-byte body, /d a 302 then
  // 200 "moved", /e a 302 to a file URL.
  CannedServer server({Response(200, "<title>hi</title>"), Response(404, "gone"),
                       Response(200, std::string(2000, 'x')),
                       Response(302, "", "Location: /next\r\n"), Response(200, "moved"),
                       Response(302, "", "Location: file:///etc/passwd\r\n")});
  HttpResponse ok = HttpGet(server.Url("/a"));
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "<title>hi</title>");

  HttpResponse missing = HttpGet(server.Url("/b"));
  // A 404 is not ok, though its status is still reported.
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.status, 404);

  HttpGetOptions small;
  small.maxBytes = 1000;
  HttpResponse big = HttpGet(server.Url("/c"), small);
  // Without cutAtMax, a 2000-byte body over maxBytes 1000 fails and keeps no body.
  EXPECT_FALSE(big.ok);
  EXPECT_TRUE(big.body.empty());

  // This one request uses two queued responses: the 302 and the 200 it leads to.
  HttpResponse redirected = HttpGet(server.Url("/d"));
  EXPECT_TRUE(redirected.ok);
  EXPECT_EQ(redirected.body, "moved");

  HttpResponse toFile = HttpGet(server.Url("/e"));
  EXPECT_FALSE(toFile.ok);
  // A redirect to another scheme fails, and the local file's text never reaches the body.
  EXPECT_EQ(toFile.body.find("root:"), std::string::npos);
}

// A caller that reads only a page's start keeps that start of a long body;
// an error page still counts as an answer that arrived.
TEST(Http, CutsALongBodyWhenAskedAndTellsAnErrorPageArrived) {
  // The first 1000 of the 2000 bytes are 'a', so a cut at 1000 keeps exactly the a's.
  CannedServer server({Response(200, std::string(1000, 'a') + std::string(1000, 'b')),
                       Response(404, "<title>gone</title>")});
  HttpGetOptions start;
  start.maxBytes = 1000;
  start.cutAtMax = true;
  HttpResponse big = HttpGet(server.Url("/a"), start);
  EXPECT_TRUE(big.ok);
  // A cut response still counts as ok and complete, with cut marking that bytes were dropped.
  EXPECT_TRUE(big.complete);
  EXPECT_TRUE(big.cut);
  EXPECT_EQ(big.body, std::string(1000, 'a'));

  HttpResponse missing = HttpGet(server.Url("/b"));
  EXPECT_FALSE(missing.ok);
  // complete is true for the 404 because the whole answer arrived, though ok is false.
  EXPECT_TRUE(missing.complete);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "<title>gone</title>");
}

// The agent and the fresh-copy request go out only when the caller asks.
TEST(Http, SendsTheAgentAndAsksForAFreshCopyWhenAsked) {
  CannedServer server({Response(200, "a"), Response(200, "b")});
  HttpGetOptions page;
  page.userAgent = "Application";
  page.reload = true;
  EXPECT_TRUE(HttpGet(server.Url("/a"), page).ok);
  EXPECT_TRUE(HttpGet(server.Url("/b")).ok);
  // Request(i) is the raw text of the i-th request the server received.
  const std::string asked = server.Request(0), plain = server.Request(1);
  for (const char* line :
       {"\r\nUser-Agent: Application\r\n", "\r\nCache-Control: no-cache\r\n", "\r\nPragma: no-cache\r\n"})
    EXPECT_NE(asked.find(line), std::string::npos) << line << " missing from\n" << asked;
  // With default options neither the agent nor the no-cache headers are sent.
  EXPECT_EQ(plain.find("User-Agent"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("no-cache"), std::string::npos) << plain;
}

// A server that trickles is given up once fewer than 1 KiB came in 30 s,
// with what came kept; one that keeps that pace is never cut, however long
// it takes.
TEST(Http, GivesUpAStalledTransferAndNeverOneThatMoves) {
  // The manual clock is handed to each trickle, so the 30 s limit can be reached without real
  // waiting.
  ManualClock clock;
  const std::string body(4096, 'b');
  // Each pace gives the clock, bytes per step and milliseconds per step. One byte per 1000 ms
  // stays below 1 KiB in 30 s; 1024 bytes per 29000 ms stays above it.
  const struct {
    const char* name;
    CannedTrickle pace;
    bool whole;
  } cases[] = {
      {"a byte a second", {&clock, 1, 1000}, false},
      {"1 KiB every 29 s", {&clock, 1024, 29000}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CannedServer server({Response(200, body)}, c.pace);
    HttpResponse r = HttpGet(server.Url("/"));
    // The count of body bytes the server wrote for the first response.
    const size_t sent = server.BodySent(0);
    EXPECT_EQ(r.ok, c.whole);
    EXPECT_EQ(r.stalled, !c.whole);
    if (c.whole) {
      EXPECT_EQ(r.body, body);
    } else {
      // 30 s at a byte a second, and the few bytes libcurl may take in one
      // go before it looks at the clock.
      EXPECT_LT(sent, 100u);
      // What was kept is an exact prefix of the body.
      EXPECT_EQ(r.body, body.substr(0, r.body.size()));
      // At least 29 of the roughly 30 bytes sent before the limit must be kept.
      EXPECT_GE(r.body.size(), 29u);
    }
  }
}

TEST(Http, RefusesOtherSchemesAndAddressesOutsideTheGuard) {
  EXPECT_FALSE(HttpGet("file:///etc/passwd").ok);
  EXPECT_FALSE(HttpGet("ftp://127.0.0.1/x").ok);
  HttpGetOptions quick;
  quick.connectTimeoutSec = 2;
  // The short connect timeout keeps this refused case from waiting long.
  EXPECT_FALSE(HttpGet("http://10.0.0.1/", quick).ok);
}

}  // namespace
