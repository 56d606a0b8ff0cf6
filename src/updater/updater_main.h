// The updater program: makes sure it runs once, reads the product record of
// "config.cfg", describes the machine, shows the progress window and runs
// the worker that asks for, fetches and installs a newer version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "updater/updater_session.h"
#include "updater/updater_settings.h"

// The updater's exit code.
enum UpdaterExitCode : int32_t {
  kUpdaterDone = 0,            // the run ended, whatever it found (or had nothing to do)
  kUpdaterBadRecordIndex = 2,  // "config.cfg" names a product record its image does not hold
};

// programDir: the folder of the updater's own executable (the package, the
// backup and the program lie there; the folder itself is the lock).
// configPath: "config.cfg" in the current directory. Returns kUpdaterDone
// but for a record index past the image, which it names on standard error;
// a run that cannot take the folder's lock says why on the console. An
// install step a killed run left half done is finished or taken back once
// the lock is held (install_recovery.h).
int UpdaterMain(const std::string& programDir, const std::string& configPath,
                const UpdaterSettings& settings);

// The worker: own address, the version exchange, and the download and
// install when a newer version was found; sets the UI state to -1 at its end.
// It stops waiting for the version reply when the exchange failed.
void UpdateThread(const std::shared_ptr<UpdaterSession>& session);

// The end of a run (the window closed, or a stop signal): stops the workers'
// loops and waits for an install step under way, so that the process never
// ends in the middle of one.
void EndUpdaterRun(UpdaterSession& session);
