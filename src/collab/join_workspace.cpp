#include "collab/join_workspace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "collab/collab_calls.h"
#include "collab/collab_messages.h"
#include "collab/collab_net.h"
#include "collab/collab_server.h"
#include "collab/collab_settings.h"
#include "collab/discovered_workspaces.h"
#include "collab/file_write_queue.h"
#include "collab/full_copy.h"
#include "collab/hosting.h"
#include "collab/join_copy_sync.h"
#include "collab/join_item_buffers.h"
#include "collab/join_status.h"
#include "collab/joined_host.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"
#include "collab/socket_transfer.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/hook_tables.h"
#include "platform/net.h"
#include "platform/threads.h"
#include "storage/folder_sync.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

CollabCalls g_collabCalls;
[[maybe_unused]] static const bool g_collabCallsListed = ListHookTable("g_collabCalls", g_collabCalls);
std::string g_joinWorkspaceFolder = "workspace";

namespace {

std::atomic<bool> g_joinBusy{false};

// One writer keeps the disk busy while the receiver waits on the network;
// more contend for the folder the files are created in and are slower. The
// queue bound keeps the items received but not yet written to a few: each
// holds a buffer, and on this kind of machine every page a buffer first
// touches and frees costs more than the bytes it carries, while the socket
// holds what arrives meanwhile.
constexpr int kJoinWriterThreads = 1;
constexpr size_t kJoinQueuedFiles = 8;

// A stream larger than every table a workspace can hold is not a workspace.
constexpr uint32_t kMaxStreamItems = kTimelineMonthSlots + kFrameNames * kBoardSlots * 2 +
                                     kTimelineEntries * 24;

struct IndexTables {
  FrameRoot frameRoot;
  TimelineRoot timelineRoot;
  ProblemRoot problemRoot;
  SentryRoot sentryRoot;
};
static_assert(sizeof(IndexTables) == kFrameRootSize + kTimelineRootSize + kProblemRootSize +
                                         kSentryRootSize);

// One keyed list of the workspace as the join copies it.
struct ListCopy {
  uint16_t request;  // asks for one record by its index
  const char* status;
  const ObjectKey* keys;
  uint32_t count;
  uint32_t recordSize;
  bool (*pathOf)(const ObjectKey& key, std::string* path);
};

// One join: the host connection and what was received so far.
class Join {
 public:
  explicit Join(DiscoveredWorkspace entry) : entry_(entry) {}
  ~Join() {
    if (fd_ >= 0) ShutdownSocket(fd_);
  }
  int32_t Run();
  bool madeFolder = false;
  std::string folder, headerPath;
  bool statusSet = false;
  uint32_t hostIpv4 = 0;

 private:
  bool Request(uint16_t type, const void* body = nullptr, int32_t size = 0) {
    std::vector<uint8_t> message(sizeof type + static_cast<size_t>(size));
    std::memcpy(message.data(), &type, sizeof type);
    if (size > 0) std::memcpy(message.data() + sizeof type, body, static_cast<size_t>(size));
    return SendAll(fd_, message.data(), static_cast<int32_t>(message.size())) == 0;
  }
  bool Receive(void* buffer, int32_t size) { return RecvAll(fd_, buffer, size) == 0; }
  bool Indexed(uint16_t type, uint32_t index, void* buffer, int32_t size) {
    return Request(type, &index, sizeof index) && Receive(buffer, size);
  }
  int32_t MakeFolder();
  int32_t CopyRecords();
  int32_t CopyList(const ListCopy& list);
  int32_t CopyStream();
  bool Skip(uint32_t size);
  int32_t WriteRoots();
  bool WriteItemFile(FileWriteQueue* writer, std::string path, const FileWriteQueue::Bytes& data,
                     size_t offset, size_t size);

  DiscoveredWorkspace entry_;
  int fd_ = -1;
  IndexTables tables_{};
  std::vector<FrameHeader> frames_;
  std::vector<PeerRecord> table_;
  // The date folders made so far (a stream holds many files per folder),
  // and the files queued for writing.
  std::set<std::string> madeFolders_, queuedFiles_;
  // Outlive the stream's writers, which hand the first each file they wrote
  // and the second each buffer they are done with.
  JoinCopySync sync_;
  JoinItemBuffers buffers_;
};

// Folders are made here, in stream order, before any file of theirs is queued.
bool Join::WriteItemFile(FileWriteQueue* writer, std::string path,
                         const FileWriteQueue::Bytes& data, size_t offset, size_t size) {
  std::string folder = path.substr(0, path.rfind('\\') + 1);
  if (!madeFolders_.count(folder)) {
    if (!MakeDirs(folder)) return false;
    madeFolders_.insert(folder);
  }
  // A file the stream names twice keeps its later bytes, as a plain write
  // in stream order would: the earlier write lands first.
  if (!queuedFiles_.insert(path).second && !writer->Finish()) return false;
  return writer->Write(std::move(path), data, offset, size);
}

int32_t Join::MakeFolder() {
  std::string name = JoinFolderName(FieldText(entry_.name, sizeof entry_.name));
  if (name.empty()) return kJoinBadName;
  // An existing workspace of the same name is left alone: the copy takes the
  // first free suffix.
  for (int suffix = 0; suffix < 1000; ++suffix) {
    std::string candidate = suffix == 0 ? name : FormatText("%s_%d", name.c_str(), suffix);
    std::string f = g_joinWorkspaceFolder + "\\" + candidate;
    if (PathExists(f) || PathExists(f + ".tqs")) continue;
    folder = f;
    headerPath = f + ".tqs";
    break;
  }
  if (folder.empty() || SetWorkspacePath(headerPath.c_str()) != kHeaderOk) return kJoinNotWritten;
  madeFolder = true;
  for (const char* sub : {"0", "0\\frame\\", "0\\problem\\", "0\\sentry\\", "0\\timeline\\", "1",
                          "1\\case\\", "1\\img\\"})
    if (!MakeDirs(g_workspaceRoot + sub)) return kJoinNotWritten;
  return kJoinOk;
}

// The problems and the sentries are copied alike: each listed record is
// asked for by its index and written to the file its key names.
int32_t Join::CopyList(const ListCopy& list) {
  std::vector<uint8_t> record(list.recordSize);
  for (uint32_t i = 0; i < list.count; ++i) {
    g_joinStatus.Report(list.status);
    std::string path;
    const ObjectKey key = list.keys[i];
    if (!KeyDateInRange(key) || !list.pathOf(key, &path)) return kJoinRecordFailed;
    if (!Indexed(list.request, i, record.data(), list.recordSize)) return kJoinRecordFailed;
    if (!WriteWholeFile(path, record.data(), list.recordSize)) return kJoinNotWritten;
  }
  return kJoinOk;
}

int32_t Join::CopyRecords() {
  g_joinStatus.Report("正在同步配置文件");
  WorkspaceHeader header;
  if (!Request(MSG_HEADER) || !Receive(&header, sizeof header)) return kJoinHeaderFailed;
  EditWorkspaceHeader([&header](WorkspaceHeader& h) { h = header; });
  g_joinStatus.Report("正在同步 <root.frame, root.timeline>");
  if (!Request(MSG_INDEX_TABLES) || !Receive(&tables_, sizeof tables_)) return kJoinHeaderFailed;
  uint32_t problems = tables_.problemRoot.count, sentries = tables_.sentryRoot.count;
  uint32_t frames = tables_.frameRoot.frameCount;
  if (problems > kProblemSlots || sentries > kSentrySlots || frames > kFrameNames)
    return kJoinHeaderFailed;

  const ListCopy lists[] = {
      {MSG_PROBLEM, "正在同步问题", tables_.problemRoot.keys, problems, kProblemRecordSize,
       ProblemFilePath},
      {MSG_SENTRY, "正在同步岗哨", tables_.sentryRoot.keys, sentries, kSentryRecordSize,
       [](const ObjectKey& key, std::string* path) {
         *path = SentryFilePath(key);
         return true;
       }},
  };
  for (const ListCopy& list : lists)
    if (int32_t r = CopyList(list); r != kJoinOk) return r;
  frames_.resize(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    tables_.frameRoot.names[i][31] = '\0';
    g_joinStatus.Report(FormatText("正在同步目录 <%s>", tables_.frameRoot.names[i]));
    const ObjectKey key = tables_.frameRoot.headerKeys[i];
    std::string path;
    if (!KeyDateInRange(key) || ObjectKeyToPath(kKindFrameHeader, &path, &key, 0) != kPathBuilt)
      return kJoinFrameFailed;
    if (!Indexed(MSG_FRAME_HEADER, i, &frames_[i], kFrameHeaderSize)) return kJoinFrameFailed;
    if (!WriteWholeFile(path, &frames_[i], kFrameHeaderSize)) return kJoinNotWritten;
  }
  return kJoinOk;
}

// Reads and throws away size bytes of the stream, a bounded piece at a time.
bool Join::Skip(uint32_t size) {
  std::vector<uint8_t> piece(std::min<uint32_t>(size, 65536));
  for (uint32_t left = size; left > 0;) {
    const uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(piece.size()));
    if (!Receive(piece.data(), static_cast<int32_t>(n))) return false;
    left -= n;
  }
  return true;
}

int32_t Join::CopyStream() {
  if (!Request(MSG_FULL_STREAM)) return kJoinNetworkError;
  // The disk writes run beside the receives; every return below waits for
  // them (the writer's destructor), so a failed join removes a quiet folder.
  FileWriteQueue writer(kJoinWriterThreads, kJoinQueuedFiles,
                        [this](const std::string& path) { sync_.Written(OsPath(path)); });
  for (uint32_t items = 0;; ++items) {
    StreamItemHead head{};
    if (!Receive(&head, sizeof head)) return kJoinNetworkError;
    if (head.size == 0) break;
    if (items >= kMaxStreamItems) return kJoinBadStream;
    const ObjectKey& key = head.key;
    uint32_t kind = key.kind;
    bool month = kind == kKindTimelineMonth;
    bool isCase = IsCaseKind(kind) && !(kind & kKindDeletedFlag);
    bool image = kind == kKindCaseImage;
    bool board = kind == kKindBoard;
    // An item of a kind the copy has no place for is read past and dropped;
    // one of a kind it keeps must have that kind's size and a real date.
    if (!(month || isCase || image || board)) {
      if (!Skip(head.size)) return kJoinNetworkError;
      continue;
    }
    if ((month && head.size != kTimelineMonthSize) || (isCase && head.size != kCaseItemSize) ||
        (image && head.size > CollabImageCap()) || (board && head.size != kBoardRecordSize) ||
        !KeyDateInRange(key))
      return kJoinBadStream;
    std::shared_ptr<std::vector<uint8_t>> bytes = buffers_.Take(head.size);
    if (RecvBulk(fd_, bytes->data(), static_cast<int32_t>(head.size)) != 0)
      return kJoinNetworkError;
    const std::vector<uint8_t>& data = *bytes;
    std::string path, bodyPath;
    if (month) {
      g_joinStatus.Report(FormatText("正在同步时间线 <%d.%d>", key.year, key.month));
    } else if (isCase) {
      char title[33] = {};
      std::memcpy(title, data.data() + offsetof(CaseRecord, title), 32);
      g_joinStatus.Report(FormatText("正在同步 case <%s>", title));
    } else if (image) {
      g_joinStatus.Report(FormatText("正在同步 img <%02u_%02u_%02u_%08X.jpg>", key.hour,
                                     key.minute, key.second, key.serial));
    } else {
      auto record = std::make_unique<BoardRecord>();
      std::memcpy(record.get(), data.data(), kBoardRecordSize);
      record->name[sizeof record->name - 1] = '\0';
      g_joinStatus.Report(FormatText("正在同步白板 <%s>", record->name));
    }
    if (ObjectKeyToFilePath(kind, &path, &key, 0) != kPathBuilt) return kJoinBadStream;
    if (isCase) {
      if (ObjectKeyToFilePath(kind, &bodyPath, &key, 1) != kPathBuilt) return kJoinBadStream;
      if (!WriteItemFile(&writer, std::move(path), bytes, 0, 65536) ||
          !WriteItemFile(&writer, std::move(bodyPath), bytes, 65536, 65536))
        return kJoinNotWritten;
    } else if (!WriteItemFile(&writer, std::move(path), bytes, 0, head.size)) {
      return kJoinNotWritten;
    }
  }
  if (!writer.Finish()) return kJoinNotWritten;
  uint32_t counts[2] = {};
  if (!Receive(counts, sizeof counts)) return kJoinNetworkError;
  if (counts[0] == 0 || counts[0] > static_cast<uint32_t>(g_peerCapacity) ||
      counts[1] != kPeerTableSize)
    return kJoinBadStream;
  table_.resize(g_peerCapacity);
  if (!Receive(table_.data(), static_cast<int32_t>(kPeerTableSize))) return kJoinNetworkError;
  table_.resize(counts[0]);
  if (!ReceivedPeerTableValid(table_.data(), counts[0])) return kJoinBadStream;
  // A board or case the host could not read is simply not in the stream:
  // the copy's load treats it as any workspace treats a missing file.
  return kJoinOk;
}

int32_t Join::WriteRoots() {
  const std::string& root = g_workspaceRoot;
  bool ok = WriteWholeFile(root + "0\\frame\\root.frame", &tables_.frameRoot, kFrameRootSize) &&
            WriteWholeFile(root + "0\\timeline\\root.timeline", &tables_.timelineRoot,
                           kTimelineRootSize) &&
            WriteWholeFile(root + "0\\problem\\root.problem", &tables_.problemRoot,
                           kProblemRootSize) &&
            WriteWholeFile(root + "0\\sentry\\root.sentry", &tables_.sentryRoot, kSentryRootSize);
  return ok ? kJoinOk : kJoinNotWritten;
}

int32_t Join::Run() {
  if (int32_t made = MakeFolder(); made != kJoinOk) return made;
  g_joinStatus.Report("申请协作...");
  if (!ParseIpv4(entry_.address, &hostIpv4) || (fd_ = ConnectFromOwnAddress(hostIpv4)) < 0)
    return kJoinNetworkError;
  SetCollabNoDelay(fd_);
  uint32_t capacity[2] = {};
  if (!Request(MSG_CAPACITY) || !Receive(capacity, sizeof capacity)) return kJoinNetworkError;
  if (capacity[0] > 0) {
    g_joinStatus.Report("线上协作已达限制。");
    statusSet = true;
    return static_cast<int32_t>(CapAt<uint32_t>(capacity[0], 0x7FFFFFFF));
  }
  if (capacity[1] != static_cast<uint32_t>(g_peerCapacity)) {
    g_joinStatus.Report("软件版本不一致。");
    statusSet = true;
    return kJoinVersionMismatch;
  }
  PeerGreeting greeting = OwnGreeting();
  if (!Request(MSG_ANNOUNCE, &greeting, sizeof greeting)) return kJoinAnnounceFailed;
  if (int32_t r = CopyRecords(); r != kJoinOk) return r;
  if (int32_t r = CopyStream(); r != kJoinOk) return r;
  if (int32_t r = WriteRoots(); r != kJoinOk) return r;
  ShutdownSocket(fd_);
  fd_ = -1;
  // The copy is on the disk whole before anything lists or opens it. Its
  // files were written without a sync each (a join writes thousands, and a
  // sync of each flushes the disk's cache each time): their data went to
  // the disk while the stream still arrived, and one sync of the finished
  // tree now commits the rest, after the host's connection is closed.
  if (!sync_.Finish(OsPath(folder))) return kJoinNotWritten;
  // The header makes the folder a workspace, so it goes to the disk last,
  // name and all: a cut before then leaves no workspace naming a partial
  // copy. (Written before the copy's sync, its own sync also waited for
  // most of the copy's data, in the middle of the join.)
  if (SaveWorkspaceHeader() != kHeaderOk) return kJoinNotWritten;
  SyncQueuedFolders();
  // The server starts once every other step has succeeded, so a join that
  // fails never takes a peer's change in. It listens before anyone is
  // greeted (each peer connects back at once); the copy is served to
  // others only once it is loaded.
  SetWorkspaceServable(false);
  CollabServerResult server = StartCollabServer();
  if (server == kServerCannotListen) return kJoinCannotListen;
  if (!InstallReceivedPeerTable(table_.data(), static_cast<uint32_t>(table_.size())))
    return kJoinBadStream;  // checked as it arrived; a failure still ends the session whole
  return kJoinOk;
}

}  // namespace

std::string JoinFolderName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.find("..") != std::string_view::npos) return {};
  for (size_t i = 0; i < name.size(); ++i) {
    auto b = static_cast<uint8_t>(name[i]);
    if (b < 0x20 || b == 0x7F || b == '/' || b == '\\' || b == ':') return {};
    if (IsGbkLeadByte(b)) {
      // The trail byte of a two-byte character may be 0x5C; it is no separator.
      if (i + 1 >= name.size()) return {};
      ++i;
    }
  }
  return std::string(name);
}

int32_t JoinWorkspaceThread(int index) {
  if (g_joinBusy.exchange(true)) return kJoinNetworkError;
  g_joinStatus.phase = JoinPhase::kJoining;
  DiscoveredWorkspace entry{};
  bool found = false;
  {
    CriticalSectionGuard guard(g_discoveryLock);
    if (index >= 0 && index < g_discoveredWorkspaces.count) {
      entry = g_discoveredWorkspaces.entries[index];
      found = true;
    }
  }
  int32_t result = kJoinNetworkError;
  std::string name;
  uint32_t host = 0;
  if (found) {
    Join join(entry);
    result = join.Run();
    if (result != kJoinOk) {
      if (!join.statusSet) g_joinStatus.Report("网络出现错误。");
      // Nothing of the session it was to begin stays running or queued.
      EndCollabSession();
      // A partial copy is no workspace: nothing of it stays.
      if (join.madeFolder) {
        std::error_code ignored;
        std::filesystem::remove_all(OsPath(join.folder), ignored);
        std::filesystem::remove(OsPath(join.headerPath), ignored);
      }
    } else {
      name = join.folder.substr(g_joinWorkspaceFolder.size() + 1);
      host = join.hostIpv4;
    }
  } else {
    g_joinStatus.Report("网络出现错误。");
  }
  if (result == kJoinOk) {
    {
      CriticalSectionGuard guard(g_discoveryLock);
      GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, name);
    }
    g_collabMode = 0;
    // Before the load starts: a load that fails ends the session, host and
    // all (EndCollabSession), and the host is watched by then.
    WatchJoinedHost(host);
    if (g_collabCalls.setWindowCaption) g_collabCalls.setWindowCaption(name);
    // A workspace joined again goes to a new folder beside the earlier
    // copies: the page says which one while the load runs. Told before the
    // load starts, so that the load's own failure, told later, stays shown.
    g_joinStatus.Report(FormatText("副本保存在文件夹「%s」", name.c_str()));
    if (g_collabCalls.startWorkspaceLoad) g_collabCalls.startWorkspaceLoad();
    ConnectAllPeers();
  }
  g_joinBusy = false;
  g_joinStatus.phase = JoinPhase::kIdle;
  return result;
}

void StartJoinWorkspace(int index) {
  if (index < 0 || index >= DiscoveredWorkspaceCount() || g_joinBusy.load()) return;
  g_joinStatus.phase = JoinPhase::kJoining;
  StartDetachedThread([index] { JoinWorkspaceThread(index); });
}
