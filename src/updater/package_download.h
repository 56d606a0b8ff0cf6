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
  kFetchBroken = -1,    // a send or receive failed (connection lost or silent)
  kFetchMissing = -2,   // A = R = 0
  kFetchTooLarge = -3,  // 100 A + R beyond the caller's bound
  kFetchLate = -4,      // the file was not whole by its deadline
};

// How long fetching one file may take as a whole: baseMs from the request
// on, and a second more for every bytesPerSecond bytes the server
// announces. baseMs 0: no bound.
struct FetchDeadline {
  uint32_t baseMs = 0;
  uint32_t bytesPerSecond = 0;
};

// Results of DownloadPackage: every failure leaves the old program and
// "config.cfg" as they were.
enum DownloadResult : int32_t {
  kDownloadOk = 0,
  kDownloadNotFetched = -1,    // the package did not arrive whole
  kDownloadNotSigned = -2,     // no valid signature of the package key
  kDownloadNotWritten = -3,    // the marker or the package file could not be written
  kDownloadNotInstalled = -4,  // it did not unpack, or the program could not be swapped
  kDownloadNotRecorded = -5,   // "config.cfg" could not be rewritten: the old program is back
  kDownloadStopped = -6,       // the run was ending before the install step began
};

// Asks for one file and receives it whole into out, within the deadline.
// progress, when given, grows by 1 after each chunk and is set to 100 at the
// end.
int FetchFile(int socket, const std::string& path, uint64_t maxSize, const FetchDeadline& limit,
              std::atomic<int32_t>* progress, std::vector<uint8_t>* out);

// Fetches and checks the package (each file within the settings' download
// deadline; one that is late is named on the console), then runs the
// install step under the session's installStep lock: install marker, package
// file, unpack to "<executable>.new", swap, the new version written to
// "config.cfg", backup, package and marker removed. kDownloadOk: installed and recorded (state -1, "更新已经完成！").
int DownloadPackage(UpdaterSession& session, int socket);

// First asks whether the folders can take the install (install_check.h);
// when not, says why on the console and downloads nothing.
// 0 installed and the version recorded; -1 no connection ("网络错误, 请稍后再试。");
// -2 download, check, install or record failed ("更新错误，请重试。"). The
// state stays 2 on failure, and the program and "config.cfg" keep the old
// version.
int DownloadAndInstall(UpdaterSession& session);
