#include "updater/exchange_deadline.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "collab/socket_transfer.h"
#include "platform/clock.h"
#include "platform/net.h"

namespace {

// The socket's receive time-out in milliseconds; 0: none.
int64_t SilenceMs(int socket) {
  timeval tv{};
  socklen_t size = sizeof tv;
  if (::getsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, &size) != 0) return 0;
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// The earlier of two waits in milliseconds, either -1 for none.
int64_t EarlierWait(int64_t a, int64_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

ExchangeDeadline::ExchangeDeadline(uint32_t budgetMs)
    : start_(GetTickCount()), budgetMs_(budgetMs) {}

void ExchangeDeadline::Extend(uint32_t ms) {
  // Past 2^32 - 1 ms the tick count's wrap would make the end come early.
  if (budgetMs_ != 0)
    budgetMs_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{budgetMs_} + ms, UINT32_MAX));
}

bool ExchangeDeadline::Passed() const {
  return budgetMs_ != 0 && GetTickCount() - start_ >= budgetMs_;
}

int64_t ExchangeDeadline::RemainingMs() const {
  if (budgetMs_ == 0) return -1;
  uint32_t elapsed = GetTickCount() - start_;
  return elapsed >= budgetMs_ ? 0 : int64_t{budgetMs_} - elapsed;
}

ReceiveResult ReceiveAllBy(int socket, void* buffer, size_t length,
                           const ExchangeDeadline& deadline, StallWatch* stall) {
  if (socket <= 0) return kReceiveBroken;
  const int64_t silence = SilenceMs(socket);
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    if (deadline.Passed()) return kReceiveLate;
    if (stall && stall->Stalled()) return kReceiveStalled;
    // The wait ends at the deadline, at the end of the stall watch's window
    // or after the silence the socket allows, whichever comes first.
    int64_t wait = deadline.RemainingMs();
    if (stall) wait = EarlierWait(wait, stall->RemainingMs());
    const bool silenceFirst = silence > 0 && EarlierWait(wait, silence) == silence;
    if (silenceFirst) wait = silence;
    pollfd p{socket, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(wait, INT_MAX)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kReceiveBroken;
    }
    if (ready == 0) {
      if (silenceFirst) return stall ? kReceiveStalled : kReceiveBroken;
      continue;  // the deadline's or the stall watch's turn: decided at the top
    }
    // Bytes that came after the deadline are not taken.
    if (deadline.Passed()) return kReceiveLate;
    int64_t n = SocketRecv(socket, bytes + done, std::min<size_t>(length - done, kTransferPiece));
    if (n <= 0) return kReceiveBroken;
    done += static_cast<size_t>(n);
    if (stall) stall->Count(static_cast<uint64_t>(n));
  }
  return kReceiveOk;
}
