/*
 * Tests the peer table and the mesh over loopback: adding, updating and removing entries up to the
 * capacity, checking a table received from a host, connecting to every entry, sending change
 * events and the goodbye, and dropping a peer that stops reading. Each test becomes its own
 * instance 127.26.n.1, and fake peers are sockets listening on other addresses of that /24 at
 * kTestPort. PeerTable and PeerMesh are both ServingInstanceTest, so the collaboration state is
 * reset before and after each test.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "collab/change_event_builders.h"
#include "collab/collab_messages.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"
#include "mesh_fixture.h"

namespace {

using PeerTable = ServingInstanceTest;
using PeerMesh = ServingInstanceTest;

// The access code goes kIdentityAccessCodeAt bytes into the identity, at most 12 bytes; an empty
// code leaves that field zero.
UserIdentity Identity(const char* name, const char* code = "") {
  UserIdentity id{};
  std::strncpy(id.userName, name, 31);
  std::strncpy(reinterpret_cast<char*>(&id) + kIdentityAccessCodeAt, code, 12);
  return id;
}

// A fake peer's server: listens on its address, accepts one connection.
struct FakePeer {
  explicit FakePeer(const std::string& address) : ip(address) {
    // A backlog of 4 lets the instance's connect complete before the test calls Accept.
    listenFd = TcpListen(Ip(address), kTestPort, 4);
    EXPECT_GE(listenFd, 0) << address;
  }
  ~FakePeer() {
    CloseSocket(fd);
    CloseSocket(listenFd);
  }
  // Accepts the instance's connection and reads its greeting.
  PeerHello Accept() {
    fd = TcpAccept(listenFd, nullptr, nullptr);
    PeerHello hello{};
    // The greeting is the first thing the instance sends on a new connection, read whole as one
    // PeerHello.
    EXPECT_EQ(RecvAll(fd, &hello, sizeof hello), 0);
    return hello;
  }
  std::string ip;
  int listenFd = -1;
  int fd = -1;
};

// The address of each entry in table order, the instance's own entry first.
std::vector<std::string> Addresses() {
  std::vector<std::string> out;
  for (const PeerRecord& r : CopyPeerTable()) out.emplace_back(FieldText(r.ip, kPeerIpSize));
  return out;
}

TEST_F(PeerTable, AddsByAddressKeepsNoAccessCodeAndRefusesTheTwelfth) {
  BecomeInstance(1);
  ResetPeerTable();
  // ResetPeerTable leaves only the instance's own entry, as SELF.
  ASSERT_EQ(g_peerCount.load(), 1);
  EXPECT_EQ(g_peerTable[0].state, SELF);
  EXPECT_EQ(FieldText(g_peerTable[0].ip, kPeerIpSize), "127.26.1.1");

  EXPECT_EQ(AddOrUpdatePeer("127.26.1.2", Identity("a", "7316")), 1);
  // A known address is updated in place and keeps its index.
  EXPECT_EQ(AddOrUpdatePeer("127.26.1.2", Identity("a2", "7316")), 1);  // same address: updated
  EXPECT_EQ(g_peerCount.load(), 2);
  EXPECT_EQ(g_peerTable[1].state, KNOWN);
  EXPECT_EQ(FieldText(g_peerTable[1].identity.userName, 32), "a2");
  const uint8_t* stored = reinterpret_cast<const uint8_t*>(&g_peerTable[1].identity);
  // Bytes 48 to 160 of the stored identity are all zero: the access code given with the peer is
  // not kept.
  EXPECT_EQ(std::vector<uint8_t>(stored + 48, stored + 160), std::vector<uint8_t>(112, 0));

  for (const char* bad : {"", "../x", "127.26.1", "127.26.1.2.3", "127.26.1.300"})
    EXPECT_EQ(AddOrUpdatePeer(bad, Identity("x")), -1) << bad;

  for (int i = 3; g_peerCount.load() < g_peerCapacity; ++i)
    ASSERT_GE(AddOrUpdatePeer("127.26.1." + std::to_string(i), Identity("p")), 0);
  EXPECT_EQ(AddOrUpdatePeer("127.26.1.99", Identity("late")), -1);
  // -1 is what AddOrUpdatePeer returns on a full table; ConnectPeer must turn it into a failure
  // rather than use it as an index.
  EXPECT_EQ(ConnectPeer(-1, 1), kPeerSendFailed);  // what a full table hands ConnectPeer

  EXPECT_EQ(RemovePeerByIp("127.26.1.2"), 0);
  EXPECT_EQ(RemovePeerByIp("127.26.1.2"), -1);
  EXPECT_EQ(g_peerCount.load(), g_peerCapacity - 1);
  EXPECT_EQ(FieldText(g_peerTable[1].ip, kPeerIpSize), "127.26.1.3");
  EXPECT_EQ(g_peerTable[g_peerCapacity - 1].state, 0);
}

TEST_F(PeerTable, ReceivedTableIsCheckedItsSocketsDroppedAndOwnEntryBecomesSelf) {
  BecomeInstance(2);
  std::vector<PeerRecord> table(3);
  const char* ips[] = {"127.26.2.7", "127.26.2.1", "127.26.2.8"};
  for (int i = 0; i < 3; ++i) {
    table[i].state = i == 0 ? SELF : KNOWN;
    table[i].socket = 40 + i;  // the host's handles
    std::strcpy(table[i].ip, ips[i]);
    table[i].identity = Identity("p", "7316");
  }
  struct Bad {
    const char* what;
    uint32_t count;
    void (*spoil)(PeerRecord&);
  } bads[] = {
      {"no entries", 0, [](PeerRecord&) {}},
      {"more than the capacity", 12, [](PeerRecord&) {}},
      {"unknown state", 3, [](PeerRecord& r) { r.state = 7; }},
      {"unterminated address", 3, [](PeerRecord& r) { std::memset(r.ip, '1', sizeof r.ip); }},
      {"address that is no address", 3, [](PeerRecord& r) { std::strcpy(r.ip, "../../x"); }},
  };
  for (const Bad& bad : bads) {
    std::vector<PeerRecord> spoilt = table;
    // Twelve records keep a count of 12 inside the vector while that count is refused.
    spoilt.resize(12);
    bad.spoil(spoilt[2]);
    EXPECT_FALSE(InstallReceivedPeerTable(spoilt.data(), bad.count)) << bad.what;
    // A refused table leaves this instance's table empty.
    EXPECT_EQ(g_peerCount.load(), 0) << bad.what;
  }

  // On install the host's sockets become 0 and the identity's access code at byte 48 is cleared.
  ASSERT_TRUE(InstallReceivedPeerTable(table.data(), 3));
  for (const PeerRecord& r : CopyPeerTable()) EXPECT_EQ(r.socket, 0);
  const uint8_t* stored = reinterpret_cast<const uint8_t*>(&g_peerTable[0].identity);
  EXPECT_EQ(stored[48], 0);

  FakePeer first("127.26.2.7"), last("127.26.2.8");
  // The host's SELF entry becomes an ordinary peer to connect, and the entry with this instance's
  // address becomes SELF and gets no socket.
  ConnectAllPeers();
  EXPECT_EQ(g_peerTable[0].state, CONNECTED);
  EXPECT_EQ(g_peerTable[1].state, SELF);
  EXPECT_EQ(g_peerTable[1].socket, 0);
  EXPECT_EQ(g_peerTable[2].state, CONNECTED);
  for (FakePeer* peer : {&first, &last}) {
    PeerHello hello = peer->Accept();
    uint16_t type = hello.type;
    uint32_t flag = hello.flag;
    EXPECT_EQ(type, MSG_PEER_HELLO);
    EXPECT_EQ(flag, 0u);
    EXPECT_STREQ(hello.greeting.ip, "127.26.2.1");
    EXPECT_STREQ(hello.greeting.identity.userName, "host");
    EXPECT_STREQ(reinterpret_cast<const char*>(&hello.greeting.identity) + 48, "7316");
  }
}

TEST_F(PeerMesh, SendPassReachesEveryConnectedPeerAndDropsTheOneThatFails) {
  BecomeInstance(3);
  ResetPeerTable();
  FakePeer a("127.26.3.2"), c("127.26.3.4");
  ASSERT_EQ(ConnectPeer(AddOrUpdatePeer(a.ip, Identity("a")), 1), kPeerConnected);
  AddOrUpdatePeer("127.26.3.3", Identity("b"));  // still KNOWN: no connection
  ASSERT_EQ(ConnectPeer(AddOrUpdatePeer(c.ip, Identity("c")), 1), kPeerConnected);
  a.Accept();
  c.Accept();

  QueuedChange rename;
  rename.event.code = RENAME_BOARD;
  rename.event.where.board = 4;
  SetChangeEventName(&rename.event, "新名字");
  QueuedChange content;
  content.event.code = CASE_CONTENT;
  content.data.assign(kChangeCaseDataSize, 0);
  content.data[5] = 0x5A;
  // A byte past 65536 checks that the whole case data, not only its first 64K, reaches each peer.
  content.data[65536 + 7] = 0xA5;
  SendChangeToPeers(rename);
  SendChangeToPeers(content);

  EXPECT_EQ(Addresses(), (std::vector<std::string>{"127.26.3.1", "127.26.3.2", "127.26.3.4"}));
  // On the wire each change is a two-byte type, then the ChangeEvent, then for CASE_CONTENT
  // kChangeCaseDataSize bytes of data.
  for (FakePeer* peer : {&a, &c}) {
    uint16_t type = 0;
    ChangeEvent got{};
    ASSERT_EQ(RecvAll(peer->fd, &type, 2), 0);
    ASSERT_EQ(RecvAll(peer->fd, &got, sizeof got), 0);
    EXPECT_EQ(type, RENAME_BOARD);
    EXPECT_EQ(std::memcmp(&got, &rename.event, sizeof got), 0);
    ASSERT_EQ(RecvAll(peer->fd, &type, 2), 0);
    ASSERT_EQ(RecvAll(peer->fd, &got, sizeof got), 0);
    EXPECT_EQ(type, CASE_CONTENT);
    std::vector<uint8_t> data(kChangeCaseDataSize);
    ASSERT_EQ(RecvAll(peer->fd, data.data(), kChangeCaseDataSize), 0);
    EXPECT_EQ(data, content.data);
  }

  // The goodbye goes to both; a peer that is gone fails the next pass.
  BroadcastBye();
  for (FakePeer* peer : {&a, &c}) {
    uint16_t type = 0;
    ASSERT_EQ(RecvAll(peer->fd, &type, 2), 0);
    EXPECT_EQ(type, MSG_BYE);
  }
}

}  // namespace

namespace {

TEST_F(PeerMesh, APeerThatStopsReadingIsDroppedWithoutHoldingTheTable) {
  BecomeInstance(4);
  ResetPeerTable();
  FakePeer stalled("127.26.4.2");
  int small = 4096;
  ::setsockopt(stalled.listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_EQ(ConnectPeer(AddOrUpdatePeer(stalled.ip, Identity("s")), 1), kPeerConnected);
  stalled.Accept();  // then never reads again

  QueuedChange content;
  content.event.code = CASE_CONTENT;
  content.data.assign(kChangeCaseDataSize, 0x11);
  std::atomic<bool> passing{true}, sending{false};
  std::atomic<int> lockTaken{0};
  // Counts the times the table lock could be taken while a send pass was under way.
  std::thread watcher([&] {
    // While the passes block on the stalled peer the table stays usable.
    while (passing) {
      if (sending && g_peerTableLock.TryEnter()) {
        g_peerTableLock.Leave();
        ++lockTaken;
      }
      std::this_thread::yield();
    }
  });
  // Passes go on until the stalled peer is dropped, count 2 down to 1, or 200 passes have run.
  for (int i = 0; i < 200 && g_peerCount.load() == 2; ++i) {
    sending = true;
    SendChangeToPeers(content);
    sending = false;
  }
  passing = false;
  watcher.join();
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.26.4.1"});
  EXPECT_GT(lockTaken.load(), 0);
}

}  // namespace
