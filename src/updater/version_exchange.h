// The version exchange with the version server (TCP, port 9910 by default):
// the updater says hello with its HelloRecord, sends a heartbeat every
// second, and waits for the server's VersionReply.
//
//   updater -> server   uint16 0x2009, HelloRecord (164 bytes)
//   updater -> server   uint16 0x1004 every second
//   server -> updater   uint16 0x2009, VersionReply (16 bytes)
//
// Any other type from the server is skipped (its two bytes only). All
// integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/unique_fd.h"
#include "updater/config_image.h"
#include "updater/exchange_deadline.h"
#include "updater/hello_record.h"
#include "updater/updater_session.h"

enum UpdaterMessageType : uint16_t {
  HEARTBEAT = 0x1004,
  HELLO = 0x2009,
  DOWNLOAD = 0x2010,
};

#pragma pack(push, 1)
struct VersionReply {
  uint32_t major;        // 0
  uint32_t minor;        // 4
  uint32_t build;        // 8
  uint32_t packageSize;  // 12: taken, not used
};
#pragma pack(pop)
static_assert(offsetof(VersionReply, major) == 0);
static_assert(offsetof(VersionReply, minor) == 4);
static_assert(offsetof(VersionReply, build) == 8);
static_assert(offsetof(VersionReply, packageSize) == 12);
static_assert(sizeof(VersionReply) == 16);

// True when the offered version is newer than the installed one within the
// same major release; the three numbers are compared in order. A new major
// release is not offered to this updater.
bool IsNewerSameMajor(const ProductVersion& installed, const ProductVersion& offered);

// A TCP connection to the first IPv4 address of host (ResolveHost), or -1
// when the name does not resolve or nothing answers there within
// connectTimeoutMs. Every receive on it fails once the server has sent
// nothing for receiveTimeoutMs. Both servers are reached this way.
int ConnectToHost(const std::string& host, uint16_t port, int connectTimeoutMs,
                  int receiveTimeoutMs);

// The version connection, shared by its sender and receiver; the socket is
// closed when both are done with it.
struct VersionConnection {
  explicit VersionConnection(int fd) : socket(fd) {}
  int fd() const { return socket.get(); }
  const UniqueSocket socket;
};

// The hello: the type HELLO, then the record. False when a send fails.
bool SendVersionHello(int socket, const HelloRecord& hello);
// Skips types until HELLO, then reads the VersionReply's version, all
// within the deadline. kReceiveBroken: the connection closed, or the server
// was silent past the receive time-out; kReceiveLate: the reply was not
// whole by the deadline.
ReceiveResult ReceiveVersionReply(int socket, const ExchangeDeadline& deadline,
                                  ProductVersion* offered);

// Public address, then connects to the version server (retrying every
// second until it answers, the run ends or the session's connect budget is
// spent, which shows "网络错误, 请稍后再试。" and tells the worker to stop
// waiting), then starts the sender.
void VersionServerThread(const std::shared_ptr<UpdaterSession>& session, const std::string& host);

// Starts the receiver, sends the hello and a heartbeat every second until a
// send fails or the run ends, then ends the connection.
void VersionSenderThread(const std::shared_ptr<UpdaterSession>& session,
                         const std::shared_ptr<VersionConnection>& connection);

// Waits for the first VersionReply, for at most the settings'
// versionReplyDeadlineMs, and decides: no new version (state 0) or a new one
// (version recorded in the image, package path formed, state 2). A failed
// read (the connection closed, the server silent past the receive time-out,
// or no whole reply by the deadline, which the console is told) leaves the
// state as it is, shows "网络错误, 请稍后再试。" and tells the worker to stop
// waiting (exchangeFailed).
void VersionReceiverThread(const std::shared_ptr<UpdaterSession>& session,
                           const std::shared_ptr<VersionConnection>& connection);
