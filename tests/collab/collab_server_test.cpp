#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/collab_messages.h"
#include "collab/collab_server.h"
#include "collab/discovered_workspaces.h"
#include "collab/full_copy.h"
#include "collab/peer_list_panel.h"
#include "collab/peer_table.h"
#include "mesh_fixture.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/workspace_header.h"
#include "temp_folder.h"

namespace {

using CollabServer = ServingInstanceTest;

const std::string kServer = "127.26.10.1";
const std::string kPeer = "127.26.10.2";

std::vector<uint8_t> Event(uint16_t type, uint32_t code) {
  std::vector<uint8_t> out;
  PutU16(&out, type);
  ChangeEvent event{};
  event.code = code;
  event.where.board = 2;
  Put(&out, &event, sizeof event);
  return out;
}

std::vector<uint8_t> Greeting(uint16_t type, const std::string& ip, const char* code) {
  std::vector<uint8_t> out;
  PutU16(&out, type);
  PutGreeting(&out, ip, code);
  if (type == MSG_PEER_HELLO) PutU32(&out, 1);
  return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Whether the connection still answers a capacity request.
bool Answers(int fd) {
  std::vector<uint8_t> ask;
  PutU16(&ask, MSG_CAPACITY);
  uint32_t reply[2] = {};
  return SendBytes(fd, ask) && RecvAll(fd, reply, sizeof reply) == 0 && reply[1] == 11u;
}

TEST_F(CollabServer, HostilePeersAreDroppedAndNothingOfTheirsIsApplied) {
  BecomeInstance(10);
  ResetPeerTable();
  ASSERT_EQ(StartCollabServer(), kServerStarted);
  EXPECT_EQ(StartCollabServer(), kServerAlreadyRunning);

  std::vector<uint8_t> hello = Greeting(MSG_PEER_HELLO, kPeer, "7316");
  std::vector<uint8_t> announce = Greeting(MSG_ANNOUNCE, kPeer, "7316");
  std::vector<uint8_t> rename = Event(RENAME_BOARD, RENAME_BOARD);
  std::vector<uint8_t> bigImage = Event(SEND_IMAGE, SEND_IMAGE);
  PutU32(&bigImage, 1u << 20);
  std::vector<uint8_t> frameFive{0x02, 0x23, 5, 0, 0, 0};
  std::vector<uint8_t> unknown{0x40, 0x23};
  std::vector<uint8_t> cutCase = Event(NEW_CASE, NEW_CASE);
  cutCase.resize(cutCase.size() + 1000);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool closed;   // the server ends the connection
    int queued;    // events in the incoming queue afterwards
    int peers;     // entries in the peer table afterwards
  } cases[] = {
      {"data request before an announcement", {0x01, 0x23}, true, 0, 1},
      {"announcement with another access code", Greeting(MSG_ANNOUNCE, kPeer, "9999"), true, 0, 1},
      {"announcement claiming another address", Greeting(MSG_ANNOUNCE, "127.26.10.9", "7316"),
       true, 0, 1},
      {"hello with another access code", Join({Greeting(MSG_PEER_HELLO, kPeer, "731"), rename}),
       true, 0, 1},
      // The join ends before its copy: its announced peer goes with it.
      {"frame header outside the frames", Join({announce, frameFive}), true, 0, 1},
      {"event before a hello", rename, true, 0, 1},
      {"goodbye before a hello", {0x51, 0x23}, true, 0, 1},
      {"event whose record says another code", Join({hello, Event(RENAME_BOARD, RENAME_CASE)}),
       false, 0, 1},
      {"image above the cap", Join({hello, bigImage}), true, 0, 1},
      {"stall in the middle of an event", Join({hello, {rename.begin(), rename.begin() + 100}}),
       true, 0, 1},
      {"case data cut short", Join({hello, cutCase}), true, 0, 1},
      {"unknown type, then an event", Join({hello, unknown, rename}), false, 1, 1},
  };
  for (const Case& c : cases) {
    int fd = RawConnect(kPeer, kServer);
    ASSERT_GE(fd, 0) << c.what;
    ASSERT_TRUE(SendBytes(fd, c.bytes)) << c.what;
    if (c.closed) {
      EXPECT_TRUE(PeerClosed(fd)) << c.what;
    } else {
      EXPECT_TRUE(Answers(fd)) << c.what;
    }
    ::close(fd);
    EXPECT_EQ(IncomingChangeCount(), c.queued) << c.what;
    EXPECT_EQ(g_peerCount.load(), c.peers) << c.what;
  }
  const IncomingChange* head = IncomingChangeHead();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->event.code, static_cast<uint32_t>(RENAME_BOARD));
  EXPECT_EQ(head->event.where.board, 2);
  PopIncomingChange();

  // The server still serves the others, and a goodbye after a hello removes
  // the sender.
  ASSERT_GE(AddOrUpdatePeer(kPeer, UserIdentity{}), 0);
  ASSERT_EQ(g_peerCount.load(), 2);
  int fd = RawConnect(kPeer, kServer);
  ASSERT_TRUE(SendBytes(fd, Join({hello, {0x51, 0x23}})));
  EXPECT_TRUE(Answers(fd));
  EXPECT_EQ(g_peerCount.load(), 1);
  ::close(fd);

  // Object requests answer by the kind's size table; a date that names no
  // day ends the connection.
  TempFolder workspace;
  g_workspaceRoot = workspace.path() + "/";
  ObjectKey board{kKindBoard, 0, 5, 9, 0, 0, 2026, 3, 4, 5, 6};
  std::string boardPath;
  ASSERT_EQ(ObjectKeyToPath(kKindBoard, &boardPath, &board, 0), kPathBuilt);
  MakeObjectDirs(board);
  std::vector<uint8_t> boardBytes(kBoardRecordSize, 0x3C);
  ASSERT_TRUE(ReplaceFileContents(boardPath, boardBytes.data(), boardBytes.size()));
  auto request = [](const ObjectKey& key) {
    std::vector<uint8_t> out;
    PutU16(&out, MSG_OBJECT);
    Put(&out, &key, sizeof key);
    out.resize(out.size() + 200);
    return out;
  };
  fd = RawConnect(kPeer, kServer);
  ASSERT_TRUE(SendBytes(fd, announce));
  uint32_t size = 0;
  ASSERT_TRUE(SendBytes(fd, request(ObjectKey{kKindProblem, 0, 5, 9, 0, 0, 2026, 3, 4, 5, 6})));
  ASSERT_EQ(RecvAll(fd, &size, 4), 0);
  EXPECT_EQ(size, 0xFFFFFFFFu);  // no file for that kind
  ObjectKey image{kKindCaseImage, 0, 5, 9, 0, 0, 2026, 3, 4, 5, 6};
  ASSERT_TRUE(SendBytes(fd, request(image)));
  ASSERT_EQ(RecvAll(fd, &size, 4), 0);
  EXPECT_EQ(size, 0u);  // a missing image
  std::string imagePath;
  ASSERT_EQ(ObjectKeyToPath(kKindCaseImage, &imagePath, &image, 0), kPathBuilt);
  MakeObjectDirs(image);
  std::vector<uint8_t> imageBytes(1000, 0x5A);
  ASSERT_TRUE(ReplaceFileContents(imagePath, imageBytes.data(), imageBytes.size()));
  ASSERT_TRUE(SendBytes(fd, request(image)));
  ASSERT_EQ(RecvAll(fd, &size, 4), 0);
  ASSERT_EQ(size, imageBytes.size());  // an image's size is its file's
  std::vector<uint8_t> gotImage(imageBytes.size());
  ASSERT_EQ(RecvAll(fd, gotImage.data(), static_cast<int32_t>(gotImage.size())), 0);
  EXPECT_EQ(gotImage, imageBytes);
  ASSERT_TRUE(SendBytes(fd, request(board)));
  ASSERT_EQ(RecvAll(fd, &size, 4), 0);
  ASSERT_EQ(size, kBoardRecordSize);
  std::vector<uint8_t> got(kBoardRecordSize);
  ASSERT_EQ(RecvAll(fd, got.data(), kBoardRecordSize), 0);
  EXPECT_EQ(got, boardBytes);
  ASSERT_TRUE(SendBytes(fd, request(ObjectKey{kKindCaseNote, 0, 5, 9, 0, 0, 2026, 13, 4, 5, 6})));
  EXPECT_TRUE(PeerClosed(fd));
  ::close(fd);
  g_workspaceRoot.clear();
}

// A problem or a sentry is served by its index as the host holds it; an
// index past the list ends the connection.
TEST_F(CollabServer, ProblemsAndSentriesAreServedByIndexWithinTheirLists) {
  // A network of its own: ctest runs the other server tests beside it.
  BecomeInstance(15);
  const std::string server = "127.26.15.1", peer = "127.26.15.2";
  ResetPeerTable();
  ASSERT_EQ(StartCollabServer(), kServerStarted);
  TempFolder workspace;
  g_workspaceRoot = workspace.path() + "/";
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  ASSERT_EQ(LoadSentries(), kSentryCreated);
  struct List {
    const char* name;
    uint16_t type;
    const void* record;
    int32_t size;
  } lists[] = {
      {"problem", MSG_PROBLEM, GetProblemRecord(0), kProblemRecordSize},
      {"sentry", MSG_SENTRY, GetSentryRecord(0), kSentryRecordSize},
  };
  for (const List& l : lists) {
    SCOPED_TRACE(l.name);
    int fd = RawConnect(peer, server);
    std::vector<uint8_t> ask = Greeting(MSG_ANNOUNCE, peer, "7316");
    PutU16(&ask, l.type);
    PutU32(&ask, 0);
    ASSERT_TRUE(SendBytes(fd, ask));
    std::vector<uint8_t> got(static_cast<size_t>(l.size));
    ASSERT_EQ(RecvAll(fd, got.data(), l.size), 0);
    EXPECT_EQ(std::memcmp(got.data(), l.record, got.size()), 0);
    ask.clear();
    PutU16(&ask, l.type);
    PutU32(&ask, 1);
    ASSERT_TRUE(SendBytes(fd, ask));
    EXPECT_TRUE(PeerClosed(fd));
    ::close(fd);
  }
  g_workspaceRoot.clear();  // the tables go in the fixture's reset, once the server has stopped
}

// The name a probe from `source` gets, or "<no reply>".
std::string ProbedName(const std::string& source, const std::string& server) {
  int fd = RawConnect(source, server);
  std::vector<uint8_t> probe;
  PutU16(&probe, MSG_NAME_PROBE);
  char name[kNameProbeSize] = {};
  bool ok = fd >= 0 && SendBytes(fd, probe) && RecvAll(fd, name, sizeof name) == 0;
  if (fd >= 0) ::close(fd);
  return ok ? std::string(name) : std::string("<no reply>");
}

// A join's opening on one connection: capacity, announcement, header.
bool JoinOpens(int fd, const std::string& source) {
  std::vector<uint8_t> ask;
  PutU16(&ask, MSG_CAPACITY);
  uint32_t capacity[2] = {};
  if (!SendBytes(fd, ask) || RecvAll(fd, capacity, sizeof capacity) != 0 || capacity[1] != 11u)
    return false;
  ask = Greeting(MSG_ANNOUNCE, source, "7316");
  PutU16(&ask, MSG_HEADER);
  std::vector<uint8_t> header(sizeof(WorkspaceHeader));
  return SendBytes(fd, ask) && RecvAll(fd, header.data(), static_cast<int32_t>(header.size())) == 0;
}

// Reads a join's full stream to its end: the items, the peer count and the
// table.
bool ReadWholeStream(int fd) {
  for (;;) {
    StreamItemHead head{};
    if (RecvAll(fd, &head, sizeof head) != 0) return false;
    if (head.size == 0) break;
    std::vector<uint8_t> item(head.size);
    if (RecvAll(fd, item.data(), static_cast<int32_t>(item.size())) != 0) return false;
  }
  uint32_t counts[2] = {};
  if (RecvAll(fd, counts, sizeof counts) != 0 || counts[1] != kPeerTableSize) return false;
  std::vector<uint8_t> table(counts[1]);
  return RecvAll(fd, table.data(), static_cast<int32_t>(table.size())) == 0;
}

// The answer to a capacity query from source: the full indicator (0: room).
uint32_t FullIndicator(const std::string& source, const std::string& server) {
  int fd = RawConnect(source, server);
  std::vector<uint8_t> ask;
  PutU16(&ask, MSG_CAPACITY);
  uint32_t capacity[2] = {0xFFFFFFFFu, 0};
  if (fd >= 0 && SendBytes(fd, ask)) RecvAll(fd, capacity, sizeof capacity);
  if (fd >= 0) ::close(fd);
  return capacity[0];
}

// A joiner that gives up before it has its copy leaves the host's table as
// its connection ends, so that a host one place short of full still takes
// the next joiner; one that had its whole copy stays, to greet next.
TEST_F(CollabServer, AJoinThatEndsBeforeItsCopyLeavesNoPeerBehind) {
  const std::string server = "127.26.17.1", failing = "127.26.17.2", next = "127.26.17.3";
  BecomeInstance(17);
  ResetPeerTable();
  for (int i = 0; i < g_peerCapacity - 2; ++i)
    ASSERT_GE(AddOrUpdatePeer("127.26.17." + std::to_string(20 + i), UserIdentity{}), 0);
  ASSERT_EQ(g_peerCount.load(), g_peerCapacity - 1);
  ASSERT_EQ(StartCollabServer(), kServerStarted);

  int fd = RawConnect(failing, server);
  ASSERT_TRUE(JoinOpens(fd, failing));
  EXPECT_EQ(g_peerCount.load(), g_peerCapacity);
  ::shutdown(fd, SHUT_WR);  // the joiner gives up after the header
  EXPECT_TRUE(PeerClosed(fd));
  ::close(fd);
  EXPECT_EQ(g_peerCount.load(), g_peerCapacity - 1);
  EXPECT_EQ(FullIndicator(next, server), 0u) << "the next joiner is refused for a peer that is gone";

  fd = RawConnect(next, server);
  ASSERT_TRUE(JoinOpens(fd, next));
  std::vector<uint8_t> ask;
  PutU16(&ask, MSG_FULL_STREAM);
  ASSERT_TRUE(SendBytes(fd, ask));
  ASSERT_TRUE(ReadWholeStream(fd));
  ::shutdown(fd, SHUT_WR);
  EXPECT_TRUE(PeerClosed(fd));
  ::close(fd);
  EXPECT_EQ(g_peerCount.load(), g_peerCapacity);
  EXPECT_EQ(FullIndicator(failing, server), static_cast<uint32_t>(g_peerCapacity));
}

// Connections that never greet cannot hold the server's few slots: one
// address keeps only a few of them, a probe is answered and closed, and a
// connection that has not greeted within the stall time-out is closed.
TEST_F(CollabServer, ConnectionsThatNeverGreetGiveTheirSlotsBack) {
  const std::string server = "127.26.12.1", idle = "127.26.12.2", other = "127.26.12.3";
  BecomeInstance(12);
  // First a time-out far beyond the test: every close below is the server's answer.
  setenv("TESSALY_COLLAB_STALL_MS", "60000", 1);
  ReloadCollabSettings();
  ResetPeerTable();
  GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, "案例");
  ASSERT_EQ(StartCollabServer(), kServerStarted);

  std::vector<int> waiting;
  for (int i = 0; i < kUngreetedPerAddress; ++i) waiting.push_back(RawConnect(idle, server));
  int oneTooMany = RawConnect(idle, server);
  EXPECT_TRUE(PeerClosed(oneTooMany)) << "a fourth waiting connection from one address";
  ::close(oneTooMany);

  int fd = RawConnect(other, server);
  std::vector<uint8_t> probe;
  PutU16(&probe, MSG_NAME_PROBE);
  char name[kNameProbeSize] = {};
  ASSERT_TRUE(SendBytes(fd, probe));
  ASSERT_EQ(RecvAll(fd, name, sizeof name), 0);
  EXPECT_STREQ(name, "案例");
  EXPECT_TRUE(PeerClosed(fd)) << "a probe keeps its connection";
  ::close(fd);

  fd = RawConnect(other, server);
  ASSERT_TRUE(Answers(fd));
  EXPECT_FALSE(Answers(fd)) << "a second capacity query instead of the announcement";
  ::close(fd);

  fd = RawConnect(other, server);
  EXPECT_TRUE(JoinOpens(fd, other));
  EXPECT_TRUE(Answers(fd)) << "a greeted connection is served on";
  ::close(fd);
  for (int w : waiting) ::close(w);

  // Every slot held by connections that say nothing, from eleven addresses:
  // they are closed once the stall time-out has passed, and probes and
  // joins are served again.
  setenv("TESSALY_COLLAB_STALL_MS", "300", 1);
  ReloadCollabSettings();
  waiting.clear();
  for (int i = 0; i < 11; ++i) waiting.push_back(RawConnect("127.26.12." + std::to_string(10 + i), server));
  EXPECT_EQ(ProbedName(other, server), "案例");
  fd = RawConnect(other, server);
  EXPECT_TRUE(JoinOpens(fd, other));
  ::close(fd);
  for (int w : waiting) {
    EXPECT_TRUE(PeerClosed(w));
    ::close(w);
  }
}

// A joined copy is loaded after its server listens: until the load says the
// copy is whole, probes get no name and data requests end the connection.
TEST_F(CollabServer, AJoinedCopyIsServedOnlyOnceLoaded) {
  const std::string server = "127.26.11.1", peer = "127.26.11.2";
  BecomeInstance(11);
  ResetPeerTable();
  GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, "案例");
  ASSERT_EQ(StartCollabServer(), kServerStarted);
  auto probedName = [&] { return ProbedName(peer, server); };
  // The header request after a valid announcement: its size in bytes
  // answered, or 0 when the server closed the connection.
  auto headerBytes = [&] {
    int fd = RawConnect(peer, server);
    std::vector<uint8_t> ask = Greeting(MSG_ANNOUNCE, peer, "7316");
    PutU16(&ask, MSG_HEADER);
    std::vector<uint8_t> header(sizeof(WorkspaceHeader));
    bool answered = SendBytes(fd, ask) &&
                    RecvAll(fd, header.data(), static_cast<int32_t>(header.size())) == 0;
    ::close(fd);
    return answered ? header.size() : 0;
  };

  SetWorkspaceServable(false);
  EXPECT_EQ(probedName(), "");
  EXPECT_EQ(headerBytes(), 0u);
  SetWorkspaceServable(true);
  EXPECT_EQ(probedName(), "案例");
  EXPECT_EQ(headerBytes(), sizeof(WorkspaceHeader));
}

// A joiner copies the header while this instance moves its peer list: the
// server's copy (a thread of its own) and the panel's stored place never
// meet half-written.
TEST_F(CollabServer, TheHeaderIsServedWhileThePanelsMove) {
  const std::string server = "127.26.41.1", peer = "127.26.41.2";
  BecomeInstance(41);
  ResetPeerTable();
  ASSERT_EQ(StartCollabServer(), kServerStarted);
  CPeerListPanel panel(1200, 800, PeerListLook{});

  std::atomic<int> served{0};
  std::atomic<bool> done{false};
  std::thread joiner([&] {
    int fd = RawConnect(peer, server);
    if (fd >= 0 && JoinOpens(fd, peer)) {
      std::vector<uint8_t> ask;
      PutU16(&ask, MSG_HEADER);
      std::vector<uint8_t> header(sizeof(WorkspaceHeader));
      for (int i = 0; i < 100; ++i) {
        if (!SendBytes(fd, ask) ||
            RecvAll(fd, header.data(), static_cast<int32_t>(header.size())) != 0)
          break;
        ++served;
      }
    }
    if (fd >= 0) ::close(fd);
    done = true;
  });
  for (int i = 0; !done; ++i) panel.MoveTo(200 + i % 100, 300);
  joiner.join();
  EXPECT_EQ(served.load(), 100);
}

// A stop ends every connection, greeted or not, and frees the address: the
// next start listens there again and serves.
TEST_F(CollabServer, AStoppedServerClosesItsConnectionsAndStartsAgain) {
  const std::string server = "127.26.14.1", peer = "127.26.14.2";
  BecomeInstance(14);
  ResetPeerTable();
  setenv("TESSALY_COLLAB_STALL_MS", "60000", 1);  // nothing closes on its own meanwhile
  ReloadCollabSettings();
  ASSERT_EQ(StartCollabServer(), kServerStarted);
  int silent = RawConnect(peer, server);
  int greeted = RawConnect(peer, server);
  ASSERT_TRUE(SendBytes(greeted, Greeting(MSG_PEER_HELLO, peer, "7316")));
  ASSERT_TRUE(Answers(greeted));
  EXPECT_EQ(ActiveCollabConnections(), 2);

  StopCollabServer();
  EXPECT_FALSE(CollabServerRunning());
  EXPECT_EQ(ActiveCollabConnections(), 0);
  EXPECT_TRUE(PeerClosed(silent));
  EXPECT_TRUE(PeerClosed(greeted));
  ::close(silent);
  ::close(greeted);
  EXPECT_LT(RawConnect(peer, server), 0) << "nothing listens after the stop";
  StopCollabServer();  // a second stop does nothing

  ASSERT_EQ(StartCollabServer(), kServerStarted);
  int again = RawConnect(peer, server);
  EXPECT_TRUE(Answers(again));
  ::close(again);
}

}  // namespace
