#include "collab/server_messages.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/collab_messages.h"
#include "collab/collab_net.h"
#include "collab/collab_server.h"
#include "collab/collab_settings.h"
#include "collab/discovered_workspaces.h"
#include "collab/full_copy.h"
#include "collab/joined_host.h"
#include "collab/left_peers.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"
#include "collab/socket_transfer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/net.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

namespace {

struct Connection {
  int fd;
  uint32_t source;
  std::string address;   // the source's text; a hello may confirm it
  const std::function<bool()>& onGreeted;
  uint32_t acceptedAt;   // GetTickCount() when the connection was taken
  int stallMs;
  bool dataAllowed = false;
  bool eventsAllowed = false;
  bool capacityAnswered = false;  // before a greeting: only the announcement may follow
  bool fromJoinedHost = false;    // a hello of the joined workspace's host
  bool announced = false;         // a join's announcement added its peer
  bool copySent = false;          // the join's full stream went out whole

  bool Greeted() const { return dataAllowed || eventsAllowed; }
  // Before its greeting a connection has stallMs in all; after it, a peer
  // may stay silent between messages for ever.
  int GreetingTimeLeft() const {
    const uint32_t spent = GetTickCount() - acceptedAt;
    return spent >= static_cast<uint32_t>(stallMs) ? 0 : stallMs - static_cast<int>(spent);
  }
  // False when the server let the connection go before it greeted.
  bool MarkGreeted() { return Greeted() || !onGreeted || onGreeted(); }
};

// Receives exactly size bytes before the greeting's time runs out: every
// receive waits only for what is left, so trickled bytes gain no time.
bool RecvBeforeGreetingEnds(Connection& c, void* buffer, int32_t size) {
  auto* p = static_cast<uint8_t*>(buffer);
  for (int32_t got = 0; got < size;) {
    const int left = c.GreetingTimeLeft();
    if (left <= 0) return false;
    SetCollabTimeouts(c.fd, c.stallMs, left);
    const int64_t n = SocketRecv(c.fd, p + got, static_cast<size_t>(size - got));
    if (n <= 0) return false;
    got += static_cast<int32_t>(n);
  }
  SetCollabTimeouts(c.fd, c.stallMs, c.stallMs);
  return true;
}

// A message whose type has arrived must then arrive whole without a stall.
bool ReadBody(Connection& c, void* buffer, int32_t size) {
  if (!c.Greeted()) return RecvBeforeGreetingEnds(c, buffer, size);
  return RecvAll(c.fd, buffer, size) == 0;
}

bool Reply(Connection& c, const void* data, int32_t size) {
  return SendAll(c.fd, data, size) == 0;
}

bool ReplyU32(Connection& c, uint32_t value) { return Reply(c, &value, sizeof value); }

// The greeting must carry this instance's code and claim the connection's
// own source address.
bool GreetingValid(const Connection& c, const PeerGreeting& g) {
  std::string_view ip(g.ip, strnlen(g.ip, sizeof g.ip));
  return ip.size() < sizeof g.ip && ip == c.address && AccessCodeMatches(g.identity);
}

bool OnAnnounce(Connection& c) {
  PeerGreeting g{};
  if (!ReadBody(c, &g, sizeof g) || !GreetingValid(c, g) || !c.MarkGreeted()) return false;
  c.dataAllowed = true;
  if (AddOrUpdatePeer(c.address, g.identity) >= 0) c.announced = true;
  return true;
}

bool OnHello(Connection& c) {
  PeerHello hello{};
  if (!ReadBody(c, reinterpret_cast<uint8_t*>(&hello) + 2, sizeof hello - 2)) return false;
  if (!GreetingValid(c, hello.greeting) || !c.MarkGreeted()) return false;
  if (!c.eventsAllowed) PeerConnectionOpened(c.source);
  c.eventsAllowed = true;
  if (!c.fromJoinedHost) c.fromJoinedHost = HostConnectionGreeted(c.source);
  if (hello.flag == 1) return true;
  int index = AddOrUpdatePeer(c.address, hello.greeting.identity);
  if (hello.flag == 0 && index >= 0) ConnectPeer(index, 1);
  return true;
}

// Before a greeting, a capacity query is a join's first step: only its
// announcement may follow on the connection.
bool OnCapacity(Connection& c) {
  int32_t count = g_peerCount.load();
  uint32_t reply[2] = {count >= g_peerCapacity ? static_cast<uint32_t>(count) : 0u,
                       static_cast<uint32_t>(g_peerCapacity)};
  c.capacityAnswered = !c.Greeted();
  return Reply(c, reply, sizeof reply);
}

bool OnNameProbe(Connection& c) {
  char name[kNameProbeSize] = {};
  if (WorkspaceServable() && !JoinedHostLost()) {
    CriticalSectionGuard guard(g_discoveryLock);
    std::memcpy(name, g_hostedWorkspaceName, sizeof name);
  }
  name[sizeof name - 1] = '\0';
  // A discovery probe asks nothing more: it gives its slot back at once.
  return Reply(c, name, sizeof name) && c.Greeted();
}

bool OnIndexTables(Connection& c) {
  auto tables = std::make_unique<uint8_t[]>(kFrameRootSize + kTimelineRootSize +
                                            kProblemRootSize + kSentryRootSize);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    uint8_t* p = tables.get();
    std::memcpy(p, &g_frameRoot.image, kFrameRootSize);
    p += kFrameRootSize;
    std::memcpy(p, &g_timelineIndex.root, kTimelineRootSize);
    p += kTimelineRootSize;
    std::memcpy(p, &g_problemTable.root, kProblemRootSize);
    p += kProblemRootSize;
    std::memcpy(p, &g_sentryTable.root, kSentryRootSize);
  }
  return Reply(c, tables.get(),
               kFrameRootSize + kTimelineRootSize + kProblemRootSize + kSentryRootSize);
}

bool OnHeader(Connection& c) {
  const WorkspaceHeader header = CopyWorkspaceHeader();
  return Reply(c, &header, sizeof header);
}

// The index requests name a record the host holds; anything else is a bad
// request and ends the connection.
bool OnFrameHeader(Connection& c) {
  uint32_t index = 0;
  if (!ReadBody(c, &index, sizeof index)) return false;
  FrameHeader header;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    if (index >= CapAt<uint32_t>(g_frameRoot.image.frameCount, kFrameNames)) return false;
    header = g_frameTable[index].header;
  }
  return Reply(c, &header, sizeof header);
}

// MSG_PROBLEM and MSG_SENTRY: the record the host lists at the index, sent
// whole as its file holds it.
template <class Table, class Record>
bool OnListedRecord(Connection& c, const Table& table, uint32_t slots, Record* (*get)(int)) {
  uint32_t index = 0;
  if (!ReadBody(c, &index, sizeof index)) return false;
  auto record = std::make_unique<Record>();
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const Record* loaded =
        index < CapAt<uint32_t>(table.root.count, slots) ? get(static_cast<int>(index)) : nullptr;
    if (!loaded) return false;
    *record = *loaded;
  }
  return Reply(c, record.get(), sizeof(Record));
}

// MSG_OBJECT and MSG_OBJECT_BODY: a file of the workspace named by a key
// whose kind has a file and whose date is a real one.
bool OnObject(Connection& c, bool body) {
  uint8_t request[kObjectRequestSize];
  if (!ReadBody(c, request, sizeof request)) return false;
  ObjectKey key;
  std::memcpy(&key, request, sizeof key);
  int64_t nominal = ObjectFileSize(key.kind);
  // An image's size is its file's, found below; other kinds without a
  // positive size name no file.
  const bool sized = nominal > 0 || IsImageKind(key.kind);
  if (sized && !KeyDateInRange(key)) return false;
  if (!sized) return ReplyU32(c, static_cast<uint32_t>(static_cast<int32_t>(nominal)));
  if (body && !IsCaseKind(key.kind)) return ReplyU32(c, 0);
  if ((key.kind & 0x7FFF) == kKindTimelineMonth && !body) {
    auto block = std::make_unique<TimelineMonth>();
    {
      CriticalSectionGuard guard(g_caseStoreLock);
      const TimelineMonth* month = GetTimelineMonth(key.year, key.month);
      if (!month) return ReplyU32(c, 0);
      *block = *month;
    }
    return ReplyU32(c, kTimelineMonthSize) && Reply(c, block.get(), kTimelineMonthSize);
  }
  std::string path, bytes;
  uint32_t kind = (key.kind & 0x7FFF) == kKindBoard ? uint32_t{kKindBoard} : uint32_t{key.kind};
  // Only a case's path makes its date folders; other kinds only look.
  PathResult built = IsCaseKind(kind) ? ObjectKeyToPath(kind, &path, &key, body ? 1 : 0)
                                      : ObjectKeyToLoadPath(kind, &path, &key, 0);
  if (built != kPathBuilt ||
      !ReadStoreFile(path, &bytes,
                     IsImageKind(kind) ? CollabImageCap() : static_cast<size_t>(nominal)))
    return ReplyU32(c, 0);
  if (body) bytes.resize(kCaseBodySize, '\0');
  return ReplyU32(c, static_cast<uint32_t>(bytes.size())) &&
         Reply(c, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// A change event: read whole, then queued when its record says what its
// type says and its data has the size its code requires.
bool OnChangeEvent(Connection& c, uint16_t type) {
  if (!c.eventsAllowed) return false;
  auto change = std::make_unique<IncomingChange>();
  if (!ReadBody(c, &change->event, sizeof change->event)) return false;
  if (CarriesCaseData(type)) {
    change->data.resize(kChangeCaseDataSize);
    if (!ReadBody(c, change->data.data(), kChangeCaseDataSize)) return false;
  } else if (type == SEND_IMAGE) {
    uint32_t size = 0;
    if (!ReadBody(c, &size, sizeof size)) return false;
    // The image cannot be skipped without reading it: a size above the cap
    // ends the connection.
    if (size > CollabImageCap()) return false;
    change->data.resize(size);
    if (!ReadBody(c, change->data.data(), static_cast<int32_t>(size))) return false;
  }
  if (change->event.code != type) return true;  // dropped, the stream stays in step
  change->event.previous = 0;
  change->event.next = 0;
  change->from = c.source;
  QueueIncomingChange(std::move(change));
  return true;
}

bool OnBye(Connection& c) {
  if (!c.eventsAllowed) return false;
  RemovePeerByIp(c.address);
  HostSaidGoodbye(c.source);
  return true;
}

bool Dispatch(Connection& c, uint16_t type) {
  if (c.capacityAnswered && !c.Greeted() && type != MSG_ANNOUNCE) return false;
  const bool event = type >= kFirstChangeCode && type <= kLastChangeCode && type != kUnusedChangeCode;
  // A joined copy whose host has gone takes part in no session any more.
  if ((event || type == MSG_ANNOUNCE || type == MSG_PEER_HELLO || type == MSG_BYE) &&
      JoinedHostLost())
    return false;
  if (event) return OnChangeEvent(c, type);
  switch (type) {
    case MSG_HEARTBEAT: return true;
    case MSG_NAME_PROBE: return OnNameProbe(c);
    case MSG_CAPACITY: return OnCapacity(c);
    case MSG_ANNOUNCE: return OnAnnounce(c);
    case MSG_PEER_HELLO: return OnHello(c);
    case MSG_BYE: return OnBye(c);
    default: break;
  }
  bool data = type == MSG_INDEX_TABLES || type == MSG_OBJECT || type == MSG_HEADER ||
              type == MSG_FRAME_HEADER || type == MSG_OBJECT_BODY || type == MSG_FULL_STREAM ||
              type == MSG_PROBLEM || type == MSG_SENTRY;
  if (!data) return true;  // unknown: no body read, the next two bytes are a type
  if (!c.dataAllowed || !WorkspaceServable()) return false;
  switch (type) {
    case MSG_INDEX_TABLES: return OnIndexTables(c);
    case MSG_OBJECT: return OnObject(c, false);
    case MSG_OBJECT_BODY: return OnObject(c, true);
    case MSG_HEADER: return OnHeader(c);
    case MSG_FRAME_HEADER: return OnFrameHeader(c);
    case MSG_FULL_STREAM:
      c.copySent = SendFullStream(c.fd);
      return c.copySent;
    case MSG_PROBLEM: return OnListedRecord(c, g_problemTable, kProblemSlots, GetProblemRecord);
    case MSG_SENTRY: return OnListedRecord(c, g_sentryTable, kSentrySlots, GetSentryRecord);
    default: return true;
  }
}

}  // namespace

void ServeCollabConnection(int fd, uint32_t peerIpv4, const std::function<bool()>& onGreeted) {
  Connection c{fd, peerIpv4, FormatIpv4(peerIpv4), onGreeted, GetTickCount(),
               CollabStallTimeoutMs()};
  SetCollabNoDelay(fd);
  for (;;) {
    uint16_t type = 0;
    if (c.Greeted()) {
      // Between messages a peer may stay silent for ever; inside one it may not.
      SetCollabTimeouts(fd, c.stallMs, 0);
      if (RecvAll(fd, &type, sizeof type) != 0) break;
      SetCollabTimeouts(fd, c.stallMs, c.stallMs);
    } else if (!RecvBeforeGreetingEnds(c, &type, sizeof type)) {
      break;
    }
    if (!Dispatch(c, type)) break;
  }
  if (c.fromJoinedHost) HostConnectionEnded(c.source);
  if (c.eventsAllowed) PeerConnectionEnded(c.source);
  // A joiner whose connection ends before its copy went out whole has
  // failed its join: it leaves the table now, not at the next send, and
  // counts no longer in the capacity another joiner is answered. One that
  // had its copy greets next and stays.
  if (c.announced && !c.copySent) RemoveUngreetedPeer(c.address);
}
