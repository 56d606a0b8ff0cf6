// The package file's blocks, and one file fetched by the download protocol.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "updater/package_download.h"
#include "updater/package_signature.h"
#include "updater/package_unpack.h"
#include "updater_fixture.h"

namespace {

using namespace updater_test;

class Unpack : public ::testing::Test {
 protected:
  int Run(const Bytes& package) {
    WriteBytes(dir_.File("p.BIN"), package);
    return UnpackPackage(dir_.File("p.BIN"), dir_.File("out"));
  }
  UpdaterFolder dir_;
};

TEST_F(Unpack, BlocksDecodeInOrder) {
  Bytes raw64k = MakeProgram(65536, 1);
  Bytes text1000(1000);
  for (size_t i = 0; i < text1000.size(); ++i) text1000[i] = "abcabd"[i % 6];

  // One raw block whose two zero fields stand for 65536.
  Bytes package;
  AppendBlock(&package, 65536, raw64k, true);
  ASSERT_EQ(package[0], 0);
  ASSERT_EQ(package[2], 0);
  ASSERT_EQ(Run(package), kUnpackOk);
  EXPECT_EQ(ReadBytes(dir_.File("out")), raw64k);

  // A compressed block of 1000 bytes, then the raw one.
  Bytes one = MakePackage(text1000);
  ASSERT_LT(one.size(), 1004u);
  Bytes two = one;
  AppendBlock(&two, 65536, raw64k, true);
  ASSERT_EQ(Run(two), kUnpackOk);
  Bytes expected = text1000;
  expected.insert(expected.end(), raw64k.begin(), raw64k.end());
  EXPECT_EQ(ReadBytes(dir_.File("out")), expected);

  // A whole program of several blocks.
  Bytes program = MakeProgram(200000, 7);
  ASSERT_EQ(Run(MakePackage(program)), kUnpackOk);
  EXPECT_EQ(ReadBytes(dir_.File("out")), program);
}

TEST_F(Unpack, MalformedPackagesAreRefused) {
  Bytes good = MakePackage(MakeProgram(70000, 3));
  Bytes corrupt;  // a back-reference before any byte exists
  AppendBlock(&corrupt, 1000, Bytes{0x80}, false);
  Bytes storedNothing = {0xE8, 0x03, 0x00, 0x00};  // L = 1000, S = 0: nothing to decode
  Bytes overlong = MakePackage(MakeProgram(3000, 4));  // stored length past the end
  coding::PutU16(overlong.data() + 2, static_cast<uint16_t>(coding::GetU16(overlong.data() + 2) + 1));

  struct Case {
    const char* name;
    Bytes package;
    int result;
  } cases[] = {
      {"corrupt stream after a good block", [&] { Bytes p = good; p.insert(p.end(), corrupt.begin(), corrupt.end()); return p; }(), kUnpackBadBlock},
      {"ends inside a header", [&] { Bytes p = good; p.push_back(0x10); p.push_back(0x00); return p; }(), kUnpackTruncated},
      {"ends inside a block", Bytes(good.begin(), good.end() - 10), kUnpackTruncated},
      {"compressed with no stored bytes", storedNothing, kUnpackBadBlock},
      {"stored length past the end", overlong, kUnpackTruncated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.package), c.result);
  }
  EXPECT_EQ(UnpackPackage(dir_.File("missing.BIN"), dir_.File("out")), kUnpackNoPackage);
}

TEST(PackageSignature, OnlyTheKeyHoldersSignaturePasses) {
  TestSigner signer, other;
  Bytes package = MakePackage(MakeProgram(5000, 2));
  Bytes sig = signer.Sign(package);
  EXPECT_TRUE(VerifyPackageSignature(signer.publicKey(), package.data(), package.size(), sig.data(), sig.size()));
  Bytes foreign = other.Sign(package);
  EXPECT_FALSE(VerifyPackageSignature(signer.publicKey(), package.data(), package.size(), foreign.data(), foreign.size()));
  Bytes changed = package;
  changed[100] ^= 1;
  EXPECT_FALSE(VerifyPackageSignature(signer.publicKey(), changed.data(), changed.size(), sig.data(), sig.size()));
  EXPECT_FALSE(VerifyPackageSignature(signer.publicKey(), package.data(), package.size(), sig.data(), 63));
}

// FetchFile against a socket pair whose other end holds the server's answer.
class Fetch : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    client_ = fds[0];
    server_ = fds[1];
  }
  void TearDown() override {
    ::close(client_);
    ::close(server_);
  }
  void Answer(uint32_t chunk, uint32_t rest, const Bytes& body) {
    uint8_t h[8];
    coding::PutU32(h, chunk);
    coding::PutU32(h + 4, rest);
    ASSERT_EQ(SendAll(server_, h, 8), 0);
    ASSERT_EQ(SendAll(server_, body.data(), static_cast<int32_t>(body.size())), 0);
  }
  int client_ = -1, server_ = -1;
};

TEST_F(Fetch, EmptyChunksThenTheRest) {
  Bytes body = MakeProgram(5000, 9);
  Answer(0, 5000, body);
  std::atomic<int32_t> progress{0};
  Bytes out;
  ASSERT_EQ(FetchFile(client_, "tq/4/1.5.BIN", kMaxPackageSize, {}, &progress, &out), kFetchOk);
  EXPECT_EQ(out, body);
  EXPECT_EQ(progress.load(), 100);

  uint8_t request[18];
  ASSERT_EQ(RecvAll(server_, request, sizeof request), 0);
  EXPECT_EQ(coding::GetU16(request), 0x2010);
  EXPECT_EQ(coding::GetU32(request + 2), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(request + 6), 12), "tq/4/1.5.BIN");
}

TEST_F(Fetch, ChunkedAnswerCountsProgress) {
  Bytes body = MakeProgram(100 * 30 + 7, 5);
  Answer(30, 7, body);
  std::atomic<int32_t> progress{0};
  Bytes out;
  ASSERT_EQ(FetchFile(client_, "x", kMaxPackageSize, {}, &progress, &out), kFetchOk);
  EXPECT_EQ(out, body);
  EXPECT_EQ(progress.load(), 100);
}

TEST_F(Fetch, RefusalsBeforeAnythingIsKept) {
  std::atomic<int32_t> progress{0};
  Bytes out;
  Answer(0, 0, {});
  EXPECT_EQ(FetchFile(client_, "x", kMaxPackageSize, {}, &progress, &out), kFetchMissing);
  // 100 A + R past what a uint32 holds, and past the bound.
  Answer(0xFFFFFFFFu, 0xFFFFFFFFu, {});
  EXPECT_EQ(FetchFile(client_, "x", kMaxPackageSize, {}, &progress, &out), kFetchTooLarge);
  Answer(0, 65, Bytes(65));
  EXPECT_EQ(FetchFile(client_, "x.sig", 64, {}, nullptr, &out), kFetchTooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(progress.load(), 0);
}

TEST_F(Fetch, ConnectionLostMidway) {
  Answer(10, 0, Bytes(500));  // 1000 announced, 500 sent
  ::shutdown(server_, SHUT_WR);
  std::atomic<int32_t> progress{0};
  Bytes out;
  EXPECT_EQ(FetchFile(client_, "x", kMaxPackageSize, {}, &progress, &out), kFetchCut);
  EXPECT_EQ(progress.load(), 50);
}

// A file goes on for as long as it moves, whatever its size, and ends once
// fewer than 1 KiB came in 30 s, whatever size its server announced: a
// byte a second to a package announced at the largest size ends after 30
// bytes; 1 KiB every 29 s comes whole, hours though 150 KiB take at that
// pace.
TEST_F(Fetch, OnlyAStalledTransferEnds) {
  ManualClock clock;
  const Bytes body = MakeProgram(150 * 1024, 3);
  const struct {
    const char* name;
    uint64_t announced;
    size_t piece;
    uint32_t intervalMs;
    int result;
  } cases[] = {
      {"a byte a second of 256 MiB", kMaxPackageSize, 1, 1000, kFetchStalled},
      {"1 KiB every 29 s of 150 KiB", body.size(), 1024, 29000, kFetchOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(static_cast<uint32_t>(c.announced / 100), static_cast<uint32_t>(c.announced % 100), {});
    std::atomic<bool> stop{false};
    std::atomic<size_t> sent{0};
    std::thread server(
        [&] { sent = TrickleBytes(server_, client_, body, &clock, c.intervalMs, &stop, c.piece); });
    Bytes out;
    EXPECT_EQ(FetchFile(client_, "x", kMaxPackageSize, StallRule{}, nullptr, &out), c.result);
    stop = true;
    server.join();
    if (c.result == kFetchOk) {
      EXPECT_EQ(out, body);
    } else {
      // The bytes of 30 s, a byte a second from the start, and one the
      // server may send while the receive gives up.
      EXPECT_LE(sent.load(), 32u);
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
