// The message types of the collaboration protocol (the uint16 that starts
// every message) and the fixed bodies of the greetings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "collab/peer_table.h"

enum CollabMessageType : uint16_t {
  MSG_HEARTBEAT = 0x1004,     // no body; ignored
  MSG_INDEX_TABLES = 0x2160,  // reply: frame root, timeline root, problem root, sentry root
  MSG_OBJECT = 0x2162,        // key (16) + 200 unused; reply: uint32 size + bytes
  MSG_NAME_PROBE = 0x2300,    // reply: the hosted workspace's name (128)
  MSG_HEADER = 0x2301,        // reply: the workspace header (2068)
  MSG_FRAME_HEADER = 0x2302,  // uint32 index; reply: the frame header (1604)
  MSG_OBJECT_BODY = 0x2304,   // key (16) + 200 unused; reply: uint32 65536 + body bytes
  MSG_FULL_STREAM = 0x2305,   // reply: the full stream (full_copy.h)
  MSG_ANNOUNCE = 0x2307,      // address (16) + identity (160); opens the data requests
  MSG_CAPACITY = 0x2308,      // reply: uint32 full indicator, uint32 capacity
  MSG_PROBLEM = 0x2309,       // uint32 index; reply: the problem record (36480)
  MSG_SENTRY = 0x230A,        // uint32 index; reply: the sentry record (512)
  MSG_PEER_HELLO = 0x2350,    // address (16) + identity (160) + uint32 flag; opens events
  MSG_BYE = 0x2351,           // no body; the sender leaves the table
};

inline constexpr size_t kObjectRequestSize = 16 + 200;
inline constexpr uint32_t kNameProbeSize = 128;

#pragma pack(push, 1)
// The body of MSG_ANNOUNCE, and of MSG_PEER_HELLO without its flag.
struct PeerGreeting {
  char ip[kWireIpSize];
  UserIdentity identity;
};
struct PeerHello {
  uint16_t type;  // MSG_PEER_HELLO
  PeerGreeting greeting;
  uint32_t flag;  // 0: add me and connect back; 1: the connection back
};
#pragma pack(pop)
static_assert(sizeof(PeerGreeting) == 176);
static_assert(offsetof(PeerHello, flag) == 178);
static_assert(sizeof(PeerHello) == 182);

// This instance's greeting: own address text and WireIdentity().
PeerGreeting OwnGreeting();
