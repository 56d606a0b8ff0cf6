// The check every package passes before it is installed: an Ed25519
// signature over the package's bytes, made by the holder of the key whose
// public half is the package key setting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kPackageSignatureSize = 64;

bool VerifyPackageSignature(const std::array<uint8_t, 32>& publicKey, const uint8_t* package,
                            size_t packageSize, const uint8_t* signature, size_t signatureSize);
