/*
 * Checks one package against its Ed25519 signature with OpenSSL, building the key from the 32 raw
 * public-key bytes and verifying in one shot with no separate digest. Any failure, from a bad size
 * to an OpenSSL error, answers false.
 */
#include "updater/package_signature.h"

#include <openssl/evp.h>

#include <memory>

bool VerifyPackageSignature(const std::array<uint8_t, 32>& publicKey, const uint8_t* package,
                            size_t packageSize, const uint8_t* signature, size_t signatureSize) {
  // A signature of the wrong length, or a null package with a nonzero size, is refused before
  // OpenSSL is called.
  if (signatureSize != kPackageSignatureSize || (package == nullptr && packageSize != 0))
    return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!key || !ctx) return false;
  // An empty package may come as a null pointer; a valid one-byte address is passed with length 0
  // instead.
  static const uint8_t kEmpty = 0;
  return EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), signature, signatureSize, package ? package : &kEmpty,
                          packageSize) == 1;
}
