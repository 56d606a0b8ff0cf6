// Moving a whole buffer over a blocking TCP socket, in pieces of at most
// 8192 bytes per system call. Every exchange between instances, and the
// updater's with its servers, goes through these two.
//
// Framing of the collaboration protocol on top of them: a uint16 message
// type (little-endian), then fixed records sent byte for byte, variable data
// as a uint32 size followed by that many bytes, and text as fixed GBK fields
// terminated inside the field.
#pragma once

#include <cstdint>

constexpr int kTransferPiece = 8192;

// 0 when all length bytes were handed to the socket; -1 when the socket is 0
// (or negative), the length is negative, or a send fails or moves nothing.
int SendAll(int socket, const void* data, int32_t length);

// 0 when exactly length bytes arrived; -1 when the socket is 0 (or negative),
// the length is negative, a receive fails or the peer closed the connection.
int RecvAll(int socket, void* buffer, int32_t length);
