// What a join of a hosted workspace reports while it runs and when it fails,
// for the start page to show: whether a join runs, and the latest text for
// the status line. Written by the join, read by the start page every frame.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

enum class JoinPhase : uint8_t {
  kIdle,     // no join runs; the page takes actions
  kJoining,  // a join runs; the page shows its text alone
};

class JoinStatus {
 public:
  static constexpr size_t kTextMax = 63;

  std::atomic<JoinPhase> phase{JoinPhase::kIdle};

  // A new text for the status line (GBK, cut on a character boundary).
  void Report(std::string_view gbk);
  // True when a text was reported since *seen (0 before any): the latest
  // goes to *text and *seen moves past it.
  bool TakeReport(uint32_t* seen, std::string* text) const;

 private:
  mutable std::mutex lock_;
  char text_[kTextMax + 1] = {};
  uint32_t reports_ = 0;  // counts Report calls; never reset
};

extern JoinStatus g_joinStatus;
