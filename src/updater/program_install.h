// Putting an unpacked program in place of the old one so that there is
// always a whole program under the executable's name: the new file gets the
// old one's mode, the old one is kept under the backup name while the new
// one is renamed over it (one atomic step), and the backup goes only then.
#pragma once

#include <string>

// newProgram: the unpacked file in the same folder. True when the new
// program is in place; false leaves the old program as it was, removes the
// backup and leaves newProgram to the caller, who made it.
bool InstallProgram(const std::string& newProgram, const std::string& executablePath,
                    const std::string& backupPath);
