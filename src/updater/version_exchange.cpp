/*
 * Runs the updater's side of the version exchange as three chained session threads.
 * VersionServerThread fills in the hello's address and retries the connection once a second. Once
 * connected, it starts VersionSenderThread, which starts VersionReceiverThread before sending the
 * hello and the heartbeats. Sender and receiver share one VersionConnection through shared_ptr, so
 * the socket outlives whichever of them ends first. The receiver compares the reply with the
 * installed record and either reports no update or writes the offered version into the config
 * image. Any failure sets the network-error status and exchangeFailed.
 */
#include "updater/version_exchange.h"

#include <sys/socket.h>

#include <cstdio>
#include <tuple>

#include "collab/socket_transfer.h"
#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/net.h"
#include "updater/public_address.h"
#include "updater/status_texts.h"

using namespace coding;

namespace {

// SendAll returning 0 counts as success; any other result is a failure.
bool SendType(int socket, uint16_t type) {
  uint8_t bytes[2];
  PutU16(bytes, type);
  return SendAll(socket, bytes, 2) == 0;
}

}  // namespace

bool SendVersionHello(int socket, const HelloRecord& hello) {
  // The && keeps the record from going out when the type bytes failed; the record is sent as its
  // raw in-memory bytes, so its layout is the wire layout.
  return SendType(socket, HELLO) && SendAll(socket, &hello, sizeof hello) == 0;
}

ReceiveResult ReceiveVersionReply(int socket, const ExchangeDeadline& deadline,
                                  ProductVersion* offered) {
  // Non-HELLO types cost only their two bytes each, and every read gets the same deadline, so
  // skipping cannot outlast it.
  for (;;) {
    uint8_t type[2];
    if (ReceiveResult r = ReceiveAllBy(socket, type, 2, deadline); r != kReceiveOk) return r;
    if (GetU16(type) == HELLO) break;
  }
  // The reply is decoded field by field at fixed offsets instead of being copied into a struct;
  // bytes 12..15 (packageSize) are read but ignored.
  uint8_t reply[sizeof(VersionReply)];
  if (ReceiveResult r = ReceiveAllBy(socket, reply, sizeof reply, deadline); r != kReceiveOk)
    return r;
  *offered = {GetU32(reply + offsetof(VersionReply, major)),
              GetU32(reply + offsetof(VersionReply, minor)),
              GetU32(reply + offsetof(VersionReply, build))};
  return kReceiveOk;
}

bool IsNewerSameMajor(const ProductVersion& installed, const ProductVersion& offered) {
  if (installed.major != offered.major) return false;
  // Lexicographic compare. Installed 3.2.9 against offered 3.3.0 gives (2,9) < (3,0), true. Equal
  // versions give false, and a higher offered major also gives false.
  return std::tie(installed.minor, installed.build) < std::tie(offered.minor, offered.build);
}

int ConnectToHost(const std::string& host, uint16_t port, int connectTimeoutMs,
                  int receiveTimeoutMs) {
  uint32_t ip = 0;
  if (!ResolveHost(host, &ip)) return -1;
  // If setting the receive time-out fails, UniqueSocket closes the socket; release hands ownership
  // to the caller only on success.
  UniqueSocket fd(TcpConnect(ip, port, connectTimeoutMs));
  if (!fd.valid() || !SetSocketRecvTimeout(fd.get(), receiveTimeoutMs)) return -1;
  return fd.release();
}

void VersionServerThread(const std::shared_ptr<UpdaterSession>& session, const std::string& host) {
  UpdaterSession& s = *session;
  s.ownAddress.store(OwnIpv4Address());
  SetHelloAddress(&s.hello, "0.0.0.0");
  if (auto address = FindPublicAddress(s.settings)) SetHelloAddress(&s.hello, address->c_str());

  // Elapsed time is taken as an unsigned 32-bit difference, so a tick-count wrap still yields the
  // right interval.
  const uint32_t started = GetTickCount();
  while (!s.stopping.load()) {
    int fd = ConnectToHost(host, s.settings.versionPort, s.settings.connectTimeoutMs,
                           s.settings.receiveTimeoutMs);
    if (fd >= 0) {
      auto connection = std::make_shared<VersionConnection>(fd);
      // The lambda captures the shared connection by value, keeping the socket open after this
      // thread returns.
      StartSessionThread(session, [connection](const std::shared_ptr<UpdaterSession>& self) {
        VersionSenderThread(self, connection);
      });
      return;
    }
    // A budget of 0 means retrying until stopping is set. Otherwise, with a budget of 10000 ms,
    // the loop gives up on the first failed attempt after ten seconds.
    if (s.connectBudgetMs != 0 && GetTickCount() - started >= s.connectBudgetMs) {
      std::printf("update: the version server %s port %u could not be reached; giving up\n",
                  host.c_str(), static_cast<unsigned>(s.settings.versionPort));
      std::fflush(stdout);
      s.SetStatus(kStatusNetworkError);
      s.exchangeFailed.store(true);
      return;
    }
    Sleep(1000);
  }
}

void VersionSenderThread(const std::shared_ptr<UpdaterSession>& session,
                         const std::shared_ptr<VersionConnection>& connection) {
  UpdaterSession& s = *session;
  // The receiver is started before the hello, so it is already reading when the reply arrives.
  StartSessionThread(session, [connection](const std::shared_ptr<UpdaterSession>& self) {
    VersionReceiverThread(self, connection);
  });

  bool helloSent;
  {
    // sendLock keeps the hello and each heartbeat from interleaving with other sends taken under
    // the same lock.
    CriticalSectionGuard g(s.sendLock);
    helloSent = SendVersionHello(connection->fd(), s.hello);
  }
  if (helloSent) {
    while (!s.stopping.load()) {
      bool sent;
      {
        CriticalSectionGuard g(s.sendLock);
        sent = SendType(connection->fd(), HEARTBEAT);
      }
      if (!sent) break;
      Sleep(1000);
    }
  }
  // Wakes the receiver if it still waits; the socket itself is closed when
  // the receiver lets go of the connection too.
  ::shutdown(connection->fd(), SHUT_RDWR);
}

void VersionReceiverThread(const std::shared_ptr<UpdaterSession>& session,
                           const std::shared_ptr<VersionConnection>& connection) {
  UpdaterSession& s = *session;
  // One deadline is built before reading and covers the skipped types and the whole reply.
  const ExchangeDeadline deadline(s.settings.versionReplyDeadlineMs);
  ProductVersion offered;
  if (ReceiveResult r = ReceiveVersionReply(connection->fd(), deadline, &offered);
      r != kReceiveOk) {
    // Only a late reply is printed to the console; a broken connection sets the status silently.
    if (r == kReceiveLate) {
      std::printf("update: the version server sent no whole reply within %u s; giving up\n",
                  deadline.budgetMs() / 1000);
      std::fflush(stdout);
    }
    s.SetStatus(kStatusNetworkError);
    s.exchangeFailed.store(true);
    return;
  }

  uint8_t* record = ProductRecordAt(s.configImage, s.productIndex);
  // Without a record, the thread ends with status, state and exchangeFailed untouched.
  if (record == nullptr) return;  // no record to compare with or to update
  ProductVersion installed = ReadRecordVersion(record);

  char text[160];
  if (!IsNewerSameMajor(installed, offered)) {
    std::snprintf(text, sizeof text, "没有新版本, 当前为 %d.%d.%d\n\n",
                  static_cast<int>(installed.major), static_cast<int>(installed.minor),
                  static_cast<int>(installed.build));
    s.SetStatus(text);
    s.updateState.store(kUpdateNone);
    return;
  }
  std::snprintf(text, sizeof text, "探测到新版本 %d.%d.%d, 正在更新...\n\n",
                static_cast<int>(offered.major), static_cast<int>(offered.minor),
                static_cast<int>(offered.build));
  s.SetStatus(text);
  // The pause keeps the new-version status visible before the update proceeds.
  Sleep(s.foundVersionPauseMs);
  WriteRecordVersion(record, offered);
  s.newVersion = offered;
  if (s.product != nullptr)
    s.packagePath = FormatPackagePath(*s.product, offered.major, offered.minor, offered.build);
  s.progress.store(0);
  // updateState is stored last, after the record, newVersion, packagePath and progress are set.
  s.updateState.store(kUpdateFound);
}
