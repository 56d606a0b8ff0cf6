/*
 * Guards the status text with its own mutex and runs session threads detached, each holding the
 * session's shared_ptr.
 */
#include "updater/updater_session.h"

#include <utility>

void UpdaterSession::SetStatus(std::string text) {
  std::lock_guard g(statusLock_);
  status_ = std::move(text);
}

std::string UpdaterSession::Status() const {
  std::lock_guard g(statusLock_);
  return status_;
}

void StartSessionThread(const std::shared_ptr<UpdaterSession>& session,
                        std::function<void(const std::shared_ptr<UpdaterSession>&)> body) {
  // Counted before the thread starts, so a waiter never sees zero while the thread is still
  // pending.
  session->threadsRunning.fetch_add(1);
  StartDetachedThread([session, body = std::move(body)] {
    body(session);
    session->threadsRunning.fetch_sub(1);
    session->threadsRunning.notify_all();
  });
}
