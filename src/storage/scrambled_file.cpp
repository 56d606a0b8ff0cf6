/*
 * Builds and opens the scrambled container, then reads and writes files that hold one such record.
 * EncryptContainer draws a fresh seed, derives the key from the fixed half plus generator states,
 * encrypts each 256-byte piece and the remainder separately, and appends a trailer whose length
 * words are masked by the next five generator states. DecryptContainer does the reverse: it takes
 * the seed from the trailer in clear, unmasks the trailer and checks that it agrees with the
 * length, and only then derives the key and decrypts. Each operation uses a ContainerKeyState of
 * its own and wipes it before returning.
 */
#include "storage/scrambled_file.h"

#include <string.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/files.h"
#include "storage/aes128.h"
#include "storage/random.h"
#include "storage/settings.h"
#include "storage/store_file.h"

namespace {

// The trailer's words count in 32 bits; larger records cannot be described.
constexpr size_t kMaxPlainLength = size_t{0x7FFFFFFF};

// PKCS#7 always adds padding, so r = 100 gives 112 and r = 16 gives 32. Callers use this only when
// r > 0.
size_t RemainderCipherSize(size_t remainder) { return (remainder / 16 + 1) * 16; }

// m1..m5, the generator states that mask the trailer.
void TrailerMasks(int32_t seed, uint32_t masks[5]) {
  // The five masks are the five states that follow the seed, in order.
  int32_t s = seed;
  for (int i = 0; i < 5; ++i) {
    s = NextContainerState(s);
    masks[i] = static_cast<uint32_t>(s);
  }
}

}  // namespace

// For example, L = 600 gives n = 2 and r = 88, so 2 * 272 + 96 + 24 = 664. L = 512 gives 568, and
// L = 0 gives just the 24-byte trailer.
size_t ScrambledContainerSize(size_t plainLength) {
  size_t n = plainLength / kScramblePieceSize;
  size_t r = plainLength % kScramblePieceSize;
  return n * kScramblePieceCipherSize + (r > 0 ? RemainderCipherSize(r) : 0) +
         kScrambleTrailerSize;
}

// The object-serial formula, stepping a state the caller keeps: the
// container never touches g_rngSeed.
int32_t NextContainerState(int32_t state) { return ParkMillerStep(state); }

// The key is zeroed first so that DeriveContainerKey's strnlen finds where the fixed half ends. A
// half of 16 bytes or more fills the whole key.
void PutFixedKeyHalf(ContainerKeyState* state) {
  std::memset(state->key, 0, sizeof state->key);
  const char* half = ScrambleKeyHalf();
  std::memcpy(state->key, half, strnlen(half, sizeof state->key));
}

ContainerResult DeriveContainerKey(ContainerKeyState* state, int newSeed) {
  size_t fixedLength = strnlen(reinterpret_cast<const char*>(state->key), sizeof state->key);
  // With no fixed part, there is no key to complete.
  if (fixedLength == 0) return kContainerNoKey;
  if (newSeed == 1) {
    // The tick count is read again until it is nonzero. The result is then stepped 9999 times to
    // give the seed.
    uint32_t tick = GetTickCount();
    while (tick == 0) tick = GetTickCount();
    int32_t s = static_cast<int32_t>(tick);
    for (int i = 0; i < 9999; ++i) s = NextContainerState(s);
    state->seed = s;
  }
  int32_t s = state->seed;
  // Each byte after the fixed part takes the low byte of the next state. A fixed half of 10 bytes,
  // for example, takes 6 states.
  for (size_t i = fixedLength; i < sizeof state->key; ++i) {
    s = NextContainerState(s);
    state->key[i] = static_cast<uint8_t>(s);
  }
  return kContainerOk;
}

void WipeContainerKey(ContainerKeyState* state) { explicit_bzero(state, sizeof *state); }

ContainerResult EncryptBuffer(const uint8_t key[16], const uint8_t* data, size_t length,
                              std::vector<uint8_t>* out) {
  // The output is sized for PKCS#7: 256 bytes give 272 and 100 give 112. The final size check
  // rejects a cipher that wrote any other amount.
  out->assign(length / 16 * 16 + 16, 0);
  CipherContext ctx;
  InitCipherContext(nullptr, &ctx);
  PrepareEncryptKey(&ctx, key);
  ResetCipherContext(&ctx);
  size_t written = 0, tail = 0;
  bool ok = CipherEncryptUpdate(&ctx, data, length, out->data(), &written) == kCipherOk &&
            CipherEncryptFinal(&ctx, out->data() + written, &tail) == kCipherOk &&
            written + tail == out->size();
  WipeCipherContext(&ctx);
  if (!ok) out->clear();
  return ok ? kContainerOk : kContainerCipherFailed;
}

ContainerResult DecryptBuffer(const uint8_t key[16], const uint8_t* data, size_t length,
                              std::vector<uint8_t>* out) {
  // Updates write at most length bytes, the final at most 16 of its own.
  out->assign(length + 16, 0);
  CipherContext ctx;
  InitCipherContext(nullptr, &ctx);
  PrepareDecryptKey(&ctx, key);
  ResetCipherContext(&ctx);
  size_t written = 0, tail = 0;
  bool ok = CipherDecryptUpdate(&ctx, data, length, out->data(), &written) == kCipherOk &&
            CipherDecryptFinal(&ctx, out->data() + written, &tail) == kCipherOk;
  WipeCipherContext(&ctx);
  // The size is cut to what the cipher produced once the padding is removed.
  if (ok) out->resize(written + tail);
  else out->clear();
  return ok ? kContainerOk : kContainerUndecryptable;
}

ContainerResult EncryptContainer(const uint8_t* record, size_t length, std::vector<uint8_t>* out) {
  out->clear();
  // Every trailer word is 32 bits, so a longer record could not be described.
  if (length > kMaxPlainLength) return kContainerTooLarge;

  ContainerKeyState k;
  PutFixedKeyHalf(&k);
  // newSeed 1 gives every save a new seed, and so a new key and new masks.
  if (ContainerResult keyed = DeriveContainerKey(&k, 1); keyed != kContainerOk) {
    WipeContainerKey(&k);
    return keyed;
  }
  size_t n = length / kScramblePieceSize;
  size_t r = length % kScramblePieceSize;
  out->reserve(ScrambledContainerSize(length));

  std::vector<uint8_t> piece;
  bool ok = true;
  for (size_t i = 0; i < n && ok; ++i) {
    ok = EncryptBuffer(k.key, record + i * kScramblePieceSize, kScramblePieceSize, &piece) ==
         kContainerOk;
    // A failed piece is still appended, but the whole output is cleared below.
    out->insert(out->end(), piece.begin(), piece.end());
  }
  if (ok && r > 0) {
    ok = EncryptBuffer(k.key, record + n * kScramblePieceSize, r, &piece) == kContainerOk;
    out->insert(out->end(), piece.begin(), piece.end());
  }
  uint32_t m[5];
  // The masks and seed are taken before the wipe, because the wipe also zeroes k.seed.
  TrailerMasks(k.seed, m);
  int32_t seed = k.seed;
  WipeContainerKey(&k);
  if (!ok) {
    out->clear();
    return kContainerCipherFailed;
  }

  // For L = 512, the unmasked words are 2, 256, 272, 0 and 272.
  uint32_t pieceCipherSize = n > 0 ? kScramblePieceCipherSize : 0;
  // With no remainder the last word names the last full piece's size.
  uint32_t remainderCipherSize =
      r > 0 ? static_cast<uint32_t>(RemainderCipherSize(r)) : pieceCipherSize;
  uint8_t trailer[kScrambleTrailerSize];
  coding::PutU32(trailer + 0, static_cast<uint32_t>(n) ^ m[0]);
  coding::PutU32(trailer + 4, static_cast<uint32_t>(kScramblePieceSize) ^ m[1]);
  coding::PutU32(trailer + 8, pieceCipherSize ^ m[2]);
  coding::PutU32(trailer + 12, static_cast<uint32_t>(r) ^ m[3]);
  coding::PutU32(trailer + 16, remainderCipherSize ^ m[4]);
  coding::PutI32(trailer + 20, seed);
  out->insert(out->end(), trailer, trailer + kScrambleTrailerSize);
  return kContainerOk;
}

ContainerResult DecryptContainer(const uint8_t* bytes, size_t length, uint8_t* record,
                                 size_t capacity, size_t* outLength) {
  *outLength = 0;
  if (length < kScrambleTrailerSize) return kContainerMalformed;

  // The trailer is the last 24 bytes. Its seed is stored in clear, so the masks can be rebuilt
  // before anything else is read.
  const uint8_t* trailer = bytes + length - kScrambleTrailerSize;
  int32_t seed = coding::GetI32(trailer + 20);
  uint32_t m[5];
  TrailerMasks(seed, m);
  // The piece count is held in 64 bits, so pieceCount * 272 below cannot overflow.
  uint64_t pieceCount = coding::GetU32(trailer + 0) ^ m[0];
  uint32_t pieceSize = coding::GetU32(trailer + 4) ^ m[1];
  uint32_t pieceCipherSize = coding::GetU32(trailer + 8) ^ m[2];
  uint32_t remainderSize = coding::GetU32(trailer + 12) ^ m[3];
  uint32_t remainderCipherSize = coding::GetU32(trailer + 16) ^ m[4];

  // Only the shapes this format can produce; anything else is foreign or
  // damaged, and is refused before any piece is touched.
  if (pieceSize != kScramblePieceSize || remainderSize >= kScramblePieceSize)
    return kContainerMalformed;
  // With no remainder, the remainderCipherSize word is never checked. It also counts as 0 bytes in
  // the length sum.
  if (pieceCount > 0 && pieceCipherSize != kScramblePieceCipherSize) return kContainerMalformed;
  if (remainderSize > 0 && remainderCipherSize != RemainderCipherSize(remainderSize))
    return kContainerMalformed;
  uint64_t remainderBytes = remainderSize > 0 ? remainderCipherSize : 0;
  uint64_t expected = pieceCount * kScramblePieceCipherSize + remainderBytes + kScrambleTrailerSize;
  // For example, a 664-byte container must unmask to n = 2 and r = 88.
  if (expected != length) return kContainerMalformed;
  uint64_t plainLength = pieceCount * kScramblePieceSize + remainderSize;
  // Capacity is checked before any decryption, so a record that is too large costs no cipher work.
  if (plainLength > capacity) return kContainerTooLarge;

  ContainerKeyState k;
  PutFixedKeyHalf(&k);
  k.seed = seed;
  // newSeed 0 rebuilds the key from the seed stored in the trailer.
  if (DeriveContainerKey(&k, 0) != kContainerOk) {
    WipeContainerKey(&k);
    return kContainerUndecryptable;
  }
  std::vector<uint8_t> plain;
  plain.reserve(static_cast<size_t>(plainLength));
  std::vector<uint8_t> piece;
  bool ok = true;
  for (uint64_t i = 0; i < pieceCount && ok; ++i) {
    // Each full piece must decrypt to exactly 256 bytes, and the remainder to exactly
    // remainderSize. A wrong key that still unpads is refused this way.
    ok = DecryptBuffer(k.key, bytes + i * kScramblePieceCipherSize, kScramblePieceCipherSize,
                       &piece) == kContainerOk &&
         piece.size() == kScramblePieceSize;
    plain.insert(plain.end(), piece.begin(), piece.end());
  }
  if (ok && remainderSize > 0) {
    ok = DecryptBuffer(k.key, bytes + pieceCount * kScramblePieceCipherSize, remainderCipherSize,
                       &piece) == kContainerOk &&
         piece.size() == remainderSize;
    plain.insert(plain.end(), piece.begin(), piece.end());
  }
  WipeContainerKey(&k);
  if (!ok) return kContainerUndecryptable;
  // Decryption goes into a local buffer, so the caller's record is written only after every piece
  // has succeeded.
  if (!plain.empty()) std::memcpy(record, plain.data(), plain.size());
  *outLength = plain.size();
  return kContainerOk;
}

ScrambledFileResult ReadScrambledFile(std::string_view path, void* record, size_t recordSize) {
  // Only a container of exactly this record size is accepted. A file of any other length is
  // reported as damaged before it is read.
  size_t expected = ScrambledContainerSize(recordSize);
  int64_t fileLength = StoreFileLength(path);
  if (fileLength < 0) return kScrambledFileUnreadable;
  if (static_cast<uint64_t>(fileLength) != expected) return kScrambledFileDamaged;
  std::string bytes;
  // One byte of slack: a file that grew since it was measured is not read whole.
  if (!ReadStoreFile(path, &bytes, expected + 1)) return kScrambledFileUnreadable;
  if (bytes.size() != expected) return kScrambledFileDamaged;

  // Decrypts into a temporary buffer so that a refused file leaves the caller's record untouched.
  std::vector<uint8_t> plain(recordSize);
  size_t plainLength = 0;
  ContainerResult r = DecryptContainer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           plain.data(), plain.size(), &plainLength);
  if (r != kContainerOk || plainLength != recordSize) return kScrambledFileDamaged;
  if (recordSize > 0) std::memcpy(record, plain.data(), recordSize);
  return kScrambledFileOk;
}

bool WriteScrambledFile(std::string_view path, const void* record, size_t recordSize,
                        ScrambledWrite write) {
  std::vector<uint8_t> container;
  if (EncryptContainer(static_cast<const uint8_t*>(record), recordSize, &container) !=
      kContainerOk)
    return false;
  // kQueued hands the bytes to the store's writer. Otherwise ReplaceFileContents writes them
  // before returning.
  if (write == ScrambledWrite::kQueued)
    return ReplaceOrCreateFileWith(path, container.data(), container.size());
  return ReplaceFileContents(path, container.data(), container.size());
}
