// Whether a workspace file exists, answered from one reading of its folder.
// The repair pass and the load ask about every case's files (the record,
// the pending ".pass" files beside it), tens of thousands of names in a few
// date folders; walking the whole path for each question cost more than
// reading the files. Outside such a pass every question goes to the file
// system.
#pragma once

#include <string_view>

// While one lives, folder listings are read on first use and kept; they
// are dropped when it ends. One at a time, on the thread of the pass and
// the reading threads it starts (the listings are shared under a lock).
class FolderListingScope {
 public:
  FolderListingScope();
  ~FolderListingScope();
  FolderListingScope(const FolderListingScope&) = delete;
  FolderListingScope& operator=(const FolderListingScope&) = delete;
};

// Whether a file (or folder) of that path exists.
bool ListedPathExists(std::string_view path);

// Whether the path names nothing at all: it is not there, or a folder on
// its way is missing. A file that exists but cannot be read is not missing.
bool ListedPathIsMissing(std::string_view path);

// Moves a file without replacing one (RenameNoReplace) and keeps the
// listings up to date.
bool ListedRenameNoReplace(std::string_view from, std::string_view to);
