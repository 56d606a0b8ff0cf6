/*
 * Fills a save-dialog request for JPEG and BMP files, runs it, and hands the user's choice back
 * through *path.
 */
#include "shell/commands/export_image_dialog.h"

#include "platform/file_dialog.h"
#include "shell/commands/workspace_file_dialog.h"

bool ChooseExportImageFile(WindowHandle, std::string* path) {
  FileDialogRequest request;
  request.save = true;
  request.title = "导出图片";
  request.filters = {{"Image Files(*.jpg;*.bmp)", "*.jpg;*.bmp"}};
  request.initialName = *path;
  request.confirmOverwrite = true;
  std::optional<std::string> chosen = RunFileDialog(request);
  // A cancel, an empty choice or a choice over kWorkspacePathMax bytes returns false and leaves
  // *path as the caller set it.
  if (!chosen || chosen->empty() || chosen->size() > kWorkspacePathMax) return false;
  *path = *chosen;
  return true;
}
