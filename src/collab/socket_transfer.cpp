/*
 * Moves a whole buffer through SocketSend or SocketRecv with one loop. The plain pair caps each
 * call at kTransferPiece bytes, and the bulk pair offers the socket all that is left. A zero
 * length makes no call and returns 0.
 */
#include "collab/socket_transfer.h"

#include <algorithm>

#include "platform/net.h"

namespace {

// One loop for both directions: move the buffer piece by piece, each piece
// by as many calls as it takes.
template <typename Buffer, typename Call>
int TransferAll(int socket, Buffer* data, int32_t length, Call call,
                int32_t piece = kTransferPiece) {
  if (socket <= 0 || length < 0) return -1;
  int32_t done = 0;
  while (done < length) {
    // min keeps the sum within length, so even a piece of INT32_MAX cannot overflow.
    int32_t pieceEnd = done + std::min<int32_t>(piece, length - done);
    while (done < pieceEnd) {
      int64_t n = call(socket, data + done, static_cast<size_t>(pieceEnd - done));
      // A receive of 0 bytes is a closed peer and fails like an error.
      if (n <= 0) return -1;
      done += static_cast<int32_t>(n);
    }
  }
  return 0;
}

}  // namespace

int SendAll(int socket, const void* data, int32_t length) {
  return TransferAll(socket, static_cast<const uint8_t*>(data), length, SocketSend);
}

int RecvAll(int socket, void* buffer, int32_t length) {
  return TransferAll(socket, static_cast<uint8_t*>(buffer), length, SocketRecv);
}

int SendBulk(int socket, const void* data, int32_t length) {
  return TransferAll(socket, static_cast<const uint8_t*>(data), length, SocketSend, INT32_MAX);
}

int RecvBulk(int socket, void* buffer, int32_t length) {
  return TransferAll(socket, static_cast<uint8_t*>(buffer), length, SocketRecv, INT32_MAX);
}
