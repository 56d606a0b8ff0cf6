// AES-128 (FIPS-197) and the streaming cipher context every scrambled piece
// passes through: ECB, CBC, OFB and CFB-128 as in NIST SP 800-38A, with
// PKCS#7 or no padding. The container itself uses ECB with PKCS#7 only.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Block cipher
// ---------------------------------------------------------------------------

constexpr int kAesBlockSize = 16;
constexpr int kAes128RoundKeyWords = 44;

// Builds the S-boxes, round tables and round constants once; later calls (from
// any thread) return at once. Every function below calls it itself.
void InitAesTables();

// The 44 round-key words of the cipher.
void ExpandAesKey(const uint8_t key[16], uint32_t roundKeys[kAes128RoundKeyWords]);
// The schedule of the equivalent inverse cipher: round keys in reverse order,
// InvMixColumns applied to all but the first and the last.
void ExpandAesDecryptKey(const uint8_t key[16], uint32_t roundKeys[kAes128RoundKeyWords]);

// One 16-byte block in place, 10 rounds.
void AesEncryptBlock(const uint32_t roundKeys[kAes128RoundKeyWords], uint8_t block[16]);
void AesDecryptBlock(const uint32_t decryptRoundKeys[kAes128RoundKeyWords], uint8_t block[16]);

// ---------------------------------------------------------------------------
// Streaming context
// ---------------------------------------------------------------------------

enum class CipherMode : int32_t { ECB = 1, CBC = 2, OFB = 3, CFB = 4 };
enum class PaddingType : int32_t { NONE = 1, PKCS7 = 2 };

// Results of the streaming operations; the numbers are the cipher's own.
enum CipherError : int32_t {
  kCipherOk = 0,
  BAD_MODE = 0x1001,          // bad mode or padding type, or input buffer == output buffer
  BAD_PADDING = 0x1003,       // the last decrypted block has no valid PKCS#7 pad
  UNPADDED_REST = 0x1004,     // encryption finished without padding while bytes are pending
  INCOMPLETE_BLOCK = 0x1005,  // ECB/CBC decryption finished on a part of a block
};

// Holds key material: wipe it (WipeCipherContext) when done.
struct CipherContext {
  int32_t mode;     // a CipherMode; anything else fails with BAD_MODE
  int32_t padding;  // a PaddingType; anything else fails with BAD_MODE
  uint8_t iv[16];
  uint8_t chain[16];    // CBC chaining block, OFB/CFB register
  uint8_t pending[16];  // input not yet processed
  int32_t pendingLength;
  int32_t Nk;  // 4: AES-128
  uint32_t roundKeys[kAes128RoundKeyWords];
};

// mode ECB, padding PKCS7, iv the 16 given bytes (or zeros when iv is null).
void InitCipherContext(const uint8_t* iv, CipherContext* ctx);
// Set the mode first: OFB and CFB decrypt with the forward cipher, so for them
// PrepareDecryptKey builds the encryption schedule.
void PrepareEncryptKey(CipherContext* ctx, const uint8_t key[16]);
void PrepareDecryptKey(CipherContext* ctx, const uint8_t key[16]);
// Drops pending input; every mode but ECB restarts its chain from the IV.
void ResetCipherContext(CipherContext* ctx);
void WipeCipherContext(CipherContext* ctx);

// Updates write whole blocks only: the output needs room for length + 16
// bytes. An encrypting update keeps the 0..15 bytes past the last whole block;
// a decrypting one always holds back the last 1..16 bytes for the final step.
CipherError CipherEncryptUpdate(CipherContext* ctx, const uint8_t* in, size_t length,
                                uint8_t* out, size_t* outLength);
CipherError CipherDecryptUpdate(CipherContext* ctx, const uint8_t* in, size_t length,
                                uint8_t* out, size_t* outLength);
// Finals write at most 16 bytes: the padded last block (ECB/CBC) or the
// stream tail (OFB/CFB).
CipherError CipherEncryptFinal(CipherContext* ctx, uint8_t* out, size_t* outLength);
CipherError CipherDecryptFinal(CipherContext* ctx, uint8_t* out, size_t* outLength);

// PKCS7: fills bytes used..15 with 16 - used and returns 16 - used.
// NONE: UNPADDED_REST (as int) when used > 0, else 0. Other types: BAD_MODE.
int AddPkcs7Padding(uint8_t block[16], int used, int32_t paddingType);
// PKCS7: the pad length p when the last byte p is 1..16 and the last p bytes
// all equal p, else BAD_PADDING. NONE: 0. Other types: BAD_MODE.
int CheckPkcs7Padding(const uint8_t block[16], int32_t paddingType);
