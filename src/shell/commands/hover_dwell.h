// The long press: a thread of the main view's that times a still left
// press; past 0.4 s the state becomes DWELL_LONG_PRESS. Nothing acts on it
// but the frame loop, which composes a frame when it changes.
//
// The view owns one and its destructor joins the thread, so the thread
// never reads the view's mouse state after the view is gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "shell/input/mouse_state.h"

enum DwellState : int32_t {
  DWELL_IDLE = 0,
  DWELL_LONG_PRESS = 1,
  DWELL_LIST_OPEN = 2,  // never set: no item list is offered
  DWELL_TIMING = 3,
};

class CHoverDwell {
 public:
  // Reads whether the left button is pressed from mouseState, which must
  // outlive this object (the view's own, declared before it).
  explicit CHoverDwell(const std::atomic<MouseState>& mouseState);
  ~CHoverDwell();
  CHoverDwell(const CHoverDwell&) = delete;
  CHoverDwell& operator=(const CHoverDwell&) = delete;

  // Starts the thread; does nothing while it runs. Main thread only, as Stop.
  void Start();
  // Asks the thread to end and returns once it has; a later Start runs it
  // again.
  void Stop();

  // Back to DWELL_IDLE with the counter 0 (every left release).
  void ResetDwell();
  // One pass of the thread's loop (the 10 ms timing included); tests drive it.
  // Without a press it waits for WakeHoverDwell, which every left press calls.
  void HoverDwellStep();
  void WakeHoverDwell();

  int32_t State() const { return state_.load(); }
  // The steps the last timing counted.
  int32_t Ticks() const { return ticks_.load(); }

  // How many long-press threads of any view run now.
  static int32_t ThreadsRunning();

 private:
  // Until Stop: one HoverDwellStep after the other.
  void HoverDwellThread();
  bool LeftPressed() const;

  const std::atomic<MouseState>& mouseState_;
  std::atomic<int32_t> state_{DWELL_IDLE};
  std::atomic<int32_t> ticks_{0};
  std::mutex lock_;
  // Wakes the thread that waits for the next press.
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
