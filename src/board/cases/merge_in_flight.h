// Body merges run beside the frame loop. A merge of two 60 KB bodies with
// many edits takes seconds, and the base of a criss-cross may merge up to
// 16 versions first; none of it may hold a frame. The main thread hands
// the texts over, looks on later frames whether the merge is done and
// takes its result then (received_content.cpp lands it).
//
// Each merge runs on a program errand (platform/threads.h), so the
// program's end waits for it. A merge let go of still runs to its end, and
// its result is read by nobody.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "board/body/body_merge.h"
#include "board/cases/content_versions.h"
#include "storage/case_record.h"

// The versions whose latest common one is the base (ContentBaseFor).
struct VersionsOfBase {
  ObjectKey key{};
  uint64_t current = 0;
  uint64_t stamp = 0;
  ContentAncestry ancestry;
};

struct MergeInputs {
  std::optional<std::string> base;         // the base, when known
  std::optional<VersionsOfBase> versions;  // else found among the versions noted
  std::string mine, theirs;
  size_t caret = 0;  // in mine
  BothChanged order = BothChanged::kLesserFirst;
};

// The merge itself, on the calling thread: the base as given, else found
// from the versions, else the units both texts share (CommonBody).
BodyMerge RunMerge(const MergeInputs& inputs);

// The result without merging, where a side changed nothing against a known
// base: that side takes the other's text. `caretUsed` false: nothing shows
// a caret, so its place in the result is not needed (it costs a merge).
std::optional<BodyMerge> MergeWithoutWork(const MergeInputs& inputs, bool caretUsed);

class MergeInFlight {
 public:
  explicit MergeInFlight(MergeInputs inputs) : inputs_(std::move(inputs)) {}

  const MergeInputs& Inputs() const { return inputs_; }
  // The worker has ended (whether or not it merged).
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Once done: the merge, or none when it never ran (the program was
  // ending, or no thread could be had and it was let go of).
  const std::optional<BodyMerge>& Result() const { return result_; }
  // Nobody waits for it any more: a worker not yet merging skips the work.
  void LetGo();
  bool LetGoOf() const { return letGo_.load(std::memory_order_relaxed); }

 private:
  friend class MergeWorker;
  const MergeInputs inputs_;
  std::optional<BodyMerge> result_;  // written by the worker before done_
  std::atomic<bool> done_{false};
  std::atomic<bool> letGo_{false};
};

// Starts the merge on a worker. Where no thread can be started, it is
// merged at once and returned done.
std::shared_ptr<MergeInFlight> StartMerge(MergeInputs inputs);

// Waits until no merge runs (each started is done): for tests, and for
// simulations that play several copies in one program, whose merges must
// land before another copy acts.
void FinishMerges();

// Test seam: while held, a started merge waits before it begins, so a test
// can run frames with a merge under way. Releasing lets each go on.
void HoldMerges(bool hold);
