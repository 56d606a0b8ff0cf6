// Fetching, checking and installing the package of the new version from the
// download server (TCP, port 9921 by default).
//
//   DownloadRequest   uint16 0x2010, uint32 n, n bytes of the path (no NUL)
//   reply             uint32 A (chunk size), uint32 R (remainder size),
//                     then 100 chunks of A bytes and R bytes
//
// A = R = 0: the server has no such file. The package's signature is the
// file at the package path + ".sig", asked for on the same connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stall_watch.h"
#include "updater/updater_session.h"

constexpr uint64_t kMaxPackageSize = uint64_t{256} << 20;
constexpr int kPackageChunks = 100;

#pragma pack(push, 1)
// The fixed head of a DownloadRequest; the path bytes follow it.
struct DownloadRequestHead {
  uint16_t type;        // 0: DOWNLOAD
  uint32_t pathLength;  // 2: n
};
struct DownloadReplyHeader {
  uint32_t chunkSize;      // 0: A
  uint32_t remainderSize;  // 4: R
};
#pragma pack(pop)
static_assert(offsetof(DownloadRequestHead, type) == 0);
static_assert(offsetof(DownloadRequestHead, pathLength) == 2);
static_assert(sizeof(DownloadRequestHead) == 6);
static_assert(offsetof(DownloadReplyHeader, chunkSize) == 0);
static_assert(offsetof(DownloadReplyHeader, remainderSize) == 4);
static_assert(sizeof(DownloadReplyHeader) == 8);

enum FetchResult : int32_t {
  kFetchOk = 0,
  kFetchNoAnswer = -1,  // the request could not be sent, or no header came (closed or silent)
  kFetchMissing = -2,   // A = R = 0
  kFetchTooLarge = -3,  // 100 A + R beyond the caller's bound
  kFetchStalled = -4,   // the transfer stalled (the stall rule) before the file was whole
  kFetchCut = -5,       // the connection closed or failed midway through the file
};

// Results of DownloadPackage: every failure leaves the old program and
// "config.cfg" as they were. Each has its own text in the window
// (DownloadStatusText).
enum DownloadResult : int32_t {
  kDownloadOk = 0,
  kDownloadNoAnswer = -1,       // the server did not answer the request
  kDownloadNoPackage = -2,      // the server has no such package
  kDownloadImpossibleSize = -3, // the size announced is beyond any package
  kDownloadStalled = -4,        // the transfer stalled
  kDownloadCut = -5,            // the connection closed midway through the package
  kDownloadNoSignature = -6,    // the server has no signature
  kDownloadBadSignature = -7,   // the signature is not the package key's over these bytes
  kDownloadTruncated = -8,      // signed, but it ends inside a block
  kDownloadDamaged = -9,        // signed, but a block does not decode
  kDownloadNotWritten = -10,    // the marker or the package file could not be written
  kDownloadNotInstalled = -11,  // the unpacked program could not be written or swapped in
  kDownloadNotRecorded = -12,   // "config.cfg" could not be rewritten: the old program is back
  kDownloadStopped = -13,       // the run was ending before the install step began
  kDownloadSignatureSize = -14, // a signature came, but not of a signature's size (announced or sent)
};

// What the window says of a download that failed: the cause, and "try
// again" only where another attempt can go otherwise.
const char* DownloadStatusText(int result);

// Asks for one file and receives it whole into out, for as long as the
// transfer does not stall by the rule, however long that is. progress,
// when given, grows by 1 after each chunk and is set to 100 at the end.
int FetchFile(int socket, const std::string& path, uint64_t maxSize, const StallRule& stall,
              std::atomic<int32_t>* progress, std::vector<uint8_t>* out);

// Fetches and checks the package (each file under the settings' stall rule;
// why one was refused is said on the console), then runs the install step
// under the session's installStep lock: install marker, package file,
// unpack to "<executable>.new", swap, the new version written to
// "config.cfg", backup, package and marker removed. kDownloadOk: installed
// and recorded (state -1, "更新已经完成！").
int DownloadPackage(UpdaterSession& session, int socket);

// First asks whether the folders can take the install (install_check.h);
// when not, says why on the console and downloads nothing.
// 0 installed and the version recorded; -1 no connection ("网络错误, 请稍后再试。");
// -2 the folder cannot take the install, or the download, check, install
// or record failed, each with its cause in the window. The state stays 2
// on failure, and the program and "config.cfg" keep the old version.
int DownloadAndInstall(UpdaterSession& session);
