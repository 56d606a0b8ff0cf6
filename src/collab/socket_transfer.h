// Moving a whole buffer over a blocking TCP socket, in pieces of at most
// 8192 bytes per system call. Every exchange between instances, and the
// updater's with its servers, goes through these two, but for the items of
// a workspace's copy, which go through the bulk pair below.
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

// The same two for the bulk of a whole workspace's copy, whose hundreds of
// megabytes in 8 KiB calls cost the sender and the receiver twice the time
// the bytes take: each call moves as much as the socket holds. The bytes on
// the wire are the same.
int SendBulk(int socket, const void* data, int32_t length);
int RecvBulk(int socket, void* buffer, int32_t length);
