// The state one run of the updater shares between its threads: the main
// thread's progress window, the worker (UpdateThread), and the version
// exchange's connect, sender and receiver threads.
//
// Who writes what:
// - Fixed by UpdaterMain before any thread starts, read-only afterwards:
//   settings, folders and paths, the product, the hello record but its
//   address text.
// - The hello's address text: written by the connect thread before it
//   starts the sender, the only reader.
// - configImage, newVersion and packagePath: written by the version
//   receiver before it stores UpdateState 2 (release); read by the worker
//   after it has seen 2 (acquire).
// - updateState, progress, uiState, exchangeFailed, stopping: atomics,
//   written by the workers (stopping by the main thread), read by the
//   window loop once a frame and by the worker.
// - status text: behind its own small lock (the window copies it each frame).
//
// Threads hold the session through a shared_ptr, so a thread still blocked
// in a socket call when the window ends never outlives what it uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/threads.h"
#include "updater/config_image.h"
#include "updater/hello_record.h"
#include "updater/product_table.h"
#include "updater/updater_settings.h"

enum UpdateStateValue : int32_t {
  kUpdateInstalled = -1,
  kUpdateNone = 0,      // no newer version
  kUpdateChecking = 1,  // initial
  kUpdateFound = 2,     // a newer version is to be downloaded
};

struct UpdaterSession {
  UpdaterSettings settings;
  std::string programDir;   // the folder of the updater's own executable
  std::string configPath;   // "config.cfg" in the current directory
  int32_t productIndex = 0;                  // t
  const ProductEntry* product = nullptr;     // null: t is not in the table
  std::string backupPath;                    // empty without a product
  std::string executablePath;                // empty without a product
  HelloRecord hello{};

  ConfigImage configImage{};
  ProductVersion newVersion;
  std::string packagePath;  // empty when the product has no package folder

  std::atomic<int32_t> updateState{kUpdateChecking};
  std::atomic<int32_t> progress{0};  // 0..100
  std::atomic<int32_t> uiState{1};   // -1 once the window ended or the worker finished

  // Keeps the hello and each heartbeat whole on the version connection.
  CriticalSection sendLock;
  std::atomic<uint32_t> ownAddress{0};  // looked up, kept, never sent

  // How long the connect attempts to the version server go on before the
  // exchange counts as failed; 0: until the run ends.
  uint32_t connectBudgetMs = 0;

  // How long the found version stays on screen before the download starts.
  uint32_t foundVersionPauseMs = 1000;

  // Set by the version receiver when the connection failed before a reply
  // came (closed or timed out), and by the connect thread when its budget
  // ran out: the worker stops waiting for one.
  std::atomic<bool> exchangeFailed{false};

  // Set when the run ends; loops that would otherwise go on for the life of
  // the process (connect retries, heartbeats) stop at their next turn, and
  // an install step not yet begun does not begin.
  std::atomic<bool> stopping{false};
  // Held by the worker for the whole install step (package file, unpacked
  // program, swap, recorded version), which changes the program folder and
  // must not be cut short: the run's end waits for it (EndUpdaterRun).
  std::mutex installStep;
  // Threads of this session still running; notified as each ends, so that
  // a caller can wait for them (threadsRunning.wait) without polling.
  std::atomic<int32_t> threadsRunning{0};

  void SetStatus(std::string text);
  std::string Status() const;

 private:
  mutable std::mutex statusLock_;
  std::string status_;
};

// Starts a detached thread that keeps the session alive and is counted in
// threadsRunning while it runs.
void StartSessionThread(const std::shared_ptr<UpdaterSession>& session,
                        std::function<void(const std::shared_ptr<UpdaterSession>&)> body);
