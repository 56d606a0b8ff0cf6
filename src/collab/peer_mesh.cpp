/*
 * Connects this instance to the peers in the table, sends each queued change to them as one byte
 * message, and sends the goodbye. The send pass and the goodbye first snapshot their targets under
 * g_peerTableLock with duplicated socket handles, then send with the lock released. After that,
 * the send pass takes the lock again to mark and purge the peers whose sends failed. ConnectPeer
 * has the same shape: it reads the address under the lock, connects and greets without it, then
 * finds the entry again by address to store the outcome.
 */
#include "collab/peer_mesh.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "collab/change_event_builders.h"
#include "collab/collab_messages.h"
#include "collab/collab_net.h"
#include "collab/collab_settings.h"
#include "collab/peer_table.h"
#include "collab/socket_transfer.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/net.h"
#include "storage/object_key.h"
#include "storage/store_file.h"

namespace {

// One entry as the pass saw it under the lock: its address, the socket it
// held then, and a duplicate of it the pass sends on without the lock (so a
// re-announce that closes the entry's socket cannot pull it away mid-send).
struct SendTarget {
  std::string ip;
  int32_t socket = 0;
  int sendFd = -1;
};

// With includeKnown, entries holding no socket are taken too, with sendFd -1; without it, only
// entries holding a socket are returned.
std::vector<SendTarget> TakeTargets(bool includeKnown) {
  std::vector<SendTarget> targets;
  CriticalSectionGuard guard(g_peerTableLock);
  for (int i = 0; i < g_peerCount.load(); ++i) {
    const PeerRecord& entry = g_peerTable[i];
    if (entry.state == SELF || entry.state == FAILED) continue;
    if (!includeKnown && entry.socket <= 0) continue;
    SendTarget t;
    t.ip = std::string(FieldText(entry.ip, kPeerIpSize));
    t.socket = entry.socket;
    // F_DUPFD_CLOEXEC yields a new handle, numbered 3 or higher, to the same connection; the
    // caller owns it and must close it.
    t.sendFd = entry.socket > 0 ? ::fcntl(entry.socket, F_DUPFD_CLOEXEC, 3) : -1;
    targets.push_back(std::move(t));
  }
  return targets;
}

void AppendBytes(std::vector<uint8_t>* out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// The whole message of one change: type, record, and what its code adds.
bool BuildChangeMessage(const QueuedChange& head, std::vector<uint8_t>* out) {
  uint32_t code = head.event.code;
  if (!IsApplicableChangeCode(code)) return false;
  // Only the low 16 bits of the code travel as the type: a code of 0x30012 goes out as type
  // 0x0012.
  uint16_t type = static_cast<uint16_t>(code & 0xFFFF);
  AppendBytes(out, &type, sizeof type);
  AppendBytes(out, &head.event, sizeof head.event);
  if (CarriesCaseData(code)) {
    // Case data of any other length drops the whole message, so nothing is sent for this change.
    if (head.data.size() != static_cast<size_t>(kChangeCaseDataSize)) return false;
    AppendBytes(out, head.data.data(), head.data.size());
  } else if (code == SEND_IMAGE) {
    std::string path, bytes;
    ObjectKey key = head.event.key;
    // When the image's path cannot be built or its file cannot be read within CollabImageCap(),
    // the message still goes out, with size 0 and no image bytes.
    if (ObjectKeyToPath(kKindCaseImage, &path, &key, 0) != kPathBuilt ||
        !ReadStoreFile(path, &bytes, CollabImageCap()))
      bytes.clear();
    uint32_t size = static_cast<uint32_t>(bytes.size());
    AppendBytes(out, &size, sizeof size);
    AppendBytes(out, bytes.data(), bytes.size());
  }
  return true;
}

// Marks the entries whose sends failed, if they still hold the socket the
// pass used, then purges every FAILED entry.
void MarkFailures(const std::vector<SendTarget>& failed) {
  if (failed.empty()) return;
  {
    CriticalSectionGuard guard(g_peerTableLock);
    for (const SendTarget& t : failed) {
      for (int i = 0; i < g_peerCount.load(); ++i) {
        PeerRecord& entry = g_peerTable[i];
        // Matching the socket as well as the address leaves alone an entry whose socket was
        // replaced after the snapshot, for instance by a new connection.
        if (FieldText(entry.ip, kPeerIpSize) == t.ip && entry.socket == t.socket &&
            entry.state != SELF)
          entry.state = FAILED;
      }
    }
  }
  // PurgeFailedPeers takes g_peerTableLock itself, so it runs after the block above has let go. It
  // removes every FAILED entry, including ones marked elsewhere.
  PurgeFailedPeers();
}

}  // namespace

PeerGreeting OwnGreeting() {
  PeerGreeting g{};
  GbkCopyToField(g.ip, sizeof g.ip, OwnIpText());
  g.identity = WireIdentity();
  return g;
}

PeerConnectResult ConnectPeer(int index, uint32_t flag) {
  std::string ip;
  {
    CriticalSectionGuard guard(g_peerTableLock);
    if (index < 0 || index >= g_peerCount.load()) return kPeerSendFailed;
    PeerRecord& entry = g_peerTable[index];
    ip = std::string(FieldText(entry.ip, kPeerIpSize));
    // An entry carrying this instance's own address becomes SELF with its socket closed, and no
    // connection is tried.
    if (ip == OwnIpText()) {
      if (entry.socket > 0) ShutdownSocket(entry.socket);
      entry.socket = 0;
      entry.state = SELF;
      g_peerTableChanged = true;
      return kPeerIsSelf;
    }
  }
  uint32_t address = 0;
  PeerConnectResult result = kPeerConnected;
  int fd = -1;
  if (!ParseIpv4(ip.c_str(), &address)) {
    result = kPeerNoSocket;
  } else if ((fd = ConnectFromOwnAddress(address)) < 0) {
    result = kPeerConnectFailed;
  } else {
    PeerHello hello{};
    hello.type = MSG_PEER_HELLO;
    hello.greeting = OwnGreeting();
    hello.flag = flag;
    if (SendAll(fd, &hello, sizeof hello) != 0) {
      ShutdownSocket(fd);
      fd = -1;
      result = kPeerSendFailed;
    }
  }
  CriticalSectionGuard guard(g_peerTableLock);
  // The table may have moved while connecting: find the entry by address.
  int now = -1;
  for (int i = 0; i < g_peerCount.load(); ++i)
    if (FieldText(g_peerTable[i].ip, kPeerIpSize) == ip) now = i;
  // The entry was removed while connecting: the new connection is closed, and kPeerSendFailed is
  // returned even if the connect succeeded.
  if (now < 0) {
    if (fd >= 0) ShutdownSocket(fd);
    return kPeerSendFailed;
  }
  PeerRecord& entry = g_peerTable[now];
  if (entry.socket > 0) ShutdownSocket(entry.socket);
  // On any failure the entry ends FAILED with socket 0; an older socket it held is closed either
  // way.
  entry.socket = fd >= 0 ? fd : 0;
  entry.state = fd >= 0 ? CONNECTED : FAILED;
  g_peerTableChanged = true;
  return result;
}

void ConnectAllPeers() {
  for (int i = 0; i < g_peerCount.load(); ++i) ConnectPeer(i, 0);
}

void SendChangeToPeers(const QueuedChange& head) {
  std::vector<uint8_t> message;
  if (!BuildChangeMessage(head, &message)) return;
  std::vector<SendTarget> failed;
  // An entry with no socket, or whose duplicate could not be made, counts as failed. So a KNOWN
  // entry that never connected is marked FAILED and purged after this pass.
  for (SendTarget& t : TakeTargets(true)) {
    bool sent = t.sendFd >= 0 &&
                SendAll(t.sendFd, message.data(), static_cast<int32_t>(message.size())) == 0;
    if (t.sendFd >= 0) ::close(t.sendFd);
    if (!sent) failed.push_back(t);
  }
  MarkFailures(failed);
}

void BroadcastBye() {
  uint16_t bye = MSG_BYE;
  for (SendTarget& t : TakeTargets(false)) {
    // The result is ignored and no entry's state changes.
    SendAll(t.sendFd, &bye, sizeof bye);
    ::close(t.sendFd);
  }
}
