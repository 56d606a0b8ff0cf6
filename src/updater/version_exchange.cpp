#include "updater/version_exchange.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <tuple>

#include "collab/socket_transfer.h"
#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/net.h"
#include "updater/public_address.h"

using namespace coding;

namespace {

bool SendType(int socket, uint16_t type) {
  uint8_t bytes[2];
  PutU16(bytes, type);
  return SendAll(socket, bytes, 2) == 0;
}

}  // namespace

bool IsNewerSameMajor(const ProductVersion& installed, const ProductVersion& offered) {
  if (installed.major != offered.major) return false;
  return std::tie(installed.minor, installed.build) < std::tie(offered.minor, offered.build);
}

bool ResolveHost(const std::string& name, std::string* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list)
    return false;
  uint32_t ip = ntohl(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(list);
  *address = FormatIpv4(ip);
  return true;
}

int ConnectToHost(const std::string& host, uint16_t port, int timeoutMs) {
  std::string address;
  uint32_t ip = 0;
  if (!ResolveHost(host, &address) || !ParseIpv4(address.c_str(), &ip)) return -1;
  return TcpConnect(ip, port, timeoutMs);
}

VersionConnection::~VersionConnection() { CloseSocket(socket); }

void VersionServerThread(const std::shared_ptr<UpdaterSession>& session, const std::string& host) {
  UpdaterSession& s = *session;
  s.ownAddress.store(OwnIpv4Address());
  SetHelloAddress(&s.hello, "0.0.0.0");
  if (auto address = FindPublicAddress(s.settings)) SetHelloAddress(&s.hello, address->c_str());

  while (!s.stopping.load()) {
    int fd = ConnectToHost(host, s.settings.versionPort, s.settings.connectTimeoutMs);
    if (fd >= 0) {
      auto connection = std::make_shared<VersionConnection>(fd);
      StartSessionThread(session, [connection](const std::shared_ptr<UpdaterSession>& self) {
        VersionSenderThread(self, connection);
      });
      return;
    }
    Sleep(1000);
  }
}

void VersionSenderThread(const std::shared_ptr<UpdaterSession>& session,
                         const std::shared_ptr<VersionConnection>& connection) {
  UpdaterSession& s = *session;
  StartSessionThread(session, [connection](const std::shared_ptr<UpdaterSession>& self) {
    VersionReceiverThread(self, connection);
  });

  bool helloSent;
  {
    CriticalSectionGuard g(s.sendLock);
    helloSent = SendType(connection->socket, UPDATER_HELLO) &&
                SendAll(connection->socket, &s.hello, sizeof s.hello) == 0;
  }
  if (helloSent) {
    while (!s.stopping.load()) {
      bool sent;
      {
        CriticalSectionGuard g(s.sendLock);
        sent = SendType(connection->socket, UPDATER_HEARTBEAT);
      }
      if (!sent) break;
      Sleep(1000);
    }
  }
  // Wakes the receiver if it still waits; the socket itself is closed when
  // the receiver lets go of the connection too.
  ::shutdown(connection->socket, SHUT_RDWR);
}

void VersionReceiverThread(const std::shared_ptr<UpdaterSession>& session,
                           const std::shared_ptr<VersionConnection>& connection) {
  UpdaterSession& s = *session;
  for (;;) {
    uint8_t type[2];
    if (RecvAll(connection->socket, type, 2) != 0) return;
    if (GetU16(type) == UPDATER_HELLO) break;
  }
  uint8_t reply[sizeof(VersionReply)];
  if (RecvAll(connection->socket, reply, sizeof reply) != 0) return;
  ProductVersion offered{GetU32(reply + offsetof(VersionReply, major)),
                         GetU32(reply + offsetof(VersionReply, minor)),
                         GetU32(reply + offsetof(VersionReply, build))};

  uint8_t* record = ProductRecordAt(s.configImage, s.productIndex);
  if (record == nullptr) return;  // no record to compare with or to update
  ProductVersion installed = ReadRecordVersion(record);

  char text[160];
  if (!IsNewerSameMajor(installed, offered)) {
    std::snprintf(text, sizeof text, "没有新版本, 当前为 %d.%d.%d\n\n",
                  static_cast<int>(installed.major), static_cast<int>(installed.minor),
                  static_cast<int>(installed.build));
    s.SetStatus(text);
    s.updateState.store(UPDATE_NONE);
    return;
  }
  std::snprintf(text, sizeof text, "探测到新版本 %d.%d.%d, 正在更新...\n\n",
                static_cast<int>(offered.major), static_cast<int>(offered.minor),
                static_cast<int>(offered.build));
  s.SetStatus(text);
  Sleep(s.foundVersionPauseMs);
  WriteRecordVersion(record, offered);
  s.newVersion = offered;
  if (s.product != nullptr)
    s.packagePath = FormatPackagePath(*s.product, offered.major, offered.minor, offered.build);
  s.progress.store(0);
  s.updateState.store(UPDATE_FOUND);
}
