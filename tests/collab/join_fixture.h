// Joins of a host that serves one join from a script: one frame with one
// board listing one case, the stream the script sends, and a peer table of
// the host and the joiner; the script can spoil any step of it. The joining
// instance is this process, 127.26.<net>.2, with a program folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collab/collab_calls.h"
#include "collab/change_event.h"
#include "collab/collab_messages.h"
#include "collab/discovered_workspaces.h"
#include "collab/join_workspace.h"
#include "collab/full_copy.h"
#include "mesh_fixture.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "temp_folder.h"

namespace fake_host {

inline ObjectKey Key(uint16_t kind, uint16_t serial, uint8_t month = 1) {
  ObjectKey k{};
  k.kind = kind;
  k.year = 2026;
  k.month = month;
  k.day = 2;
  k.hour = 3;
  k.minute = 4;
  k.second = 5;
  k.serial = serial;
  return k;
}

// What the host does.
struct Script {
  uint32_t full = 0;
  uint32_t problems = 0;
  std::function<void(int fd)> stream;  // the items; the end and table follow
  uint32_t tableCount = 2;
  bool closeAfterItems = false;
  uint16_t closeAt = 0;      // a request the host answers by closing the connection
  uint32_t capacity = 11;    // the peer capacity it reports
  std::function<void(std::vector<PeerRecord>&)> table = nullptr;  // changes the table it sends
};

inline void SendItem(int fd, const ObjectKey& key, const std::vector<uint8_t>& bytes) {
  StreamItemHead head{key, static_cast<uint32_t>(bytes.size())};
  SendAll(fd, &head, sizeof head);
  SendAll(fd, bytes.data(), static_cast<int32_t>(bytes.size()));
}

inline void SendBoard(int fd) {
  auto board = std::make_unique<BoardRecord>();
  std::strcpy(board->name, "板");
  board->caseCount = 1;
  board->caseKeys[0] = Key(kKindCaseNote, 8);
  std::vector<uint8_t> bytes(kBoardRecordSize);
  std::memcpy(bytes.data(), board.get(), kBoardRecordSize);
  SendItem(fd, Key(kKindBoard, 7), bytes);
}

inline void SendCase(int fd) {
  SendItem(fd, Key(kKindCaseNote, 8), std::vector<uint8_t>(kCaseItemSize, 1));
}

// The board and its case: a stream the joiner takes whole.
inline void SendGoodItems(int fd) {
  SendBoard(fd);
  SendCase(fd);
}

class FakeHost {
 public:
  // The host is 127.26.<net>.1 and names the joiner 127.26.<net>.2.
  FakeHost(int net, Script script) : net_(net), script_(std::move(script)) {
    listenFd_ = TcpListen(Ip(Address(1)), kTestPort, 4);
    EXPECT_GE(listenFd_, 0);
    thread_ = std::thread([this] { Serve(TcpAccept(listenFd_, nullptr, nullptr)); });
  }
  ~FakeHost() {
    thread_.join();
    CloseSocket(listenFd_);
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  std::string Address(int host) const {
    return "127.26." + std::to_string(net_) + "." + std::to_string(host);
  }

 private:
  void Serve(int fd) {
    for (uint16_t type = 0; RecvAll(fd, &type, 2) == 0;) {
      if (type == script_.closeAt) break;
      if (type == MSG_CAPACITY) {
        uint32_t reply[2] = {script_.full, script_.capacity};
        SendAll(fd, reply, sizeof reply);
        if (script_.full) break;
      } else if (type == MSG_ANNOUNCE) {
        PeerGreeting g;
        RecvAll(fd, &g, sizeof g);
      } else if (type == MSG_HEADER) {
        WorkspaceHeader header{};
        SendAll(fd, &header, sizeof header);
      } else if (type == MSG_INDEX_TABLES) {
        auto frameRoot = std::make_unique<FrameRoot>();
        frameRoot->frameCount = 1;
        std::strcpy(frameRoot->names[0], "白板");
        frameRoot->headerKeys[0] = Key(kKindFrameHeader, 9);
        TimelineRoot timeline{};
        ProblemRoot problems{};
        problems.count = script_.problems;
        SentryRoot sentries{};
        SendAll(fd, frameRoot.get(), kFrameRootSize);
        SendAll(fd, &timeline, sizeof timeline);
        SendAll(fd, &problems, sizeof problems);
        SendAll(fd, &sentries, sizeof sentries);
      } else if (type == MSG_FRAME_HEADER) {
        uint32_t index = 0;
        RecvAll(fd, &index, 4);
        FrameHeader header{};
        header.boardCount = 1;
        header.boardKeys[0] = Key(kKindBoard, 7);
        SendAll(fd, &header, sizeof header);
      } else if (type == MSG_FULL_STREAM) {
        script_.stream(fd);
        if (script_.closeAfterItems) break;
        StreamItemHead end{};
        SendAll(fd, &end, sizeof end);
        uint32_t counts[2] = {script_.tableCount, kPeerTableSize};
        SendAll(fd, counts, sizeof counts);
        std::vector<PeerRecord> table(g_peerCapacity);
        table[0].state = SELF;
        std::strcpy(table[0].ip, Address(1).c_str());
        table[1].state = KNOWN;
        std::strcpy(table[1].ip, Address(2).c_str());
        if (script_.table) script_.table(table);
        SendAll(fd, table.data(), kPeerTableSize);
        break;
      }
    }
    // Wait for the joiner to finish with the connection.
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
    CloseSocket(fd);
  }

  int net_;
  Script script_;
  int listenFd_ = -1;
  std::thread thread_;
};

// A peer at `from` greets the instance at `to` and renames its problem 0;
// the capacity it asks last is answered only once the rename has been taken
// in. False when nothing listens there.
inline bool PeerRenamesProblemZero(const std::string& from, const std::string& to) {
  int fd = RawConnect(from, to);
  if (fd < 0) return false;
  std::vector<uint8_t> bytes;
  PutU16(&bytes, MSG_PEER_HELLO);
  PutGreeting(&bytes, from, "7316");
  PutU32(&bytes, 1);
  ChangeEvent rename{};
  rename.code = RENAME_PROBLEM;
  rename.where.board = 0;
  std::strcpy(rename.name, "乙");
  PutU16(&bytes, RENAME_PROBLEM);
  Put(&bytes, &rename, sizeof rename);
  PutU16(&bytes, MSG_CAPACITY);
  uint32_t reply[2] = {};
  const bool answered = SendBytes(fd, bytes) && RecvAll(fd, reply, sizeof reply) == 0;
  CloseSocket(fd);
  return answered;
}

}  // namespace fake_host

// Each test has a /24 of its own: ctest runs them side by side.
class JoinHostile : public ServingInstanceTest {
 protected:
  explicit JoinHostile(int net = 50) : net_(net) {}
  void SetUp() override {
    BecomeInstance(net_, "joiner");
    setenv("TESSALY_COLLAB_ADDRESS", HostAddress(2).c_str(), 1);
    ReloadCollabSettings();
    g_joinWorkspaceFolder = folder_.path() + "/workspace";
    std::filesystem::create_directories(g_joinWorkspaceFolder);
  }
  void TearDown() override {
    ServingInstanceTest::TearDown();
    g_joinWorkspaceFolder.clear();
  }
  int32_t JoinAs(const char* name, fake_host::Script script) {
    ClearDiscoveredWorkspaces();
    AddDiscoveredWorkspace(HostAddress(1), name);
    fake_host::FakeHost host(net_, std::move(script));
    return JoinWorkspaceThread(0);
  }
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(folder_.path()))
      names.push_back(fs::relative(e.path(), folder_.path()).string());
    return names;
  }
  std::string HostAddress(int host) const { return "127.26." + std::to_string(net_) + "." + std::to_string(host); }

  int net_;
  TempFolder folder_;
};

