/*
 * Checks that the bounded pair (SendAll/RecvAll) and the bulk pair (SendBulk/RecvBulk) move whole
 * buffers over a Unix socket pair whose buffers are shrunk to 1024 bytes. Each size is sent while
 * a thread reads 7 bytes per call, then received while a thread writes 5 bytes per call. A second
 * test checks that each call returns -1 on early end of stream, on socket 0 and on a negative
 * length.
 */
#include "collab/socket_transfer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/net.h"

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // The i / 256 term shifts each 256-byte run, so a misplaced block shows: byte 1 is 131 but byte
  // 257 is 132.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + i / 256);
  return v;
}

class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
    int small = 1024;  // the kernel then moves a few bytes per call
    ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  void TearDown() override {
    CloseSocket(fds_[0]);
    CloseSocket(fds_[1]);
  }
  int fds_[2] = {-1, -1};
};

// The bounded calls and the bulk ones alike.
struct Transfer {
  const char* name;
  int (*send)(int, const void*, int32_t);
  int (*recv)(int, void*, int32_t);
};
constexpr Transfer kTransfers[] = {{"bounded", SendAll, RecvAll}, {"bulk", SendBulk, RecvBulk}};

TEST_F(SocketPair, MovesWholeBuffersAcrossPieceBoundaries) {
  for (const Transfer& t : kTransfers) {
    SCOPED_TRACE(t.name);
    for (size_t size : {size_t{0}, size_t{1}, size_t{8192}, size_t{8193}, size_t{16384},
                        size_t{263104}}) {
      std::vector<uint8_t> sent = Pattern(size);
      std::vector<uint8_t> got(size, 0);
      // The reader takes 7 bytes per call so that every piece needs many calls.
      std::thread reader([&] {
        size_t done = 0;
        while (done < size) {
          int64_t n = SocketRecv(fds_[1], got.data() + done, std::min<size_t>(7, size - done));
          // Stops on close or error, so a short transfer fails the comparison instead of hanging
          // the join.
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
      });
      // Sending runs while the reader drains; with 1024-byte buffers a large send could not finish
      // otherwise.
      EXPECT_EQ(t.send(fds_[0], sent.data(), static_cast<int32_t>(size)), 0);
      reader.join();
      EXPECT_EQ(got, sent) << size;

      std::thread writer([&] {
        for (size_t done = 0; done < size; done += 5)
          SocketSend(fds_[0], sent.data() + done, std::min<size_t>(5, size - done));
      });
      std::fill(got.begin(), got.end(), 0);
      EXPECT_EQ(t.recv(fds_[1], got.data(), static_cast<int32_t>(size)), 0);
      writer.join();
      EXPECT_EQ(got, sent) << size;
    }
  }
}

TEST_F(SocketPair, FailsOnEarlyCloseBadSocketAndNegativeLength) {
  uint8_t buf[100];
  ASSERT_EQ(SocketSend(fds_[0], "abcdef", 6), 6);
  ::shutdown(fds_[0], SHUT_WR);
  EXPECT_EQ(RecvBulk(fds_[1], buf, 3), 0);   // the first three of six came
  // Three bytes remain after the read above; the shutdown ends the stream before ten arrive.
  EXPECT_EQ(RecvAll(fds_[1], buf, 10), -1);  // only 3 of 10 bytes came
  // Nothing is left, so even one byte fails.
  EXPECT_EQ(RecvBulk(fds_[1], buf, 1), -1);

  for (const Transfer& t : kTransfers) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.send(0, buf, 10), -1);
    EXPECT_EQ(t.recv(0, buf, 10), -1);
    EXPECT_EQ(t.send(fds_[1], buf, -1), -1);
    EXPECT_EQ(t.recv(fds_[1], buf, -1), -1);
    EXPECT_EQ(t.recv(0, buf, 0), -1);  // socket 0 fails before the length counts
  }
}

}  // namespace
