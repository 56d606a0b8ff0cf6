// Putting an unpacked program in place of the old one so that there is
// always a whole program under the executable's name, and taking the old one
// back while the install step is not complete:
//
//   PutProgramInPlace   the new file gets the old one's mode; the old one is
//                       kept under the backup name (a second name, not a
//                       move) while the new one is renamed over it in one
//                       step
//   KeepNewProgram      the step is complete: the backup goes
//   RestoreOldProgram   the step failed after the swap: the backup is renamed
//                       back over the executable (one step again)
//
// A run cut short where no one could finish or undo it (power loss, a killed
// process) is finished or undone at the next start (install_recovery.h).
#pragma once

#include <string>

struct ProgramSwap {
  std::string executablePath;
  std::string backupPath;
  bool hadProgram = false;  // an old program existed (and so a backup)
};

// newProgram: the unpacked file in the same folder. True when the new
// program is in place and the old one kept as the backup; false leaves the
// old program as it was, no backup, and newProgram to the caller, who made
// it. An old program that cannot be kept (no second name can be made) is
// not replaced.
bool PutProgramInPlace(const std::string& newProgram, ProgramSwap* swap);

void KeepNewProgram(const ProgramSwap& swap);

// The old program under its name again (or no program, where there was
// none before). False when the rename failed: the new program then stays,
// and the backup with it.
bool RestoreOldProgram(const ProgramSwap& swap);

// The folder that holds file, in the OS form ("." for a bare name).
std::string FolderOf(const std::string& file);

// Flushes the folder that holds file, so that names made or changed in it
// last.
void SyncFolderOf(const std::string& file);
