// Body merges run beside the frame loop. A merge of two 60 KB bodies with
// many edits takes seconds, and the base of a criss-cross may merge up to
// 16 versions first; none of it may hold a frame nor a lock the frame or
// the autosave takes. The main thread hands the texts (and a copy of the
// versions the base is found from) over, looks on later frames whether the
// merge is done and takes its result then (MergeLanding;
// received_content.cpp lands it).
//
// Each merge runs on a program errand (platform/threads.h), so the
// program's end waits for it. A merge let go of still runs to its end, and
// its result is read by nobody. No merge runs on the frame's thread: one
// that finds no thread to run on is tried again on a later frame.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "board/body/body_merge.h"
#include "board/cases/content_versions.h"
#include "storage/case_record.h"

// The versions whose latest common one is the base (ContentBaseFrom): a
// copy of those noted, taken with the texts.
struct VersionsOfBase {
  uint64_t current = 0;
  uint64_t stamp = 0;
  ContentAncestry ancestry;
  std::shared_ptr<const ContentBaseVersions> noted;
};

// The versions of the case with this key as noted now, for the base of the
// merge of the peer's version (`stamp`, `ancestry`) into the content here
// at `current`. Takes the versions' lock for the copy only.
VersionsOfBase VersionsOfBaseNow(const ObjectKey& key, uint64_t current, uint64_t stamp,
                                 const ContentAncestry& ancestry);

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
// returned done without a result, never merged on the calling thread (the
// frame's): its landing begins it again on a later frame. `whenDone`, if
// any, runs once the merge is done (on the worker, or at once), before
// FinishMerges returns.
std::shared_ptr<MergeInFlight> StartMerge(MergeInputs inputs, std::function<void()> whenDone = {});

// The states of a version's landing whose merge runs beside the frame
// loop, and every move between them (MergeLanding).
enum class LandingState : uint8_t {
  kIdle,          // nothing under way: an offer decides it from the start
  kMerging,       // its merge runs on a worker
  kMergingAgain,  // merged; the text typed here meanwhile is merged into the result on a worker
};

// What an offer of the version is to do now.
enum class LandingStep : uint8_t {
  kWait,          // a merge runs: offer it again on a later frame
  kDecideAfresh,  // saved here meanwhile, or the merge never ran: decide it from the start
  kLand,          // land the merge given
};

// One version's landing. Moves:
//   kIdle -> kMerging                  Begin
//   kMerging, kMergingAgain -> same    Offer before the worker is done: kWait
//   kMerging, kMergingAgain -> kIdle   Offer once done, saved here meanwhile or never merged
//                                      (no thread was had): kDecideAfresh
//   kMerging, kMergingAgain -> kMergingAgain
//                                      Offer once done, typed here meanwhile: the result
//                                      merged again over the text it was made from (kWait)
//   kMerging, kMergingAgain -> kIdle   Offer once done, else: kLand
//   any -> kIdle                       LetGo (the change left, the session ended)
// Not thread-safe: its owner guards it.
class MergeLanding {
 public:
  LandingState State() const { return state_; }
  // The merge of `inputs`, decided against the content here at `current`,
  // starts on a worker (`whenDone` as StartMerge's, for each round).
  void Begin(MergeInputs inputs, uint64_t current, std::function<void()> whenDone = {});
  // With the content here as it stands (its stamp, text, caret, and
  // whether a card shows that caret): what to do, and in `merged` the
  // merge to land when kLand.
  LandingStep Offer(uint64_t current, const std::string& text, size_t caret, bool caretShown, BodyMerge* merged);
  // Whatever runs is let go of; nothing of it lands.
  void LetGo();

 private:
  void Move(LandingState to);

  LandingState state_ = LandingState::kIdle;
  uint64_t current_ = 0;
  std::shared_ptr<MergeInFlight> round_;
  std::function<void()> whenDone_;
};

// Waits until no merge runs (each started is done): for tests, and for
// simulations that play several copies in one program, whose merges must
// land before another copy acts.
void FinishMerges();

// Test seam: while held, a started merge waits before it begins, so a test
// can run frames with a merge under way. Releasing lets each go on.
void HoldMerges(bool hold);
