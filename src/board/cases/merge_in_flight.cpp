#include "board/cases/merge_in_flight.h"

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

BodyMerge RunMerge(const MergeInputs& inputs) {
  std::optional<std::string> base = inputs.base;
  if (!base && inputs.versions) {
    const VersionsOfBase& v = *inputs.versions;
    base = ContentBaseFor(v.key, v.current, v.stamp, v.ancestry, inputs.mine, inputs.theirs);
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
  explicit MergeWorker(std::shared_ptr<MergeInFlight> merge) : merge_(std::move(merge)) {
    std::lock_guard guard(TheWorkers().lock);
    ++TheWorkers().running;
  }
  ~MergeWorker() {
    merge_->done_.store(true, std::memory_order_release);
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
    MergeNow(*merge_);
  }
  static void MergeNow(MergeInFlight& merge) { merge.result_ = RunMerge(merge.Inputs()); }

 private:
  std::shared_ptr<MergeInFlight> merge_;
};

void MergeInFlight::LetGo() {
  Workers& w = TheWorkers();
  std::lock_guard guard(w.lock);
  letGo_.store(true, std::memory_order_relaxed);
  w.changed.notify_all();
}

std::shared_ptr<MergeInFlight> StartMerge(MergeInputs inputs) {
  auto merge = std::make_shared<MergeInFlight>(std::move(inputs));
  try {
    auto worker = std::make_shared<MergeWorker>(merge);
    StartProgramThread([worker] { worker->Run(); });
  } catch (const std::system_error&) {
    // No thread: the worker is gone with its errand, and the merge is made
    // at once, as it was before it had one.
    MergeWorker::MergeNow(*merge);
  }
  return merge;
}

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
