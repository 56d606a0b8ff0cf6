// Whether the install step can complete where it must: asked before the
// package is downloaded, so that a folder that cannot take the install costs
// no download and the user learns why.
#pragma once

#include <string>

#include "updater/updater_session.h"

// An empty text when the program folder and the folder of "config.cfg"
// take new files, and neither they, the program nor "config.cfg" is marked
// immutable or append-only, and the package and marker names are free;
// otherwise why not, as a sentence for the console. Leaves nothing behind.
std::string InstallObstacle(const UpdaterSession& session);
