// The start's answer to an install step that a killed run (SIGKILL, power
// loss) left half done. The step's marker says what was being installed;
// the step is finished only where the program in place is proven to be the
// signed package the marker names (its signature checks out and it unpacks
// to exactly that program): the version is recorded and the old program's
// backup goes. Otherwise the old program is put back, so that the program
// and the recorded version always agree. Then everything the step wrote is
// removed: the marker, the package file, the unpacked program and the
// temporaries of "config.cfg" it left. Files the updater did not write
// (a package name without a marker, links, other files) stay; so do files
// of the backup's and the unpacked program's names when no marker of this
// product says a step was under way.
#pragma once

#include "updater/updater_session.h"

// Runs once at start with the program folder's lock held, after the
// configuration image was read and before the version exchange, which then
// compares with the version recovered here. Needs the package key.
void RecoverInterruptedInstall(UpdaterSession& session);
