// Paths of a case's image items. Their targets come from files and from
// peers, so a target that could reach outside the workspace is treated as a
// missing image.
#pragma once

#include <string>

// True when the target is a plain relative path: not empty, no leading '/'
// or '\', no drive ("C:"), no ".." component (GBK trail bytes are never
// taken for separators).
bool IsSafeImageTarget(const char* target, size_t fieldSize);

// g_workspaceRoot + target, or "" when the target is not safe.
std::string ImageSourcePath(const char* target, size_t fieldSize);
// The zoomed copy beside the source: source + "_" + percent + ".jpg"; "" as above.
std::string ZoomedImagePath(const char* target, size_t fieldSize, int percent);
