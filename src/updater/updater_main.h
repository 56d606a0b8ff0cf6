// The updater program: makes sure it runs once, reads the product record of
// "config.cfg", describes the machine, shows the progress window and runs
// the worker that asks for, fetches and installs a newer version.
#pragma once

#include <memory>
#include <string>

#include "updater/updater_session.h"
#include "updater/updater_settings.h"

// programDir: the folder of the updater's own executable (the package, the
// backup, the program and the lock file lie there). configPath: "config.cfg"
// in the current directory. Returns 0 in every case.
int UpdaterMain(const std::string& programDir, const std::string& configPath,
                const UpdaterSettings& settings);

// The worker: own address, the version exchange, and the download and
// install when a newer version was found; sets the UI state to -1 at its end.
void UpdateThread(const std::shared_ptr<UpdaterSession>& session);
