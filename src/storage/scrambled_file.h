// The scrambled container of the small application files (workspace header,
// "service.cfg", "table.cfg", the ".id" files, "config.cfg"), shared by the
// main program and the updater.
//
// A plain record of L bytes is cut into n = L / 256 pieces and a remainder of
// r = L % 256 bytes; each is encrypted on its own with AES-128, ECB, PKCS#7
// (a full piece becomes 272 bytes, the remainder (r / 16 + 1) * 16 = E), then
// a 24-byte trailer of six little-endian words follows:
//
//   +0  pieceCount           n   ^ m1
//   +4  pieceSize            256 ^ m2
//   +8  pieceCipherSize      (n ? 272 : 0) ^ m3
//   +12 remainderSize        r   ^ m4
//   +16 remainderCipherSize  (r ? E : n ? 272 : 0) ^ m5
//   +20 seed                 s, in clear
//
// m1..m5 are the generator states after s. The key is the fixed half
// (ScrambleKeyHalf) followed by the low bytes of the generator states after s.
// A container adds up when its length is 272n + E + 24 (E = 0 when r = 0,
// whatever the remainderCipherSize word says).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

constexpr size_t kScramblePieceSize = 256;
constexpr size_t kScramblePieceCipherSize = 272;
constexpr size_t kScrambleTrailerSize = 24;

// Length of the container of an L-byte record: 272n + E + 24.
size_t ScrambledContainerSize(size_t plainLength);

// The container generator: Park-Miller minimal standard (16807, 2^31 - 1) by
// Schrage's method, the same formula as NextRandom but a state of its own.
// Any input, including a hostile seed read from a file, steps to 1..2^31-1.
int32_t NextContainerState(int32_t state);

// Results of the container operations. The record buffer is untouched on
// a refusal.
enum ContainerResult : int32_t {
  kContainerOk = 0,
  kContainerMalformed = -1,      // too short, a trailer that does not add up with the length
  kContainerUndecryptable = -2,  // a piece fails to decrypt (wrong key, damage)
  kContainerTooLarge = -3,       // the plain record does not fit the caller's buffer or the trailer
  kContainerNoKey = -4,          // the key holds no fixed part
  kContainerCipherFailed = -5,   // a cipher step failed while encrypting
};

// The key and generator seed of one container operation. Each operation keeps
// its own, so loaders and savers on different threads never share a key.
struct ContainerKeyState {
  uint8_t key[16];
  int32_t seed;
};

// Clears the key and puts the fixed half (ScrambleKeyHalf) at its start.
void PutFixedKeyHalf(ContainerKeyState* state);
// newSeed 1: draws a seed from the tick count (stepped 9999 times); 0: uses
// state->seed. Then fills the key from the end of its fixed part up to byte 15
// with the low bytes of the next generator states. kContainerNoKey when the
// key holds no fixed part, else kContainerOk.
ContainerResult DeriveContainerKey(ContainerKeyState* state, int newSeed);
// Forgets the key.
void WipeContainerKey(ContainerKeyState* state);

// One piece through a cipher context of its own: ECB, PKCS#7, zero IV.
// Encryption yields the length rounded up to the next multiple of 16 (a whole
// pad block when it is one already). kContainerOk, or on any failure (out
// is then empty) kContainerCipherFailed when encrypting and
// kContainerUndecryptable when decrypting.
ContainerResult EncryptBuffer(const uint8_t key[16], const uint8_t* data, size_t length,
                              std::vector<uint8_t>* out);
ContainerResult DecryptBuffer(const uint8_t key[16], const uint8_t* data, size_t length,
                              std::vector<uint8_t>* out);

// Scrambles a record under a new seed (so the same record gives other bytes
// each time). kContainerOk; kContainerTooLarge when the record is too large
// for the trailer's words; kContainerNoKey; kContainerCipherFailed.
ContainerResult EncryptContainer(const uint8_t* record, size_t length, std::vector<uint8_t>* out);

// Unscrambles a container into record (room for capacity bytes) and sets
// *outLength to the plain length. Writes the record only when every piece
// decrypted, so a refused container leaves the caller's record as it was.
// kContainerOk, kContainerMalformed, kContainerUndecryptable or
// kContainerTooLarge.
ContainerResult DecryptContainer(const uint8_t* bytes, size_t length, uint8_t* record,
                                 size_t capacity, size_t* outLength);

// ---------------------------------------------------------------------------
// Files holding one scrambled record of a fixed size
// ---------------------------------------------------------------------------

enum ScrambledFileResult : int32_t {
  kScrambledFileOk = 0,
  kScrambledFileUnreadable = -1,  // missing or cannot be read
  kScrambledFileDamaged = -2,     // not a container of a record of this size, or refused
};

// Reads the file whole and unscrambles it into record. The record is written
// only on success.
ScrambledFileResult ReadScrambledFile(std::string_view path, void* record, size_t recordSize);

// How the file reaches the disk: synced before the call returns, or, for a
// file the main thread saves often, by the store's writer
// (store_file.h: ReplaceOrCreateFileWith).
enum class ScrambledWrite : uint8_t { kSynced, kQueued };

// Scrambles the record and replaces the file's content so that a crash leaves
// the old file or the new one, never a cut one. True when written (kQueued:
// handed to the writer).
bool WriteScrambledFile(std::string_view path, const void* record, size_t recordSize,
                        ScrambledWrite write = ScrambledWrite::kSynced);
