/*
 * Gathers the machine facts sent to the version server into a MachineInfo: ProbeMachine calls each
 * probe once, in turn, and each fills its own fields from sysfs, /proc or uname. Every probe falls
 * back to a fixed value (0, or 1 package) when its source is missing or unreadable.
 */
#include "updater/machine_probes.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/sysinfo.h"

namespace {

// Caps the distinct package ids collected; once 24 are held, further ids are ignored.
constexpr size_t kMaxPackages = 24;

// A small number published by the kernel in a one-line file; -1 when absent.
int64_t ReadNumberFile(const std::string& path) {
  std::string text;
  // Reads at most 256 bytes; an unreadable or empty file gives -1.
  if (!ReadWholeFile(path, &text, 256) || text.empty()) return -1;
  int64_t v = -1;
  // Parsing stops at the trailing newline; text with no leading digit leaves v at -1.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v < 0 ? -1 : v;
}

uint32_t ClampU32(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX)); }

uint8_t ParseVersionPart(const char** p) {
  uint32_t v = 0;
  while (**p >= '0' && **p <= '9') {
    // Saturates digit by digit: "300" goes 3, 30, then 300 is cut to 255.
    v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(**p - '0'), 255);
    ++*p;
  }
  return static_cast<uint8_t>(v);
}

}  // namespace

void ProbeCpuTopology(uint32_t* packages, uint32_t* logical) {
  *logical = static_cast<uint32_t>(ProcessorCount());
  std::set<int64_t> ids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", ec)) {
    std::string name = entry.path().filename().string();
    // Keeps only "cpu" followed by digits: "cpu12" passes, while "cpu", "cpufreq" and "cpuidle"
    // are skipped.
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos)
      continue;
    int64_t id = ReadNumberFile(entry.path().string() + "/topology/physical_package_id");
    // A CPU without a readable package id adds nothing.
    if (id >= 0 && ids.size() < kMaxPackages) ids.insert(id);
  }
  *packages = ids.empty() ? 1 : static_cast<uint32_t>(ids.size());
}

uint32_t MeasureCpuMhz() {
  // The nominal clock is what a time-stamp count over a known interval
  // would give; the kernel publishes it in kHz.
  for (const char* file : {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                           "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"}) {
    int64_t khz = ReadNumberFile(file);
    // kHz to MHz: 2400000 gives 2400.
    if (khz > 0) return ClampU32(static_cast<uint64_t>(khz) / 1000);
  }
  std::string info;
  // Falls back to the first "cpu MHz" line, which is the first listed processor's current clock.
  if (!ReadWholeFile("/proc/cpuinfo", &info, 8u << 20)) return 0;
  size_t at = info.find("cpu MHz");
  if (at == std::string::npos) return 0;
  at = info.find(':', at);
  if (at == std::string::npos) return 0;
  double mhz = std::strtod(info.c_str() + at + 1, nullptr);
  // The fraction is dropped; a value outside (0, 1e9) gives 0.
  return mhz > 0 && mhz < 1e9 ? static_cast<uint32_t>(mhz) : 0;
}

// Bytes to MiB: 17179869184 gives 16384.
uint32_t ReadMemoryMb() { return ClampU32(PhysicalMemoryBytes() / 1048576); }

void ReadOsVersion(uint8_t* major, uint8_t* minor) {
  *major = 0;
  *minor = 0;
  utsname u{};
  if (::uname(&u) != 0) return;
  // "6.1.0" gives major 6, then p stops at '.', and minor 1; a bare "6" leaves minor 0.
  const char* p = u.release;
  *major = ParseVersionPart(&p);
  if (*p == '.') {
    ++p;
    *minor = ParseVersionPart(&p);
  }
}

MachineInfo ProbeMachine() {
  MachineInfo m;
  ProbeCpuTopology(&m.physicalPackages, &m.logicalProcessors);
  m.cpuMhz = MeasureCpuMhz();
  m.memoryMb = ReadMemoryMb();
  ReadOsVersion(&m.osMajor, &m.osMinor);
  return m;
}
