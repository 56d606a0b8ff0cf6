/*
 * Runs the workspace open or new dialog from the default folder and reports where the file name
 * starts within the chosen path.
 */
#include "shell/commands/workspace_file_dialog.h"

#include "platform/file_dialog.h"
#include "platform/gbk.h"

std::string g_defaultWorkspaceFolder;

size_t FileNameOffset(std::string_view path) {
  size_t offset = 0;
  // Steps by whole GBK characters, so a trail byte equal to a separator is never taken. For
  // example, a\b.tqs gives offset 2.
  for (size_t i = 0; i < path.size(); i += GbkCharLength(path, i))
    if (path[i] == '\\' || path[i] == '/') offset = i + 1;
  return offset;
}

int ChooseWorkspaceFile(WindowHandle, std::string* path, bool open) {
  FileDialogRequest request;
  request.save = !open;
  request.title = open ? "读取「工作区」..." : "新建「工作区」...";
  request.filters = {{"「工作区」文件(*.tqs)", "*.tqs"}, {"All Files(*.*)", "*.*"}};
  request.initialFolder = g_defaultWorkspaceFolder;
  std::optional<std::string> chosen = RunFileDialog(request);
  if (!chosen || chosen->empty() || chosen->size() > kWorkspacePathMax) return -1;
  *path = *chosen;
  return static_cast<int>(FileNameOffset(*path));
}
