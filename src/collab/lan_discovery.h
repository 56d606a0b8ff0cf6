// Looking for shared workspaces on the local network: every host 1..254 of
// each probed /24 is asked, on the mesh port, for the name of the workspace
// it hosts; the answers fill g_discoveredWorkspaces.
//
// The probed /24s: TESSALY_LAN_PREFIXES (a.b.c entries separated by commas
// or blanks), else the own address's /24; with the scan option also up to
// three from "scan.txt". Under the loopback guard nothing outside
// 127.0.0.0/8 is probed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The a.b.c prefix of a line: three or four dot-separated decimal octets
// (0..255) with a trailing CR or LF ignored; empty for anything else.
std::string LanPrefixOf(std::string_view text);

// The local prefixes (setting or own address).
std::vector<std::string> LocalLanPrefixes();

// At most this much of "scan.txt" is read.
inline constexpr size_t kScanListBytes = 4096;

// What "scan.txt" gave: up to three prefixes from its first three lines
// (lines that are no prefix are skipped). A file longer than kScanListBytes
// is read only as far as its last whole line within them.
struct ScanList {
  std::vector<std::string> prefixes;
  int64_t fileBytes = 0;  // the file's length when it was read in part, else 0
  size_t readBytes = 0;   // what was read of it
};

// A missing file is created empty.
ScanList ReadScanList(const std::string& path);

// What the user is told of a list read in part; empty when it was read whole.
std::string ScanListCutNotice(const ScanList& list);

// Reads the file, tells the user (a notice on the main thread) when it was
// read in part, and probes its prefixes.
void ScanListDiscovery(const std::string& path);

// Probes hosts 1..254 of every prefix and returns when all probes ended.
void ProbeLanPrefixes(const std::vector<std::string>& prefixes);

// Started once by the shell at start-up, each on a thread of its own.
void LanDiscoveryThread();
void ScanListDiscoveryThread();  // "scan.txt" in the program folder
void StartLanDiscovery();
void StartScanListDiscovery();

// Probes whose connect succeeded and failed.
extern std::atomic<int> g_probesAnswered;
extern std::atomic<int> g_probesRefused;
// Both counts back to 0 (tests that count one probe's answers).
void ForgetProbeCounts();
