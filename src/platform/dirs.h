// The folders the programs work in, as system (GBK) paths without a
// trailing separator.
#pragma once

#include <string>

// The program folder: the current directory at start-up, without a
// trailing separator; the folder of the configuration files ("service.cfg",
// "table.cfg", "config.cfg", the ".id" files), the assets and the
// workspaces. Taken from the current directory when the program loads, set
// again by the program's entry, and not changed afterwards (tests point it
// at a folder of their own).
extern std::string g_programDir;

// The current directory as a system (GBK) path; "." when it cannot be read.
std::string CurrentDirectory();

// The folder of the running executable (where the updater lies beside the
// main program).
std::string ExecutableDir();

// The private root of scratch folders: $XDG_RUNTIME_DIR, else
// /tmp/tessaly-<uid>, created with mode 0700. Empty when it exists but is not
// a folder owned by this user and closed to others (someone else's trap).
std::string PrivateTempRoot();
