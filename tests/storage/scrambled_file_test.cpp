/*
 * Checks the scrambled container format from end to end. A record is cut into 256-byte pieces and
 * a remainder, each encrypted with padding, and a 24-byte trailer follows. The trailer's five size
 * fields are masked with successive generator states drawn from a seed it stores unmasked. The
 * helpers below rebuild and rewrite that trailer on their own, so the tests can read the sizes,
 * forge inconsistent trailers and derive the key DecryptContainer uses. Record supplies fixed
 * plaintext and Scramble wraps EncryptContainer; the last test goes through WriteScrambledFile and
 * ReadScrambledFile.
 */
#include "storage/scrambled_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/files.h"
#include "storage/aes128.h"
#include "storage/settings.h"
#include "temp_folder.h"

namespace {

// The bytes follow i*7+3 mod 256, so a misplaced or dropped byte shows up in any comparison.
std::vector<uint8_t> Record(size_t length) {
  std::vector<uint8_t> r(length);
  for (size_t i = 0; i < length; ++i) r[i] = static_cast<uint8_t>(i * 7 + 3);
  return r;
}

// Fails the calling test through EXPECT_EQ when encryption reports anything but kContainerOk, and
// returns whatever was written all the same.
std::vector<uint8_t> Scramble(const std::vector<uint8_t>& record) {
  std::vector<uint8_t> c;
  EXPECT_EQ(EncryptContainer(record.data(), record.size(), &c), kContainerOk);
  return c;
}

// The fields are in trailer order: five 4-byte words at offsets 0, 4, 8, 12 and 16, then the seed
// at offset 20.
struct Trailer {
  uint32_t pieceCount, pieceSize, pieceCipherSize, remainderSize, remainderCipherSize;
  int32_t seed;
};

// Mask i is the (i+1)-th state after the seed. Because the seed is stored unmasked, a reader can
// rebuild the same five masks.
void Masks(int32_t seed, uint32_t m[5]) {
  for (int i = 0; i < 5; ++i) m[i] = static_cast<uint32_t>(seed = NextContainerState(seed));
}

Trailer ReadTrailer(const std::vector<uint8_t>& c) {
  // The trailer is the last 24 bytes, so the container passed in must be at least that long.
  const uint8_t* p = c.data() + c.size() - 24;
  Trailer t;
  t.seed = coding::GetI32(p + 20);
  uint32_t m[5];
  Masks(t.seed, m);
  t.pieceCount = coding::GetU32(p) ^ m[0];
  t.pieceSize = coding::GetU32(p + 4) ^ m[1];
  t.pieceCipherSize = coding::GetU32(p + 8) ^ m[2];
  t.remainderSize = coding::GetU32(p + 12) ^ m[3];
  t.remainderCipherSize = coding::GetU32(p + 16) ^ m[4];
  return t;
}

// Keeps the given seed and masks every field with it again. A field changed in t therefore decodes
// to exactly that value, while the others stay as they were.
void WriteTrailer(std::vector<uint8_t>* c, const Trailer& t) {
  uint8_t* p = c->data() + c->size() - 24;
  uint32_t m[5];
  Masks(t.seed, m);
  coding::PutU32(p, t.pieceCount ^ m[0]);
  coding::PutU32(p + 4, t.pieceSize ^ m[1]);
  coding::PutU32(p + 8, t.pieceCipherSize ^ m[2]);
  coding::PutU32(p + 12, t.remainderSize ^ m[3]);
  coding::PutU32(p + 16, t.remainderCipherSize ^ m[4]);
  coding::PutI32(p + 20, t.seed);
}

TEST(ScrambledFile, GeneratorSteps) {
  EXPECT_EQ(NextContainerState(1), 16807);
  // A zero state would otherwise stay zero; it steps to the modulus instead.
  EXPECT_EQ(NextContainerState(0), 2147483647);
  EXPECT_EQ(NextContainerState(2147483647), 2147483647);  // 16807 * M mod M = 0 -> M
  // A hostile seed from a trailer still steps into 1 .. 2^31 - 1.
  for (int32_t s : {INT32_MIN, -1, -127773}) {
    int32_t n = NextContainerState(s);
    EXPECT_GE(n, 1) << s;
  }
}

TEST(ScrambledFile, KeyIsFixedHalfThenLowBytesOfTheStatesAfterTheSeed) {
  ContainerKeyState k;
  PutFixedKeyHalf(&k);
  k.seed = 12345;
  // With 0 as the second argument, the seed already set in k is used as it is.
  ASSERT_EQ(DeriveContainerKey(&k, 0), kContainerOk);
  std::string half = ScrambleKeyHalf();
  ASSERT_EQ(half.size(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(k.key), 8), half);
  int32_t s = 12345;
  // Key bytes 8..15 are the low 8 bits of the first through eighth states after the seed.
  for (int i = 8; i < 16; ++i) {
    s = NextContainerState(s);
    EXPECT_EQ(+k.key[i], static_cast<uint8_t>(s)) << i;
  }

  std::memset(k.key, 0, sizeof k.key);
  EXPECT_EQ(DeriveContainerKey(&k, 0), kContainerNoKey);  // no fixed part
  PutFixedKeyHalf(&k);
  ASSERT_EQ(DeriveContainerKey(&k, 1), kContainerOk);  // a drawn seed is a generator state
  // A drawn seed lies in the generator's range 1 .. 2^31 - 1, like any stepped state.
  EXPECT_GE(+k.seed, 1);
}

// Each full 256-byte piece becomes 272 bytes. The remainder r is rounded up to the next multiple
// of 16 with at least one pad byte, and takes no bytes when r is 0. The 24 trailer bytes follow.
// For example, 2068 = 8*256 + 20 gives 8*272 + 32 + 24 = 2232.
TEST(ScrambledFile, SizesAndTrailerOfTheSystemRecords) {
  struct {
    size_t plain, container;
    uint32_t pieces, remainder, pieceCipher, remainderCipher;
  } cases[] = {
      {0, 24, 0, 0, 0, 0},
      {160, 200, 0, 160, 0, 176},         // user identity
      {2048, 2200, 8, 0, 272, 272},       // service.cfg: no remainder piece
      {2068, 2232, 8, 20, 272, 32},       // workspace header
      {4096, 4376, 16, 0, 272, 272},      // config.cfg
      {43604, 46360, 170, 84, 272, 96},   // table.cfg
      {256 + 255, 272 + 256 + 24, 1, 255, 272, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    std::vector<uint8_t> record = Record(c.plain);
    std::vector<uint8_t> container = Scramble(record);
    EXPECT_EQ(container.size(), c.container);
    EXPECT_EQ(ScrambledContainerSize(c.plain), c.container);
    Trailer t = ReadTrailer(container);
    EXPECT_EQ(+t.pieceCount, c.pieces);
    EXPECT_EQ(+t.pieceSize, 256u);
    EXPECT_EQ(+t.pieceCipherSize, c.pieceCipher);
    EXPECT_EQ(+t.remainderSize, c.remainder);
    EXPECT_EQ(+t.remainderCipherSize, c.remainderCipher);

    // The buffer is one byte longer than needed and filled with 0xEE, and length starts at 99.
    // This shows both that the reported length is overwritten and that nothing is written past the
    // record.
    std::vector<uint8_t> back(c.plain + 1, 0xEE);
    size_t length = 99;
    ASSERT_EQ(DecryptContainer(container.data(), container.size(), back.data(), back.size(),
                               &length),
              kContainerOk);
    EXPECT_EQ(length, c.plain);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), back.begin()));
    EXPECT_EQ(back[c.plain], 0xEE);  // nothing past the plain length
  }
}

// A 600-byte record gives two full pieces and an 88-byte remainder. Decrypting a piece with
// padding switched off exposes its last block, which must be sixteen bytes of 16: a whole pad
// block, since 256 is a multiple of 16.
TEST(ScrambledFile, EveryFullPieceEndsInAWholePadBlock) {
  std::vector<uint8_t> container = Scramble(Record(600));
  Trailer t = ReadTrailer(container);
  ContainerKeyState k;
  PutFixedKeyHalf(&k);
  // The seed read from the container's trailer rebuilds the key the encryptor used.
  k.seed = t.seed;
  ASSERT_EQ(DeriveContainerKey(&k, 0), kContainerOk);
  for (int piece = 0; piece < 2; ++piece) {
    CipherContext ctx;
    InitCipherContext(nullptr, &ctx);
    ctx.padding = static_cast<int32_t>(PaddingType::NONE);
    PrepareDecryptKey(&ctx, k.key);
    ResetCipherContext(&ctx);
    std::vector<uint8_t> plain(272 + 16);
    size_t w = 0, tail = 0;
    // Piece n starts at 272*n because every full piece has the same cipher size.
    ASSERT_EQ(CipherDecryptUpdate(&ctx, container.data() + 272 * piece, 272, plain.data(), &w),
              kCipherOk);
    ASSERT_EQ(CipherDecryptFinal(&ctx, plain.data() + w, &tail), kCipherOk);
    ASSERT_EQ(w + tail, 272u);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 256, plain.begin() + 272),
              std::vector<uint8_t>(16, 16));
    std::vector<uint8_t> record = Record(600);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 256, record.begin() + 256 * piece));
  }
}

TEST(ScrambledFile, EachWriteDrawsANewSeed) {
  std::vector<uint8_t> record = Record(2068);
  std::vector<uint8_t> first = Scramble(record);
  // The seed comes from the millisecond tick: let it move on.
  ManualClock clock;
  clock.Advance(1);
  std::vector<uint8_t> second = Scramble(record);
  // Another seed gives another key, so the two containers differ throughout, yet both decrypt to
  // the same record.
  EXPECT_NE(first, second);
  EXPECT_NE(ReadTrailer(first).seed, ReadTrailer(second).seed);
  for (const auto& c : {first, second}) {
    std::vector<uint8_t> back(2068);
    size_t length = 0;
    ASSERT_EQ(DecryptContainer(c.data(), c.size(), back.data(), back.size(), &length),
              kContainerOk);
    EXPECT_EQ(back, record);
  }
}

TEST(ScrambledFile, DamagedOrForeignContainersAreRefusedWithoutTouchingTheRecord) {
  // 2*272 + 96 + 24 = 664 bytes; the offsets damaged below are counted within this layout.
  const std::vector<uint8_t> good = Scramble(Record(600));  // 2 pieces + 88 bytes (96)
  const Trailer t = ReadTrailer(good);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ContainerResult expected;
  };
  std::vector<Case> cases;
  // Each case starts again from the good container, so it differs from it in one trailer field
  // only.
  auto withTrailer = [&](const char* what, auto change, ContainerResult expected) {
    std::vector<uint8_t> c = good;
    Trailer changed = t;
    change(changed);
    WriteTrailer(&c, changed);
    cases.push_back({what, c, expected});
  };
  cases.push_back({"empty", {}, kContainerMalformed});
  // 23 bytes cannot hold the 24-byte trailer.
  cases.push_back({"shorter than a trailer", std::vector<uint8_t>(23, 0), kContainerMalformed});
  cases.push_back({"cut by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1),
                   kContainerMalformed});
  withTrailer("piece size 255", [](Trailer& x) { x.pieceSize = 255; }, kContainerMalformed);
  withTrailer("remainder of 256", [](Trailer& x) { x.remainderSize = 256; }, kContainerMalformed);
  // Three pieces of 272 bytes need more than the 664 bytes the container holds.
  withTrailer("one piece too many", [](Trailer& x) { x.pieceCount = 3; }, kContainerMalformed);
  // The product of this count and the piece size does not fit in 32 bits, and the container must
  // still be refused.
  withTrailer("huge piece count", [](Trailer& x) { x.pieceCount = 0xFFFFFFFF; },
              kContainerMalformed);
  withTrailer("piece cipher size 256", [](Trailer& x) { x.pieceCipherSize = 256; },
              kContainerMalformed);
  withTrailer("remainder cipher size off", [](Trailer& x) { x.remainderCipherSize = 112; },
              kContainerMalformed);
  withTrailer("remainder size off", [](Trailer& x) { x.remainderSize = 60; }, kContainerMalformed);
  // A consistent trailer under another seed: the key is wrong.
  withTrailer("other seed", [](Trailer& x) { x.seed ^= 0x5A5A; }, kContainerUndecryptable);
  {
    std::vector<uint8_t> c = good;
    c[272 + 270] ^= 0x01;  // inside the pad block of the second piece
    cases.push_back({"damaged piece", c, kContainerUndecryptable});
  }
  {
    std::vector<uint8_t> c = good;
    // The last block of the remainder piece, which carries its pad (there is
    // no checksum: damage to other blocks goes unseen).
    c[544 + 90] ^= 0x80;
    cases.push_back({"damaged remainder", c, kContainerUndecryptable});
  }

  for (const Case& c : cases) {
    // The 0xCD fill and the starting length of 77 let the loop check that a refused container
    // writes neither the record nor the length.
    std::vector<uint8_t> record(600, 0xCD);
    size_t length = 77;
    EXPECT_EQ(DecryptContainer(c.bytes.data(), c.bytes.size(), record.data(), record.size(),
                               &length),
              c.expected)
        << c.what;
    EXPECT_EQ(length, 0u) << c.what;
    EXPECT_EQ(record, std::vector<uint8_t>(600, 0xCD)) << c.what;
  }

  // The buffer is one byte short of the 600-byte record, and it must stay untouched.
  std::vector<uint8_t> small(599, 0xCD);
  size_t length = 0;
  EXPECT_EQ(DecryptContainer(good.data(), good.size(), small.data(), small.size(), &length),
            kContainerTooLarge);
  EXPECT_EQ(small, std::vector<uint8_t>(599, 0xCD));
}

TEST(ScrambledFile, FilesHoldOneRecordOfAFixedSize) {
  TempFolder folder("tessaly-scrambled");
  std::string path = folder.path() + "\\rec.cfg";
  std::vector<uint8_t> record = Record(300), back(300, 0);

  // Before the first write the file does not exist, and reading it reports it as unreadable rather
  // than damaged.
  EXPECT_EQ(ReadScrambledFile(path, back.data(), back.size()), kScrambledFileUnreadable);
  ASSERT_TRUE(WriteScrambledFile(path, record.data(), record.size()));
  // The file holds the container alone, with nothing before or after it.
  EXPECT_EQ(FileLength(path), static_cast<int64_t>(ScrambledContainerSize(300)));
  EXPECT_EQ(ReadScrambledFile(path, back.data(), back.size()), kScrambledFileOk);
  EXPECT_EQ(back, record);

  // A container of another record size is not this record.
  std::vector<uint8_t> other(299, 0x11);
  // The read reports damage rather than a partial record, and leaves the buffer as it was.
  EXPECT_EQ(ReadScrambledFile(path, other.data(), other.size()), kScrambledFileDamaged);
  EXPECT_EQ(other, std::vector<uint8_t>(299, 0x11));
}

}  // namespace
