// The install marker: a small file the install step writes before anything
// else, "<major>.<minor>.<build>.BIN.mark" beside the package file, and
// removes last. It is how a later start knows which package files are the
// updater's own (a file of the package's name without it is someone else's
// and stays) and what the interrupted step was installing: the version, the
// record it belongs to, and the package's signature, so that the program in
// place can be proven to be that signed package.
//
//   +0   16  magic "tessaly-update-1"
//   +16  4   uint32 product record index t
//   +20  4   uint32 major
//   +24  4   uint32 minor
//   +28  4   uint32 build
//   +32  8   uint64 package size in bytes
//   +40  64  Ed25519 signature of the package
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "updater/config_image.h"
#include "updater/package_signature.h"

constexpr char kInstallMarkerMagic[16] = {'t', 'e', 's', 's', 'a', 'l', 'y', '-',
                                          'u', 'p', 'd', 'a', 't', 'e', '-', '1'};

#pragma pack(push, 1)
struct InstallMarker {
  char magic[16];                              // 0
  uint32_t productIndex;                       // 16
  uint32_t major;                              // 20
  uint32_t minor;                              // 24
  uint32_t build;                              // 28
  uint64_t packageSize;                        // 32
  uint8_t signature[kPackageSignatureSize];    // 40
};
#pragma pack(pop)
static_assert(offsetof(InstallMarker, magic) == 0);
static_assert(offsetof(InstallMarker, productIndex) == 16);
static_assert(offsetof(InstallMarker, major) == 20);
static_assert(offsetof(InstallMarker, minor) == 24);
static_assert(offsetof(InstallMarker, build) == 28);
static_assert(offsetof(InstallMarker, packageSize) == 32);
static_assert(offsetof(InstallMarker, signature) == 40);
static_assert(sizeof(InstallMarker) == 104);

InstallMarker MakeInstallMarker(int32_t productIndex, const ProductVersion& version,
                                uint64_t packageSize, const std::vector<uint8_t>& signature);

ProductVersion MarkerVersion(const InstallMarker& marker);

// "<major>.<minor>.<build>.BIN" in the program folder.
std::string PackageFileFor(const std::string& programDir, const ProductVersion& version);
// The package file's name + ".mark".
std::string MarkerFileFor(const std::string& packageFile);

// Creates the marker file (never over an existing file or link) and flushes
// it and its folder. False when it could not be written whole; nothing is
// left then.
bool WriteInstallMarker(const std::string& path, const InstallMarker& marker);

// The markers in the program folder: regular files of the marker's name,
// size and magic. Anything else is not the updater's and is ignored.
struct FoundMarker {
  std::string markerFile;
  std::string packageFile;
  InstallMarker marker;
};
std::vector<FoundMarker> FindInstallMarkers(const std::string& programDir);
