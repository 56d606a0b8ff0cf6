#include "board/cases/merge_in_flight.h"

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/threads.h"

namespace {

struct Workers {
  std::mutex lock;
  std::condition_variable changed;
  int running = 0;    // (lock)
  bool held = false;  // (lock)
};

Workers& TheWorkers() {
  // Never taken apart: a worker may still be ending while the process does.
  static auto* workers = new Workers;
  return *workers;
}

}  // namespace

VersionsOfBase VersionsOfBaseNow(const ObjectKey& key, uint64_t current, uint64_t stamp,
                                 const ContentAncestry& ancestry) {
  return VersionsOfBase{current, stamp, ancestry, CopyContentVersions(key)};
}

BodyMerge RunMerge(const MergeInputs& inputs) {
  std::optional<std::string> base = inputs.base;
  if (!base && inputs.versions && inputs.versions->noted) {
    const VersionsOfBase& v = *inputs.versions;
    base = ContentBaseFrom(*v.noted, v.current, v.stamp, v.ancestry, inputs.mine, inputs.theirs);
  }
  if (!base) base = CommonBody(inputs.mine, inputs.theirs);
  return MergeBodies(*base, inputs.mine, inputs.theirs, inputs.caret, inputs.order);
}

std::optional<BodyMerge> MergeWithoutWork(const MergeInputs& inputs, bool caretUsed) {
  if (!inputs.base) return std::nullopt;
  if (*inputs.base == inputs.theirs) return BodyMerge{inputs.mine, inputs.caret};
  if (*inputs.base == inputs.mine && !caretUsed) return BodyMerge{inputs.theirs, 0};
  return std::nullopt;
}

// One worker's turn, counted from its start until it is gone, also when its
// errand never ran (the program was ending): the count then still falls and
// the merge is done, without a result.
class MergeWorker {
 public:
  MergeWorker(std::shared_ptr<MergeInFlight> merge, std::function<void()> whenDone)
      : merge_(std::move(merge)), whenDone_(std::move(whenDone)) {
    std::lock_guard guard(TheWorkers().lock);
    ++TheWorkers().running;
  }
  ~MergeWorker() {
    merge_->done_.store(true, std::memory_order_release);
    if (whenDone_) {
      try {
        whenDone_();
      } catch (...) {
        // Told nothing (no memory to post with): the next offer looks.
      }
    }
    Workers& w = TheWorkers();
    std::lock_guard guard(w.lock);
    --w.running;
    w.changed.notify_all();
  }
  MergeWorker(const MergeWorker&) = delete;
  MergeWorker& operator=(const MergeWorker&) = delete;

  void Run() {
    {
      Workers& w = TheWorkers();
      std::unique_lock guard(w.lock);
      w.changed.wait(guard, [&] { return !w.held || merge_->LetGoOf(); });
    }
    if (merge_->LetGoOf() || ProgramThreadsStopping()) return;
    merge_->result_ = RunMerge(merge_->Inputs());
  }

 private:
  std::shared_ptr<MergeInFlight> merge_;
  std::function<void()> whenDone_;
};

void MergeInFlight::LetGo() {
  Workers& w = TheWorkers();
  std::lock_guard guard(w.lock);
  letGo_.store(true, std::memory_order_relaxed);
  w.changed.notify_all();
}

std::shared_ptr<MergeInFlight> StartMerge(MergeInputs inputs, std::function<void()> whenDone) {
  auto merge = std::make_shared<MergeInFlight>(std::move(inputs));
  try {
    auto worker = std::make_shared<MergeWorker>(merge, std::move(whenDone));
    StartProgramThread([worker] { worker->Run(); });
  } catch (const std::system_error&) {
    // No thread: the worker went with its errand, and the merge is done
    // without a result. It is never made here, on the frame's thread: the
    // landing begins it again on a later frame.
  }
  return merge;
}

namespace {

constexpr bool MayMove(LandingState from, LandingState to) {
  switch (to) {
    case LandingState::kIdle: return true;
    case LandingState::kMerging: return from == LandingState::kIdle;
    case LandingState::kMergingAgain: return from != LandingState::kIdle;
  }
  return false;
}

}  // namespace

void MergeLanding::Move(LandingState to) {
  assert(MayMove(state_, to));
  if (to == LandingState::kIdle && round_) round_->LetGo();
  if (to == LandingState::kIdle) round_ = nullptr;
  state_ = to;
}

void MergeLanding::Begin(MergeInputs inputs, uint64_t current, std::function<void()> whenDone) {
  if (state_ != LandingState::kIdle) Move(LandingState::kIdle);
  current_ = current;
  whenDone_ = std::move(whenDone);
  round_ = StartMerge(std::move(inputs), whenDone_);
  Move(LandingState::kMerging);
}

LandingStep MergeLanding::Offer(uint64_t current, const std::string& text, size_t caret, bool caretShown,
                                BodyMerge* merged) {
  if (state_ == LandingState::kIdle) return LandingStep::kDecideAfresh;
  if (!round_->Done()) return LandingStep::kWait;
  // Saved here meanwhile (or never merged): the version here is another
  // one than the merge was decided against.
  if (current != current_ || !round_->Result()) {
    Move(LandingState::kIdle);
    return LandingStep::kDecideAfresh;
  }
  const MergeInputs& last = round_->Inputs();
  BodyMerge result = *round_->Result();
  if (text != last.mine || (caretShown && caret != last.caret)) {
    // Typed here (or the caret moved) while it merged: the merge is merged
    // again over the text it was made from, the typing kept.
    MergeInputs again{last.mine, std::nullopt, text, result.text, caret, last.order};
    std::optional<BodyMerge> now = MergeWithoutWork(again, caretShown);
    if (!now) {
      round_ = StartMerge(std::move(again), whenDone_);
      Move(LandingState::kMergingAgain);
      return LandingStep::kWait;
    }
    result = std::move(*now);
  }
  *merged = std::move(result);
  Move(LandingState::kIdle);
  return LandingStep::kLand;
}

void MergeLanding::LetGo() { Move(LandingState::kIdle); }

void FinishMerges() {
  Workers& w = TheWorkers();
  std::unique_lock guard(w.lock);
  w.changed.wait(guard, [&] { return w.running == 0; });
}

void HoldMerges(bool hold) {
  Workers& w = TheWorkers();
  std::lock_guard guard(w.lock);
  w.held = hold;
  w.changed.notify_all();
}
