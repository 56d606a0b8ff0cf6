// Sections: tables - key schedules - block transforms - streaming context.
//
// Words hold four state bytes little-endian (byte 0 of a column in the low
// byte); the bytes in and out are those of FIPS-197.
#include "storage/aes128.h"

#include <cstring>
#include <mutex>

#include "platform/coding.h"

namespace {

// ===========================================================================
// Tables, computed once at run time
// ===========================================================================

struct AesTables {
  uint8_t forwardSbox[256];
  uint8_t reverseSbox[256];
  uint32_t forward[4][256];  // SubBytes + MixColumns for each row of the input
  uint32_t reverse[4][256];  // InvSubBytes + InvMixColumns
  // Round constants 1, 2, 4, ... doubled by Xtime and kept in the low byte, so in the key schedule
  // they meet byte 0 of the word.
  uint32_t roundConstant[10];
};

// Written only by BuildAesTables under g_aesTablesReady; every public entry that reads it calls
// InitAesTables first.
AesTables g_aes;
std::once_flag g_aesTablesReady;

// Called with 8, 16 and 24, which on a little-endian word moves each byte up by one, two or three
// places.
uint32_t RotateLeft(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }
uint8_t RotateLeft8(uint8_t v, int bits) {
  return static_cast<uint8_t>((v << bits) | (v >> (8 - bits)));
}
// Multiplication by 2 in GF(2^8): the shift drops bit 7, and XOR with 0x1B reduces modulo 0x11B.
uint8_t Xtime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00)); }

void BuildAesTables() {
  // Powers and logarithms of the generator 3 in GF(2^8) mod 0x11B.
  uint8_t power[256];
  uint8_t logarithm[256] = {};
  uint8_t x = 1;
  // Multiplying by 3 as x ^ 2x walks through all 255 nonzero elements, so power[i] is 3^i and
  // logarithm inverts it. logarithm[0] stays 0, which is why multiply handles zero separately.
  for (int i = 0; i < 255; ++i) {
    power[i] = x;
    logarithm[x] = static_cast<uint8_t>(i);
    x = static_cast<uint8_t>(x ^ Xtime(x));
  }
  power[255] = power[0];
  auto multiply = [&](uint8_t a, uint8_t b) -> uint8_t {
    if (a == 0 || b == 0) return 0;
    return power[(logarithm[a] + logarithm[b]) % 255];
  };

  x = 1;
  for (int i = 0; i < 10; ++i) {
    g_aes.roundConstant[i] = x;
    x = Xtime(x);
  }

  // S-box: multiplicative inverse, then the affine map with 0x63.
  for (int i = 0; i < 256; ++i) {
    // The inverse of i is 3^(255 - log i). For i=1, log is 0, (255)%255 is 0 and the inverse is 1;
    // zero maps to zero.
    uint8_t inverse = i == 0 ? 0 : power[(255 - logarithm[i]) % 255];
    uint8_t s = static_cast<uint8_t>(inverse ^ RotateLeft8(inverse, 1) ^ RotateLeft8(inverse, 2) ^
                                     RotateLeft8(inverse, 3) ^ RotateLeft8(inverse, 4) ^ 0x63);
    g_aes.forwardSbox[i] = s;
    // reverseSbox is filled as the inverse permutation of forwardSbox.
    g_aes.reverseSbox[s] = static_cast<uint8_t>(i);
  }

  for (int i = 0; i < 256; ++i) {
    uint8_t s = g_aes.forwardSbox[i];
    // Bytes 0..3 are 2s, s, s, 3s: the MixColumns column for a byte entering at row 0. Rotating by
    // 8*row gives rows 1..3, so a round column is four lookups XORed together.
    uint32_t column = static_cast<uint32_t>(multiply(s, 2)) | (static_cast<uint32_t>(s) << 8) |
                      (static_cast<uint32_t>(s) << 16) |
                      (static_cast<uint32_t>(multiply(s, 3)) << 24);
    uint8_t r = g_aes.reverseSbox[i];
    // The InvMixColumns column 0E, 09, 0D, 0B of reverseSbox[i], so one reverse lookup both undoes
    // the substitution and mixes.
    uint32_t inverseColumn = static_cast<uint32_t>(multiply(r, 0x0E)) |
                             (static_cast<uint32_t>(multiply(r, 0x09)) << 8) |
                             (static_cast<uint32_t>(multiply(r, 0x0D)) << 16) |
                             (static_cast<uint32_t>(multiply(r, 0x0B)) << 24);
    for (int row = 0; row < 4; ++row) {
      g_aes.forward[row][i] = row == 0 ? column : RotateLeft(column, 8 * row);
      g_aes.reverse[row][i] = row == 0 ? inverseColumn : RotateLeft(inverseColumn, 8 * row);
    }
  }
}

uint8_t Byte(uint32_t word, int index) { return static_cast<uint8_t>(word >> (8 * index)); }

uint32_t SubWord(uint32_t w) {
  const uint8_t* s = g_aes.forwardSbox;
  return static_cast<uint32_t>(s[Byte(w, 0)]) | (static_cast<uint32_t>(s[Byte(w, 1)]) << 8) |
         (static_cast<uint32_t>(s[Byte(w, 2)]) << 16) | (static_cast<uint32_t>(s[Byte(w, 3)]) << 24);
}

}  // namespace

// std::call_once builds the tables at most once, even when several threads arrive together.
void InitAesTables() { std::call_once(g_aesTablesReady, BuildAesTables); }

// ===========================================================================
// Key schedules
// ===========================================================================

void ExpandAesKey(const uint8_t key[16], uint32_t rk[kAes128RoundKeyWords]) {
  InitAesTables();
  // The first four words are the key itself, read little-endian.
  for (int i = 0; i < 4; ++i) rk[i] = coding::GetU32(key + 4 * i);
  for (int i = 4; i < kAes128RoundKeyWords; ++i) {
    uint32_t t = rk[i - 1];
    // Every fourth word gets RotWord (a rotate by 24 on a little-endian word), then SubWord and
    // the round constant. For example, i=4 takes roundConstant[0]=1 and i=40 takes
    // roundConstant[9].
    if (i % 4 == 0) t = SubWord(RotateLeft(t, 24)) ^ g_aes.roundConstant[i / 4 - 1];
    rk[i] = rk[i - 4] ^ t;
  }
}

void ExpandAesDecryptKey(const uint8_t key[16], uint32_t drk[kAes128RoundKeyWords]) {
  uint32_t rk[kAes128RoundKeyWords];
  ExpandAesKey(key, rk);
  // Round keys are reversed in blocks of four: decryption round r uses encryption round 10-r.
  for (int round = 0; round <= 10; ++round) {
    const uint32_t* from = rk + 4 * (10 - round);
    uint32_t* to = drk + 4 * round;
    for (int j = 0; j < 4; ++j) {
      uint32_t w = from[j];
      // The first and last keys are XORed outside any mixing, so they are copied unchanged.
      if (round == 0 || round == 10) {
        to[j] = w;
      } else {
        // InvMixColumns of the word: the reverse tables undo the S-box first.
        const uint8_t* s = g_aes.forwardSbox;
        // reverse[r][s[b]] yields the InvMixColumns share of byte b at row r, because
        // reverseSbox[s[b]] is b again.
        to[j] = g_aes.reverse[0][s[Byte(w, 0)]] ^ g_aes.reverse[1][s[Byte(w, 1)]] ^
                g_aes.reverse[2][s[Byte(w, 2)]] ^ g_aes.reverse[3][s[Byte(w, 3)]];
      }
    }
  }
  explicit_bzero(rk, sizeof rk);  // key material: a plain memset of a dying local may vanish
}

// ===========================================================================
// Block transforms
// ===========================================================================

namespace {

// The ten rounds of either direction. Output column c takes row r from input
// column c + r * step (step 1: ShiftRows; step 3, that is -1: InvShiftRows).
void TransformBlock(const uint32_t (&T)[4][256], const uint8_t* sbox, const uint32_t* rk,
                    int step, uint8_t block[16]) {
  uint32_t x[4], y[4];
  // Initial AddRoundKey with words 0..3.
  for (int i = 0; i < 4; ++i) x[i] = coding::GetU32(block + 4 * i) ^ rk[i];
  // Example: output column 0, row 1 reads input column 1 with step 1, and input column 3 with step
  // 3.
  auto col = [step](int c, int r) { return (c + r * step) & 3; };
  for (int round = 1; round < 10; ++round) {
    const uint32_t* k = rk + 4 * round;
    for (int c = 0; c < 4; ++c)
      y[c] = k[c] ^ T[0][Byte(x[col(c, 0)], 0)] ^ T[1][Byte(x[col(c, 1)], 1)] ^
             T[2][Byte(x[col(c, 2)], 2)] ^ T[3][Byte(x[col(c, 3)], 3)];
    // Each output column reads four input columns, so y is built entirely from x before x is
    // overwritten.
    std::memcpy(x, y, sizeof x);
  }
  // Round 10 has no mixing: plain S-box bytes go back to their rows, then the last four key words
  // are applied.
  const uint32_t* k = rk + 40;
  for (int c = 0; c < 4; ++c) {
    y[c] = k[c] ^ (static_cast<uint32_t>(sbox[Byte(x[col(c, 0)], 0)])) ^
           (static_cast<uint32_t>(sbox[Byte(x[col(c, 1)], 1)]) << 8) ^
           (static_cast<uint32_t>(sbox[Byte(x[col(c, 2)], 2)]) << 16) ^
           (static_cast<uint32_t>(sbox[Byte(x[col(c, 3)], 3)]) << 24);
    coding::PutU32(block + 4 * c, y[c]);
  }
}

}  // namespace

void AesEncryptBlock(const uint32_t rk[kAes128RoundKeyWords], uint8_t block[16]) {
  InitAesTables();
  TransformBlock(g_aes.forward, g_aes.forwardSbox, rk, 1, block);
}

void AesDecryptBlock(const uint32_t drk[kAes128RoundKeyWords], uint8_t block[16]) {
  InitAesTables();
  // Decryption runs the same loop with the reverse tables, reverseSbox, step 3 and the inverted
  // schedule from ExpandAesDecryptKey.
  TransformBlock(g_aes.reverse, g_aes.reverseSbox, drk, 3, block);
}

// ===========================================================================
// Streaming context
// ===========================================================================

namespace {

bool ValidMode(int32_t mode) { return mode >= 1 && mode <= 4; }
bool ValidPadding(int32_t padding) {
  return padding == static_cast<int32_t>(PaddingType::NONE) ||
         padding == static_cast<int32_t>(PaddingType::PKCS7);
}
// Checked by every update and final, so a context with a bad mode, padding or pending count fails
// before any block is touched.
bool ValidContext(const CipherContext* ctx) {
  return ValidMode(ctx->mode) && ValidPadding(ctx->padding) && ctx->pendingLength >= 0 &&
         ctx->pendingLength <= kAesBlockSize;
}

void Xor16(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 16; ++i) dst[i] = static_cast<uint8_t>(a[i] ^ b[i]);
}

void EncryptOneBlock(CipherContext* ctx, const uint8_t* in, uint8_t* out) {
  uint8_t b[16];
  // The input block is copied out before anything is written to out.
  std::memcpy(b, in, 16);
  switch (static_cast<CipherMode>(ctx->mode)) {
    case CipherMode::ECB:
      AesEncryptBlock(ctx->roundKeys, b);
      std::memcpy(out, b, 16);
      break;
    case CipherMode::CBC:
      // CBC: the chain holds the previous ciphertext. The plaintext is XORed into it and the
      // result encrypted, becoming both the output and the next chain.
      Xor16(ctx->chain, ctx->chain, b);
      AesEncryptBlock(ctx->roundKeys, ctx->chain);
      std::memcpy(out, ctx->chain, 16);
      break;
    case CipherMode::OFB:
      // OFB: the register is encrypted on its own, so the keystream never depends on the data; it
      // is then XORed with the input.
      AesEncryptBlock(ctx->roundKeys, ctx->chain);
      Xor16(out, b, ctx->chain);
      break;
    case CipherMode::CFB:
      // CFB: the encrypted register is XORed with the plaintext, and that ciphertext becomes the
      // next register.
      AesEncryptBlock(ctx->roundKeys, ctx->chain);
      Xor16(ctx->chain, ctx->chain, b);
      std::memcpy(out, ctx->chain, 16);
      break;
  }
}

void DecryptOneBlock(CipherContext* ctx, const uint8_t* in, uint8_t* out) {
  uint8_t b[16];
  std::memcpy(b, in, 16);
  uint8_t t[16];
  switch (static_cast<CipherMode>(ctx->mode)) {
    case CipherMode::ECB:
      AesDecryptBlock(ctx->roundKeys, b);
      std::memcpy(out, b, 16);
      break;
    case CipherMode::CBC:
      // CBC: the ciphertext stays in b until the XOR with the previous chain is done, and only
      // then becomes the chain.
      std::memcpy(t, b, 16);
      AesDecryptBlock(ctx->roundKeys, t);
      Xor16(out, t, ctx->chain);
      std::memcpy(ctx->chain, b, 16);
      break;
    case CipherMode::OFB:
      // OFB decryption is the same operation as encryption.
      AesEncryptBlock(ctx->roundKeys, ctx->chain);
      Xor16(out, b, ctx->chain);
      break;
    case CipherMode::CFB:
      // CFB decryption also uses the forward cipher; the register takes the incoming ciphertext,
      // not the output.
      std::memcpy(t, ctx->chain, 16);
      AesEncryptBlock(ctx->roundKeys, t);
      Xor16(out, t, b);
      std::memcpy(ctx->chain, b, 16);
      break;
  }
}

// OFB and CFB end on the 0..16 pending bytes as a stream tail, unpadded. For
// decryption the CFB register is left as encryption leaves it: nothing
// follows the final step.
void StreamTail(CipherContext* ctx, uint8_t* out, size_t* outLength) {
  int n = ctx->pendingLength;
  if (n > 0) {
    // Only the first n keystream bytes are used. For decryption n can reach 16, because the update
    // holds back a whole last block.
    AesEncryptBlock(ctx->roundKeys, ctx->chain);
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(ctx->pending[i] ^ ctx->chain[i]);
    if (static_cast<CipherMode>(ctx->mode) == CipherMode::CFB)
      std::memcpy(ctx->chain, out, static_cast<size_t>(n));
  }
  *outLength = static_cast<size_t>(n);
  ctx->pendingLength = 0;
}

bool UsesBlockPadding(const CipherContext* ctx) {
  return ctx->mode == static_cast<int32_t>(CipherMode::ECB) ||
         ctx->mode == static_cast<int32_t>(CipherMode::CBC);
}

// Shared by both directions: `blocks` whole blocks are taken from pending
// then input, and what is left of the input becomes the new pending part.
template <typename BlockFn>
CipherError RunUpdate(CipherContext* ctx, const uint8_t* in, size_t length, uint8_t* out,
                      size_t* outLength, bool holdBackLast, BlockFn blockFn) {
  *outLength = 0;
  if (!ValidContext(ctx)) return CipherError::BAD_MODE;
  size_t pendingLength = static_cast<size_t>(ctx->pendingLength);
  size_t total = pendingLength + length;
  // Encryption keeps input while it does not fill a block; decryption keeps it even at exactly 16,
  // so the final step always has the last block. Example: 5 pending plus 11 new bytes are kept
  // when decrypting but processed when encrypting.
  bool keepAll = holdBackLast ? total <= 16 : total < 16;
  if (keepAll) {
    if (length > 0) std::memcpy(ctx->pending + pendingLength, in, length);
    ctx->pendingLength = static_cast<int32_t>(total);
    return kCipherOk;
  }
  // Reached only when blocks will be written; an update that just buffers accepts equal buffers.
  if (in == out) return CipherError::BAD_MODE;

  // Example (encrypt): 5 pending plus 32 new makes 37, so 2 blocks. The first is the pending 5
  // topped up by 11 input bytes, the second is input bytes 11..26, and 5 bytes stay pending.
  // Decrypting a total of 32 gives 31/16 = 1 block and holds back 16.
  size_t blocks = holdBackLast ? (total - 1) / 16 : total / 16;
  size_t used = 0;
  if (pendingLength > 0) {
    // The input always has these fill bytes here, since total reached at least a full block.
    size_t fill = 16 - pendingLength;
    std::memcpy(ctx->pending + pendingLength, in, fill);
    used = fill;
    blockFn(ctx, ctx->pending, out);
    out += 16;
    --blocks;
    *outLength += 16;
  }
  for (; blocks > 0; --blocks) {
    blockFn(ctx, in + used, out);
    used += 16;
    out += 16;
    *outLength += 16;
  }
  // What remains is 0..15 bytes for encryption and 1..16 for decryption.
  size_t rest = length - used;
  if (rest > 0) std::memcpy(ctx->pending, in + used, rest);
  ctx->pendingLength = static_cast<int32_t>(rest);
  return kCipherOk;
}

}  // namespace

void InitCipherContext(const uint8_t* iv, CipherContext* ctx) {
  // Zeroing leaves chain all zero; it takes the IV only when ResetCipherContext copies it in. In a
  // chaining mode, set the mode and call that before the first update.
  std::memset(ctx, 0, sizeof *ctx);
  ctx->mode = static_cast<int32_t>(CipherMode::ECB);
  ctx->padding = static_cast<int32_t>(PaddingType::PKCS7);
  if (iv != nullptr) std::memcpy(ctx->iv, iv, 16);
}

void PrepareEncryptKey(CipherContext* ctx, const uint8_t key[16]) {
  ctx->Nk = 4;
  ExpandAesKey(key, ctx->roundKeys);
}

void PrepareDecryptKey(CipherContext* ctx, const uint8_t key[16]) {
  ctx->Nk = 4;
  if (ctx->mode == static_cast<int32_t>(CipherMode::OFB) ||
      ctx->mode == static_cast<int32_t>(CipherMode::CFB))
    ExpandAesKey(key, ctx->roundKeys);
  else
    ExpandAesDecryptKey(key, ctx->roundKeys);
}

void ResetCipherContext(CipherContext* ctx) {
  ctx->pendingLength = 0;
  // ECB keeps no chain, so only the pending count is cleared.
  if (ctx->mode != static_cast<int32_t>(CipherMode::ECB)) std::memcpy(ctx->chain, ctx->iv, 16);
}

void WipeCipherContext(CipherContext* ctx) {
  // explicit_bzero: a plain memset of a dying object may be optimised away.
  explicit_bzero(ctx, sizeof *ctx);
}

CipherError CipherEncryptUpdate(CipherContext* ctx, const uint8_t* in, size_t length,
                                uint8_t* out, size_t* outLength) {
  return RunUpdate(ctx, in, length, out, outLength, false, EncryptOneBlock);
}

CipherError CipherDecryptUpdate(CipherContext* ctx, const uint8_t* in, size_t length,
                                uint8_t* out, size_t* outLength) {
  return RunUpdate(ctx, in, length, out, outLength, true, DecryptOneBlock);
}

CipherError CipherEncryptFinal(CipherContext* ctx, uint8_t* out, size_t* outLength) {
  *outLength = 0;
  if (!ValidContext(ctx)) return CipherError::BAD_MODE;
  if (!UsesBlockPadding(ctx)) {
    StreamTail(ctx, out, outLength);
    return kCipherOk;
  }
  // Encrypting updates leave 0..15 bytes pending, so PKCS7 always has room. 0 pending gives a
  // whole block of 16s; 11 pending adds five bytes of 5.
  int used = ctx->pendingLength;
  int pad = AddPkcs7Padding(ctx->pending, used, ctx->padding);
  if (pad == static_cast<int>(CipherError::UNPADDED_REST)) return CipherError::UNPADDED_REST;
  if (pad == static_cast<int>(CipherError::BAD_MODE)) return CipherError::BAD_MODE;
  if (pad == 0) return kCipherOk;  // NONE with nothing pending
  EncryptOneBlock(ctx, ctx->pending, out);
  ctx->pendingLength = 0;
  *outLength = 16;
  return kCipherOk;
}

CipherError CipherDecryptFinal(CipherContext* ctx, uint8_t* out, size_t* outLength) {
  *outLength = 0;
  if (!ValidContext(ctx)) return CipherError::BAD_MODE;
  if (!UsesBlockPadding(ctx)) {
    StreamTail(ctx, out, outLength);
    return kCipherOk;
  }
  // After any input a decrypting update leaves 1..16 bytes pending, so zero here means no data
  // came in.
  if (ctx->pendingLength == 0) return kCipherOk;
  if (ctx->pendingLength < 16) return CipherError::INCOMPLETE_BLOCK;
  uint8_t block[16];
  DecryptOneBlock(ctx, ctx->pending, block);
  // Cleared before the padding check, so a bad pad still consumes the block.
  ctx->pendingLength = 0;
  int pad = CheckPkcs7Padding(block, ctx->padding);
  if (pad == static_cast<int>(CipherError::BAD_PADDING)) return CipherError::BAD_PADDING;
  if (pad == static_cast<int>(CipherError::BAD_MODE)) return CipherError::BAD_MODE;
  // Example: a last byte of 4 keeps 12 bytes. With NONE the pad is 0 and all 16 bytes are kept.
  size_t keep = static_cast<size_t>(16 - pad);
  std::memcpy(out, block, keep);
  *outLength = keep;
  return kCipherOk;
}

int AddPkcs7Padding(uint8_t block[16], int used, int32_t paddingType) {
  if (paddingType == static_cast<int32_t>(PaddingType::PKCS7)) {
    // used=16 is refused, because PKCS7 always needs at least one pad byte.
    if (used < 0 || used > 15) return static_cast<int>(CipherError::BAD_MODE);
    int pad = 16 - used;
    std::memset(block + used, pad, static_cast<size_t>(pad));
    return pad;
  }
  if (paddingType == static_cast<int32_t>(PaddingType::NONE))
    return used > 0 ? static_cast<int>(CipherError::UNPADDED_REST) : 0;
  return static_cast<int>(CipherError::BAD_MODE);
}

int CheckPkcs7Padding(const uint8_t block[16], int32_t paddingType) {
  if (paddingType == static_cast<int32_t>(PaddingType::PKCS7)) {
    int pad = block[15];
    // The last byte gives the pad length, and each of the last pad bytes must equal it; a pad of
    // 16 makes the whole block padding.
    if (pad < 1 || pad > 16) return static_cast<int>(CipherError::BAD_PADDING);
    for (int i = 16 - pad; i < 16; ++i)
      if (block[i] != pad) return static_cast<int>(CipherError::BAD_PADDING);
    return pad;
  }
  if (paddingType == static_cast<int32_t>(PaddingType::NONE)) return 0;
  return static_cast<int>(CipherError::BAD_MODE);
}
