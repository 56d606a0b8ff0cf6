#include "platform/stop_request.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace {

// Written from a signal handler: it must be lock-free.
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int) { g_stopRequested.store(true); }

}  // namespace

void CatchStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file and socket calls carry on where they were
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  });
}

bool StopRequested() { return g_stopRequested.load(); }
