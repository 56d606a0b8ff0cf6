// The scratch folder: where downloads land before they are moved into
// place and where clipboard files are written. Its fixed name lies under the
// user's private temporary root (mode 0700, owned by the user), never in a
// folder others can write to.
#pragma once

#include <string>

// The scratch folder's path, ending with a separator, so readers append
// file names directly. Empty when no private folder could be made (readers
// then write nothing).
extern std::string g_scratchDir;

// The fixed name of the folder.
inline constexpr const char* kScratchFolderName = "{0319-0407-0119-0418-dc85ec87209e}";

// Fills g_scratchDir and creates the folder under the private root. 0, or
// -1 when there is no private root or the folder there is not a private
// folder of ours (g_scratchDir stays empty).
int CreateScratchFolder();
