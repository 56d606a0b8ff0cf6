// The open and new-workspace dialogs.
#pragma once

#include <string>
#include <string_view>

#include "platform/window.h"

// "%s\workspace" of the program folder, made at start-up by main; the folder
// the workspace dialogs start in. Empty until main sets it.
extern std::string g_defaultWorkspaceFolder;

// The longest path the dialogs hand back (the system's 260-byte buffer with
// its terminator); a longer choice counts as cancelled.
inline constexpr size_t kWorkspacePathMax = 259;

// Shows the open dialog ("读取「工作区」...") with open set, else the new
// dialog ("新建「工作区」..."). The chosen GBK path goes to *path; the result
// is the offset of its file name within it, or -1 when the user cancelled.
int ChooseWorkspaceFile(WindowHandle owner, std::string* path, bool open);

// Offset of the file name within a GBK path: just after its last '\' or '/'
// that is a whole character (never a trail byte).
size_t FileNameOffset(std::string_view path);
