/*
 * Checks the AES-128 block functions and the streaming cipher context against known answers, along
 * with their padding rules and error codes. Stream drives one context through the whole call order
 * the context needs: set the IV, choose mode and padding, prepare the key for one direction,
 * reset, run any number of updates, then finish. The tests cover single blocks, the four modes
 * under many chunkings, stream modes ending mid-block, PKCS#7 at many lengths, and refused input.
 */
#include "storage/aes128.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads two characters at a time as one base-16 byte; a lone trailing character is dropped because
// i + 1 < size fails, so "abc" gives the single byte 0xab.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// SP 800-38A, appendix F: the AES-128 key, IV and four plaintext blocks.
const std::vector<uint8_t> kKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const std::vector<uint8_t> kIv = Hex("000102030405060708090a0b0c0d0e0f");
const std::vector<uint8_t> kPlain = Hex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

// A mode and the ciphertext it must give for all of kPlain under kKey and kIv, written as one hex
// string.
struct ModeVector {
  CipherMode mode;
  const char* cipher;
};
const ModeVector kModeVectors[] = {
    {CipherMode::ECB,
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {CipherMode::CBC,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {CipherMode::OFB,
     "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
     "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
    {CipherMode::CFB,
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
     "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
};

// Runs data through a context in pieces of the given sizes (cycled), then the
// final step; returns the output, or the first error as an empty vector.
std::vector<uint8_t> Stream(bool encrypt, CipherMode mode, PaddingType padding,
                            const std::vector<uint8_t>& data, std::vector<size_t> chunks,
                            CipherError* error) {
  // The context is only usable after these steps in this order; the reset comes after the key is
  // prepared and before any update.
  CipherContext ctx;
  InitCipherContext(kIv.data(), &ctx);
  ctx.mode = static_cast<int32_t>(mode);
  ctx.padding = static_cast<int32_t>(padding);
  if (encrypt) PrepareEncryptKey(&ctx, kKey.data());
  else PrepareDecryptKey(&ctx, kKey.data());
  ResetCipherContext(&ctx);
  // The 32 spare bytes past the input leave room for what the final step writes, such as a padding
  // block.
  std::vector<uint8_t> out(data.size() + 32);
  size_t at = 0, total = 0, c = 0;
  *error = kCipherOk;
  while (at < data.size()) {
    // Chunk sizes are cycled and the last piece is clipped to what remains: 50 bytes with {7}
    // become seven pieces of 7 and one of 1.
    size_t n = std::min(chunks[c++ % chunks.size()], data.size() - at);
    size_t w = 0;
    *error = encrypt ? CipherEncryptUpdate(&ctx, data.data() + at, n, out.data() + total, &w)
                     : CipherDecryptUpdate(&ctx, data.data() + at, n, out.data() + total, &w);
    if (*error != kCipherOk) return {};
    // In every mode an update emits only whole blocks; any remainder is held for the final step.
    EXPECT_EQ(w % 16, 0u);
    at += n;
    total += w;
  }
  size_t w = 0;
  *error = encrypt ? CipherEncryptFinal(&ctx, out.data() + total, &w)
                   : CipherDecryptFinal(&ctx, out.data() + total, &w);
  if (*error != kCipherOk) return {};
  // Shrinks the spare room away so only bytes actually written remain.
  out.resize(total + w);
  return out;
}

// Encrypts in place with the encryption schedule, then decrypts the result in place with the
// separately expanded decryption schedule, expecting the plaintext back.
TEST(Aes128, Fips197KnownAnswers) {
  struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      // Appendix B and appendix C.1.
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> key = Hex(c.key), block = Hex(c.plain);
    uint32_t rk[kAes128RoundKeyWords], drk[kAes128RoundKeyWords];
    ExpandAesKey(key.data(), rk);
    ExpandAesDecryptKey(key.data(), drk);
    AesEncryptBlock(rk, block.data());
    EXPECT_EQ(block, Hex(c.cipher)) << c.key;
    AesDecryptBlock(drk, block.data());
    EXPECT_EQ(block, Hex(c.plain)) << c.key;
  }
}

// Each mode and chunking must reproduce the vector exactly in both directions with no padding;
// {17} splits the 64 bytes as 17, 17, 17, 13, and {15, 33} as 15, 33, 15, 1.
TEST(Aes128, Sp80038aModesInAnyChunking) {
  // Chunkings that cross block borders in every way: one shot, bytes, odd runs.
  const std::vector<std::vector<size_t>> chunkings = {{64}, {1}, {5, 11, 16, 3}, {17}, {15, 33}};
  for (const auto& v : kModeVectors) {
    for (const auto& chunks : chunkings) {
      // Only the first chunk size is traced, so {5, 11, 16, 3} shows as chunk 5.
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(v.mode) << " chunk "
                                      << chunks[0]);
      CipherError e;
      EXPECT_EQ(Stream(true, v.mode, PaddingType::NONE, kPlain, chunks, &e), Hex(v.cipher));
      EXPECT_EQ(e, kCipherOk);
      EXPECT_EQ(Stream(false, v.mode, PaddingType::NONE, Hex(v.cipher), chunks, &e), kPlain);
      EXPECT_EQ(e, kCipherOk);
    }
  }
}

// PKCS7 is asked for, yet the output length equals the input length, so the stream modes add no
// pad.
TEST(Aes128, StreamModesEndOnAPartialBlock) {
  // OFB and CFB are stream modes: 50 bytes in, the first 50 bytes of the
  // standard ciphertext out, and back.
  std::vector<uint8_t> plain(kPlain.begin(), kPlain.begin() + 50);
  for (const auto& v : kModeVectors) {
    if (v.mode != CipherMode::OFB && v.mode != CipherMode::CFB) continue;
    std::vector<uint8_t> expected = Hex(v.cipher);
    expected.resize(50);
    CipherError e;
    EXPECT_EQ(Stream(true, v.mode, PaddingType::PKCS7, plain, {7}, &e), expected);
    EXPECT_EQ(Stream(false, v.mode, PaddingType::PKCS7, expected, {7}, &e), plain);
  }
}

// Only ECB and CBC are padded; each length must decrypt back to exactly the plaintext.
TEST(Aes128, Pkcs7PaddingRoundTripsEveryLength) {
  for (CipherMode mode : {CipherMode::ECB, CipherMode::CBC}) {
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 50u}) {
      std::vector<uint8_t> plain(kPlain.begin(), kPlain.begin() + length);
      CipherError e;
      std::vector<uint8_t> cipher = Stream(true, mode, PaddingType::PKCS7, plain, {7}, &e);
      ASSERT_EQ(e, kCipherOk);
      // Always at least one byte of pad: a whole block when already aligned.
      EXPECT_EQ(cipher.size(), length / 16 * 16 + 16) << length;
      if (length == 16 && mode == CipherMode::ECB) {
        // The pad block of an aligned input is sixteen bytes of 16.
        std::vector<uint8_t> padBlock(cipher.end() - 16, cipher.end());
        // Decrypting that block alone with no padding check exposes the raw pad bytes.
        std::vector<uint8_t> none = Stream(false, mode, PaddingType::NONE, padBlock, {16}, &e);
        EXPECT_EQ(none, std::vector<uint8_t>(16, 16));
      }
      EXPECT_EQ(Stream(false, mode, PaddingType::PKCS7, cipher, {5}, &e), plain) << length;
      EXPECT_EQ(e, kCipherOk);
    }
  }
}

// CheckPkcs7Padding returns the pad length on success and an error code otherwise. 0x11 is longer
// than a block. {2, 3, 3} has a last byte of 3 but a mismatching byte before it. {4, 4, 4} needs
// four matching bytes but finds only three.
TEST(Aes128, PaddingChecks) {
  struct {
    std::vector<uint8_t> tail;  // the last bytes of the block; the rest is 0xAA
    int expected;
  } cases[] = {
      {{0x01}, 1},
      {{0x03, 0x03, 0x03}, 3},
      {std::vector<uint8_t>(16, 16), 16},
      {{0x00}, static_cast<int>(CipherError::BAD_PADDING)},
      {{0x11}, static_cast<int>(CipherError::BAD_PADDING)},
      {{0x02, 0x03, 0x03}, static_cast<int>(CipherError::BAD_PADDING)},
      {{0x04, 0x04, 0x04}, static_cast<int>(CipherError::BAD_PADDING)},  // 0xAA before them
  };
  for (const auto& c : cases) {
    uint8_t block[16];
    std::fill(block, block + 16, 0xAA);
    std::copy(c.tail.begin(), c.tail.end(), block + 16 - c.tail.size());
    EXPECT_EQ(CheckPkcs7Padding(block, static_cast<int32_t>(PaddingType::PKCS7)), c.expected);
  }
  // With no padding nothing is stripped, and 3 is not a padding type, so it yields BAD_MODE.
  // AddPkcs7Padding fills 11 used bytes up to 16 with five 5s. Without padding, only an empty
  // remainder is accepted.
  uint8_t block[16] = {};
  EXPECT_EQ(CheckPkcs7Padding(block, static_cast<int32_t>(PaddingType::NONE)), 0);
  EXPECT_EQ(CheckPkcs7Padding(block, 3), static_cast<int>(CipherError::BAD_MODE));
  EXPECT_EQ(AddPkcs7Padding(block, 11, static_cast<int32_t>(PaddingType::PKCS7)), 5);
  EXPECT_EQ(std::vector<uint8_t>(block + 11, block + 16), std::vector<uint8_t>(5, 5));
  EXPECT_EQ(AddPkcs7Padding(block, 0, static_cast<int32_t>(PaddingType::NONE)), 0);
  EXPECT_EQ(AddPkcs7Padding(block, 5, static_cast<int32_t>(PaddingType::NONE)),
            static_cast<int>(CipherError::UNPADDED_REST));
  EXPECT_EQ(AddPkcs7Padding(block, 5, 0), static_cast<int>(CipherError::BAD_MODE));
}

TEST(Aes128, StreamingErrors) {
  CipherError e;
  std::vector<uint8_t> five(kPlain.begin(), kPlain.begin() + 5);
  // Five bytes cannot end an unpadded ECB stream.
  Stream(true, CipherMode::ECB, PaddingType::NONE, five, {5}, &e);
  EXPECT_EQ(e, CipherError::UNPADDED_REST);
  std::vector<uint8_t> seven(kPlain.begin(), kPlain.begin() + 7);
  // Seven bytes cannot be a whole ECB ciphertext block.
  Stream(false, CipherMode::ECB, PaddingType::PKCS7, seven, {7}, &e);
  EXPECT_EQ(e, CipherError::INCOMPLETE_BLOCK);
  // Plaintext decrypted as CBC ends in bytes that fail the pad check.
  Stream(false, CipherMode::CBC, PaddingType::PKCS7, kPlain, {64}, &e);  // not a padded ciphertext
  EXPECT_EQ(e, CipherError::BAD_PADDING);

  CipherContext ctx;
  // A context built with a null IV still serves ECB encryption here.
  InitCipherContext(nullptr, &ctx);
  PrepareEncryptKey(&ctx, kKey.data());
  ResetCipherContext(&ctx);
  std::vector<uint8_t> buffer = kPlain;
  // Preset to 99 so the refusal can be seen to write 0 and leave the buffer untouched.
  size_t w = 99;
  // Same buffer in and out: refused once a block would be processed.
  EXPECT_EQ(CipherEncryptUpdate(&ctx, buffer.data(), 32, buffer.data(), &w), CipherError::BAD_MODE);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(buffer, kPlain);
  // 0 and 5 are mode values the update rejects.
  for (int32_t bad : {0, 5}) {
    ctx.mode = bad;
    EXPECT_EQ(CipherEncryptUpdate(&ctx, kPlain.data(), 16, buffer.data(), &w),
              CipherError::BAD_MODE);
  }
  ctx.mode = static_cast<int32_t>(CipherMode::ECB);
  // An invalid padding type is caught at the final step.
  ctx.padding = 3;
  EXPECT_EQ(CipherEncryptFinal(&ctx, buffer.data(), &w), CipherError::BAD_MODE);
}

}  // namespace
