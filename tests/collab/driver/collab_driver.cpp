// A headless instance for the collaboration tests: it hosts a small
// workspace or joins one, then answers line commands on its standard input
// (one reply line each) until the input ends, and says goodbye.
//
//   collab_driver host <program folder>   makes, loads and hosts "案例"
//   collab_driver join <program folder> <a.b.c>   discovers and joins
//
// Commands: "table" (the peer addresses in table order), "boards" (frame
// and board names of the loaded workspace), "send" (one RENAME_BOARD event
// to every peer), "incoming <n>" (waits up to five seconds for n received
// events and prints how many there are), "hostlost" (waits up to five
// seconds for the joined host to go and prints 1 when it went, else 0).
// A join prints its result, its last status text and the load's result.
// The session commands are listed with SessionCommand below.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "board/state/board_views.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/collab_calls.h"
#include "collab/collab_server.h"
#include "collab/discovered_workspaces.h"
#include "collab/join_status.h"
#include "collab/join_workspace.h"
#include "collab/joined_host.h"
#include "collab/lan_discovery.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/service_config.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"

namespace {

LoadResult OpenWorkspace() {
  ClearWorkspaceStores();
  if (OpenWorkspaceHeader() != kHeaderOk || LoadTimelineIndex() != kTimelineOk) return kLoadDone;
  RepairWorkspace();
  return LoadWorkspace();
}

void AddCase(int frame, int board, const char* title, const char* body) {
  ObjectKey key{};
  MakeObjectKey(kKindCaseNote, &key);
  auto text = std::make_unique<CaseBody>();
  GbkCopyToField(text->text, sizeof text->text, body);
  StoreNewCase(title, &key, 1, frame, board, std::move(text));
}

// Three seeded frames, a second board in frame 0 and one in frame 1, and
// cases on boards of both frames.
bool Host() {
  MakeDirs("workspace");
  if (SetWorkspacePath("workspace\\案例.tqs") != kHeaderOk) return false;
  // Made, then opened again the way a user finds it the next time.
  LoadResult created = OpenWorkspace();
  CloseWorkspaceHeader();
  LoadResult opened = OpenWorkspace();
  if (created != kLoadCreated || opened != kLoadDone) {
    std::cerr << "workspace " << created << " " << opened << std::endl;
    return false;
  }
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  BoardResult second = CreateBoard("第二块", &key, -1, 0).status;
  MakeObjectKey(kKindBoard, &key);
  BoardResult third = CreateBoard("任务二", &key, -1, 1).status;
  if (second != kBoardOk || third != kBoardOk) {
    std::cerr << "boards " << second << " " << third << std::endl;
    return false;
  }
  AddCase(0, 0, "甲", "正文一");
  AddCase(0, 1, "乙", "正文二");
  AddCase(1, 1, "丙", "正文三");
  GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, "案例");
  ResetPeerTable();
  g_collabMode = 1;
  return StartCollabServer() == kServerStarted;
}

bool JoinHost(const std::string& prefix) {
  g_joinWorkspaceFolder = "workspace";
  ProbeLanPrefixes({prefix});
  int32_t result = JoinWorkspaceThread(0);
  std::cout << "join " << result << std::endl;
  if (result != kJoinOk) return false;
  uint32_t seen = 0;
  std::string status;
  g_joinStatus.TakeReport(&seen, &status);
  std::cout << "status " << status << std::endl;
  LoadResult loaded = OpenWorkspace();
  std::cout << "load " << loaded << std::endl;
  if (loaded != kLoadDone) return false;
  SetWorkspaceServable(true);  // as the program's load does once the copy is whole
  return true;
}

// ---- Session commands: edits made the way a user makes them ------------
//
// "newboard <name>": what the new-board box's confirm calls (NewBoard), then
// the autosave thread's send of the outgoing queue; prints "queued <n>",
// the change events the edit queued. "session": "lost <0|1> peers <n>",
// whether the joined host has gone and how many entries the peer table has.
bool SessionCommand(const std::string& line) {
  if (line.rfind("newboard ", 0) == 0) {
    if (!ChangeEventSenderSet()) SetChangeEventSender(SendChangeToPeers);
    const int32_t before = OutgoingChangeCount();
    if (NewBoard(line.substr(9).c_str(), -1) != 0) {
      std::cout << "refused" << std::endl;
      return true;
    }
    const int32_t queued = OutgoingChangeCount() - before;
    SendQueuedChangeEvents();
    std::cout << "queued " << queued << std::endl;
    return true;
  }
  if (line == "session") {
    std::cout << "lost " << (JoinedHostLost() ? 1 : 0) << " peers " << g_peerCount.load()
              << std::endl;
    return true;
  }
  return false;
}

// ---- End of session commands --------------------------------------------

void Serve() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "table") {
      std::string out;
      for (const PeerRecord& r : CopyPeerTable())
        out += std::string(FieldText(r.ip, kPeerIpSize)) + (r.state == SELF ? "*" : "") + " ";
      std::cout << out << std::endl;
    } else if (line == "boards") {
      std::string out;
      for (uint32_t f = 0; f < g_frameRoot.image.frameCount && f < kFrameNames; ++f)
        for (int b = 0; b < kBoardSlots; ++b)
          if (const BoardRecord* board = GetBoardRecord(static_cast<int>(f), b))
            out += std::to_string(f) + ":" + std::string(FieldText(board->name, 32)) + "/" +
                   std::to_string(board->caseCount) + " ";
      std::cout << out << std::endl;
    } else if (line == "send") {
      QueuedChange change;
      change.event.code = RENAME_BOARD;
      SendChangeToPeers(change);
      std::cout << "sent" << std::endl;
    } else if (line.rfind("incoming ", 0) == 0) {
      int want = std::stoi(line.substr(9));
      for (int i = 0; i < 500 && IncomingChangeCount() < want; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::cout << IncomingChangeCount() << std::endl;
    } else if (line == "hostlost") {
      for (int i = 0; i < 500 && !JoinedHostLost(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::cout << (JoinedHostLost() ? 1 : 0) << std::endl;
    } else if (SessionCommand(line)) {
    } else {
      std::cout << "?" << std::endl;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || ::chdir(argv[2]) != 0) return 2;
  std::strcpy(g_serviceConfig.accessCode, "7316");
  GbkCopyToField(g_ownIdentity.userName, sizeof g_ownIdentity.userName, argv[1]);
  std::string mode = argv[1];
  bool ok = mode == "host" ? Host() : argc > 3 && JoinHost(argv[3]);
  std::cout << (ok ? "ready" : "failed") << std::endl;
  if (!ok) return 1;
  Serve();
  BroadcastBye();
  // As the program ends: no connection thread may still be taking in
  // changes while the queues are destroyed.
  StopCollabServer();
  return 0;
}
