/*
 * Runs one background thread per object that watches the view's shared mouse state and moves the
 * dwell state from idle to timing, then to long press once the left button stays down past 0.4 s.
 * Each pass times at most one press in 10 ms sleeps. If the button is still held or a stop is
 * asked, the pass then naps 10 ms. Otherwise it blocks on the condition variable until a press or
 * a stop, for at most one second.
 */
#include "shell/commands/hover_dwell.h"

#include <chrono>

#include "platform/clock.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"

namespace {

constexpr uint32_t kDwellStepMs = 10;
// The longest wait for a press that WakeHoverDwell should have announced.
constexpr auto kDwellRestLimit = std::chrono::seconds(1);
constexpr double kLongPressSeconds = 0.4;

std::atomic<int32_t> g_dwellThreadsRunning{0};

bool BoxOrMenuOpen() {
  return g_renameBoxOpen.load() != 0 || g_newBoxType.load() != -1 || g_autoMenuVisible.load() != -1;
}

}  // namespace

CHoverDwell::CHoverDwell(const std::atomic<MouseState>& mouseState) : mouseState_(mouseState) {}

CHoverDwell::~CHoverDwell() { Stop(); }

int32_t CHoverDwell::ThreadsRunning() { return g_dwellThreadsRunning.load(); }

bool CHoverDwell::LeftPressed() const { return mouseState_.load() == MouseState::LEFT_PRESSED; }

void CHoverDwell::ResetDwell() {
  std::lock_guard<std::mutex> lock(lock_);
  state_.store(DWELL_IDLE);
  ticks_.store(0);
}

void CHoverDwell::HoverDwellStep() {
  ticks_.store(0);
  if (state_.load() == DWELL_IDLE && LeftPressed()) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      state_.store(DWELL_TIMING);
    }
    const uint32_t start = GetTickCount();
    // A stop ends the timing too: Stop waits for this thread.
    while (LeftPressed() && !stop_.load()) {
      // An open rename box, new box or auto menu abandons the timing and leaves the state at
      // DWELL_TIMING. No new timing starts until ResetDwell returns it to idle.
      if (BoxOrMenuOpen()) break;
      ticks_.fetch_add(1);
      const uint32_t now = GetTickCount();
      const uint32_t elapsed = now >= start ? now - start : start - now;
      // Example: a press held 410 ms gives 0.41 > 0.4 and sets DWELL_LONG_PRESS, while 400 ms
      // gives 0.4, which is not past the limit.
      if (elapsed / 1000.0 > kLongPressSeconds) {
        std::lock_guard<std::mutex> lock(lock_);
        state_.store(DWELL_LONG_PRESS);
        break;
      }
      Sleep(kDwellStepMs);
    }
  }
  if (LeftPressed() || stop_.load()) {
    Sleep(kDwellStepMs);
    return;
  }
  // Nothing to time before the next press: asleep until it comes.
  std::unique_lock<std::mutex> lock(lock_);
  wake_.wait_for(lock, kDwellRestLimit, [this] { return LeftPressed() || stop_.load(); });
}

void CHoverDwell::WakeHoverDwell() {
  { std::lock_guard<std::mutex> lock(lock_); }
  wake_.notify_all();
}

void CHoverDwell::HoverDwellThread() {
  while (!stop_.load()) HoverDwellStep();
}

void CHoverDwell::Start() {
  if (thread_.joinable()) return;
  stop_.store(false);
  g_dwellThreadsRunning.fetch_add(1);
  // The count drops only after the loop has ended, inside the thread itself.
  thread_ = std::thread([this] {
    HoverDwellThread();
    g_dwellThreadsRunning.fetch_sub(1);
  });
}

void CHoverDwell::Stop() {
  if (!thread_.joinable()) return;
  stop_.store(true);
  WakeHoverDwell();
  thread_.join();
}
