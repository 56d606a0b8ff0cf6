// The peer table: one entry per instance that shares the open workspace,
// this instance included, in the same order on every participant. It also
// travels at the end of a join's full stream, so PeerRecord is a wire
// record too.
//
// Every operation here takes g_peerTableLock itself; none sends or receives
// on a socket while holding it (the send pass works on duplicates of the
// sockets, peer_mesh.h), so a stalled peer never holds up the table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/threads.h"
#include "storage/user_identity.h"

inline constexpr int g_peerCapacity = 11;

enum PeerState : int32_t {
  SELF = 1,        // this instance; never sent to
  CONNECTED = 2,   // an outgoing connection is open
  KNOWN = 3,       // added, no outgoing connection yet
  FAILED = -1,     // the outgoing connection failed; purged after the pass
};

inline constexpr size_t kPeerIpSize = 20;
inline constexpr size_t kPeerIdentitySize = 160;
// The address text a greeting carries.
inline constexpr size_t kWireIpSize = 16;
// Where a sent identity carries the access code (13 bytes, NUL-terminated).
inline constexpr size_t kIdentityAccessCodeAt = 48;
inline constexpr size_t kAccessCodeSize = 13;

#pragma pack(push, 1)
struct PeerRecord {
  int32_t state;              // 0: PeerState
  int32_t reserved;           // 4: always 0
  UserIdentity identity;      // 8: as stored; bytes 48.. of it zero
  char ip[kPeerIpSize];       // 168: dotted IPv4 text, NUL-terminated
  int32_t socket;             // 188: own outgoing connection; 0 on the wire
};
#pragma pack(pop)
static_assert(offsetof(PeerRecord, state) == 0);
static_assert(offsetof(PeerRecord, reserved) == 4);
static_assert(offsetof(PeerRecord, identity) == 8);
static_assert(offsetof(PeerRecord, ip) == 168);
static_assert(offsetof(PeerRecord, socket) == 188);
static_assert(sizeof(PeerRecord) == 192);
inline constexpr uint32_t kPeerTableSize = g_peerCapacity * sizeof(PeerRecord);

// Entries 0 .. g_peerCount-1 in use and contiguous (g_peerCount lives with
// the change-event builders, which test it). Guarded by g_peerTableLock.
extern PeerRecord g_peerTable[g_peerCapacity];
extern CriticalSection g_peerTableLock;

// This instance's address text as peers know it (CollabOwnAddressText()).
std::string OwnIpText();

// Raised by every change of the table; the peer list panel takes it down
// when it copies the table.
extern std::atomic<bool> g_peerTableChanged;

// Zeroes every entry (count 0), closing no socket: the values may be left
// from a received table.
void ClearPeerTable();
// This instance alone, as SELF. Outgoing sockets of earlier entries closed.
void ResetPeerTable();
// Ends this instance's part in the session: every outgoing socket closed,
// the table empty (so no change event is built), and nobody added again
// until the table is reset or replaced by a join.
void EndPeerTable();
// As before any session: every outgoing socket closed, the table empty and
// open to additions (whoever lets go of everything at once, a test fixture).
void ForgetPeerTable();
// Adds or updates the entry of address (identity stored with bytes 48..
// zeroed; an old outgoing socket closed; state KNOWN). The index, or -1 when
// the table is full or ended, or the address text is not a dotted IPv4
// address.
int AddOrUpdatePeer(std::string_view address, const UserIdentity& identity);
// Removes the entry of address, closing its socket. 0, or -1 when none.
int RemovePeerByIp(std::string_view address);
// Removes the entry of address only while it is KNOWN with no outgoing
// socket: added by an announcement and not greeted since. 0, or -1 when
// there is no such entry.
int RemoveUngreetedPeer(std::string_view address);
// Removes every FAILED entry, closing its socket.
void PurgeFailedPeers();
// Closes the entry's socket; state FAILED.
void DisconnectPeer(int index);
// Marks the entry FAILED.
void MarkPeerFailed(int index);

// Whether a table received from a host can be installed: a count within
// the capacity, and each entry of a known state with a dotted address.
bool ReceivedPeerTableValid(const PeerRecord* records, uint32_t count);
// Installs a table received from a host: count entries (at most the
// capacity) copied, socket fields zeroed (they are the host's handles).
// False, with the table unchanged, when it is not valid.
bool InstallReceivedPeerTable(const PeerRecord* records, uint32_t count);

// A copy of the entries in use, for the panel and for tests.
std::vector<PeerRecord> CopyPeerTable();

// The identity this instance sends: g_ownIdentity with the access code of
// "service.cfg" at offset 48.
UserIdentity WireIdentity();
// Whether a received identity carries this instance's access code.
bool AccessCodeMatches(const UserIdentity& identity);
