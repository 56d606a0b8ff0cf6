// The products the updater knows, by the index t of the current product
// record of "config.cfg": the window title, the backup and program file names
// in the program folder, and the package path on the download server.
#pragma once

#include <cstdint>
#include <string>

struct ProductEntry {
  const char* windowTitle;
  const char* backupName;      // "%s/<name>" in the program folder
  const char* executableName;  // "%s/<name>" in the program folder
  const char* packageFolder;   // format of major, minor, build
};

// The entry of record t, or nullptr for a record the table does not list
// (no title, no paths, no package).
const ProductEntry* FindProduct(int t);

// "tq/%u/%u.%u.BIN" of the entry with the new version.
std::string FormatPackagePath(const ProductEntry& product, uint32_t major, uint32_t minor,
                              uint32_t build);

// "%s/<name>" in the program folder.
std::string ProgramFilePath(const std::string& programDir, const char* name);
