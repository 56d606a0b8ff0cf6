/*
 * Holds the shared array of peer entries and the operations that edit, empty, replace or copy it.
 * Each public operation holds g_peerTableLock for its whole change and raises g_peerTableChanged.
 * Entries stay contiguous from 0 to g_peerCount-1, because a removal shifts later entries down.
 * g_tableEnded, set only through EndPeerTable, refuses additions until a clear, reset, forget or
 * installed table lowers it.
 */
#include "collab/peer_table.h"

#include <cstring>

#include "collab/change_event_builders.h"
#include "collab/collab_settings.h"
#include "platform/gbk.h"
#include "platform/net.h"
#include "storage/service_config.h"

PeerRecord g_peerTable[g_peerCapacity] = {};
CriticalSection g_peerTableLock;
std::atomic<bool> g_peerTableChanged{false};

namespace {

// Set by EndPeerTable: the session is over and nobody is added again until
// the table is reset or replaced (g_peerTableLock).
bool g_tableEnded = false;

// Socket 0 means none. Zeroing the field after the shutdown keeps a later call from shutting the
// same handle again.
void CloseEntrySocket(PeerRecord& entry) {
  if (entry.socket > 0) ShutdownSocket(entry.socket);
  entry.socket = 0;
}

// Requires 0 <= index < count, with any held socket already closed by the caller. With 4 entries,
// removing index 1 moves 2 to 1 and 3 to 2, zeroes slot 3 and leaves a count of 3.
void RemoveAtWithLockHeld(int index) {
  int count = g_peerCount.load();
  for (int i = index; i + 1 < count; ++i) g_peerTable[i] = g_peerTable[i + 1];
  std::memset(&g_peerTable[count - 1], 0, sizeof(PeerRecord));
  g_peerCount.store(count - 1);
}

int FindWithLockHeld(std::string_view address) {
  int count = g_peerCount.load();
  for (int i = 0; i < count; ++i)
    if (FieldText(g_peerTable[i].ip, kPeerIpSize) == address) return i;
  return -1;
}

// Requiring fewer than kWireIpSize characters keeps the text plus its NUL inside the greeting's
// address field.
bool IsDottedAddress(std::string_view address) {
  uint32_t ip = 0;
  return address.size() < kWireIpSize && ParseIpv4(std::string(address).c_str(), &ip);
}

void StoreIdentity(PeerRecord& entry, const UserIdentity& identity) {
  entry.identity = identity;
  // Only the name and the stamp are kept; the access code stays off the table.
  std::memset(entry.identity.zero, 0, sizeof entry.identity.zero);
  // A name received without a terminating byte is still bounded.
  entry.identity.userName[sizeof entry.identity.userName - 1] = '\0';
}

// Every outgoing socket closed, the table empty; `ended` refuses additions.
void EmptyTable(bool ended) {
  CriticalSectionGuard guard(g_peerTableLock);
  for (int i = 0; i < g_peerCount.load(); ++i) CloseEntrySocket(g_peerTable[i]);
  std::memset(g_peerTable, 0, sizeof g_peerTable);
  g_peerCount.store(0);
  g_tableEnded = ended;
  g_peerTableChanged = true;
}

}  // namespace

std::string OwnIpText() { return CollabOwnAddressText(); }

void ClearPeerTable() {
  CriticalSectionGuard guard(g_peerTableLock);
  std::memset(g_peerTable, 0, sizeof g_peerTable);
  g_peerCount.store(0);
  g_tableEnded = false;
  g_peerTableChanged = true;
}

void ResetPeerTable() {
  CriticalSectionGuard guard(g_peerTableLock);
  for (int i = 0; i < g_peerCount.load(); ++i) CloseEntrySocket(g_peerTable[i]);
  std::memset(g_peerTable, 0, sizeof g_peerTable);
  // After a reset, entry 0 is this instance, with its own address and identity, and the count is
  // 1.
  PeerRecord& self = g_peerTable[0];
  self.state = SELF;
  StoreIdentity(self, g_ownIdentity);
  GbkCopyToField(self.ip, kPeerIpSize, OwnIpText());
  g_peerCount.store(1);
  g_tableEnded = false;
  g_peerTableChanged = true;
}

void EndPeerTable() { EmptyTable(true); }

void ForgetPeerTable() { EmptyTable(false); }

int AddOrUpdatePeer(std::string_view address, const UserIdentity& identity) {
  if (!IsDottedAddress(address)) return -1;
  CriticalSectionGuard guard(g_peerTableLock);
  if (g_tableEnded) return -1;
  int index = FindWithLockHeld(address);
  // A new address is appended at g_peerCount. With 3 entries it takes index 3 and the count
  // becomes 4; with all 11 slots taken, -1 is returned.
  if (index < 0) {
    int count = g_peerCount.load();
    if (count >= g_peerCapacity) return -1;
    index = count;
    std::memset(&g_peerTable[index], 0, sizeof(PeerRecord));
    GbkCopyToField(g_peerTable[index].ip, kPeerIpSize, address);
    g_peerCount.store(count + 1);
  }
  PeerRecord& entry = g_peerTable[index];
  // An existing entry keeps its index but loses its outgoing socket and falls back to KNOWN, so it
  // must be connected again.
  CloseEntrySocket(entry);
  entry.state = KNOWN;
  entry.reserved = 0;
  StoreIdentity(entry, identity);
  g_peerTableChanged = true;
  return index;
}

int RemovePeerByIp(std::string_view address) {
  CriticalSectionGuard guard(g_peerTableLock);
  int index = FindWithLockHeld(address);
  if (index < 0) return -1;
  CloseEntrySocket(g_peerTable[index]);
  RemoveAtWithLockHeld(index);
  g_peerTableChanged = true;
  return 0;
}

int RemoveUngreetedPeer(std::string_view address) {
  CriticalSectionGuard guard(g_peerTableLock);
  int index = FindWithLockHeld(address);
  // An entry that has connected or failed stays. Since only a socketless entry goes, no socket
  // needs closing.
  if (index < 0 || g_peerTable[index].state != KNOWN || g_peerTable[index].socket != 0) return -1;
  RemoveAtWithLockHeld(index);
  g_peerTableChanged = true;
  return 0;
}

void PurgeFailedPeers() {
  CriticalSectionGuard guard(g_peerTableLock);
  // Walking from the end means a removal never shifts an unchecked entry. With FAILED entries at 1
  // and 2 of 4, removing 2 first leaves 1 in place.
  for (int i = g_peerCount.load() - 1; i >= 0; --i) {
    if (g_peerTable[i].state != FAILED) continue;
    CloseEntrySocket(g_peerTable[i]);
    RemoveAtWithLockHeld(i);
  }
  g_peerTableChanged = true;
}

void DisconnectPeer(int index) {
  CriticalSectionGuard guard(g_peerTableLock);
  if (index < 0 || index >= g_peerCount.load()) return;
  CloseEntrySocket(g_peerTable[index]);
  g_peerTable[index].state = FAILED;
  g_peerTableChanged = true;
}

void MarkPeerFailed(int index) {
  CriticalSectionGuard guard(g_peerTableLock);
  if (index < 0 || index >= g_peerCount.load()) return;
  // Unlike DisconnectPeer, the socket stays open until PurgeFailedPeers closes it as it removes
  // the entry.
  g_peerTable[index].state = FAILED;
  g_peerTableChanged = true;
}

bool ReceivedPeerTableValid(const PeerRecord* records, uint32_t count) {
  if (count == 0 || count > static_cast<uint32_t>(g_peerCapacity)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const PeerRecord& r = records[i];
    if (r.state != SELF && r.state != CONNECTED && r.state != KNOWN && r.state != FAILED)
      return false;
    std::string_view ip(r.ip, strnlen(r.ip, kPeerIpSize));
    // A length of kPeerIpSize means no NUL was found inside the field, so the unterminated text is
    // refused.
    if (ip.size() == kPeerIpSize || !IsDottedAddress(ip)) return false;
  }
  return true;
}

bool InstallReceivedPeerTable(const PeerRecord* records, uint32_t count) {
  // Validation runs before any change, so a refused table leaves the current entries and their
  // sockets as they were.
  if (!ReceivedPeerTableValid(records, count)) return false;
  CriticalSectionGuard guard(g_peerTableLock);
  for (int i = 0; i < g_peerCount.load(); ++i) CloseEntrySocket(g_peerTable[i]);
  std::memset(g_peerTable, 0, sizeof g_peerTable);
  for (uint32_t i = 0; i < count; ++i) {
    PeerRecord& entry = g_peerTable[i];
    entry = records[i];
    // The host's handles mean nothing here; never close or use them.
    entry.socket = 0;
    entry.reserved = 0;
    // The received identity is cleared like a local one, so any access code bytes the host's
    // record carried are dropped.
    StoreIdentity(entry, records[i].identity);
  }
  g_peerCount.store(static_cast<int32_t>(count));
  g_tableEnded = false;
  g_peerTableChanged = true;
  return true;
}

std::vector<PeerRecord> CopyPeerTable() {
  CriticalSectionGuard guard(g_peerTableLock);
  return std::vector<PeerRecord>(g_peerTable, g_peerTable + g_peerCount.load());
}

UserIdentity WireIdentity() {
  UserIdentity identity = g_ownIdentity;
  // The zero field is cleared first; then the access code from service.cfg fills the 13 bytes at
  // offset 48, the bytes StoreIdentity clears in stored entries.
  std::memset(identity.zero, 0, sizeof identity.zero);
  GbkCopyToField(reinterpret_cast<char*>(&identity) + kIdentityAccessCodeAt, kAccessCodeSize,
                 FieldText(g_serviceConfig.accessCode, sizeof g_serviceConfig.accessCode));
  return identity;
}

bool AccessCodeMatches(const UserIdentity& identity) {
  const char* code = reinterpret_cast<const char*>(&identity) + kIdentityAccessCodeAt;
  // A received code with no NUL within its 13 bytes is refused.
  if (strnlen(code, kAccessCodeSize) == kAccessCodeSize) return false;
  std::string_view own = FieldText(g_serviceConfig.accessCode, sizeof g_serviceConfig.accessCode);
  // An empty own code never matches, and only the first 12 characters of the own code are
  // compared. Own "ABC" matches a received "ABC" but not "ABCD".
  return !own.empty() && own.substr(0, kAccessCodeSize - 1) == std::string_view(code);
}
