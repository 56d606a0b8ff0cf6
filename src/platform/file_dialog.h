// The open and save dialogs, shown by zenity (started with an argument
// vector, never a shell). Headless mode answers from a queue tests fill.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct FileDialogFilter {
  std::string name;      // GBK caption, "Image Files(*.jpg;*.bmp)"
  std::string patterns;  // "*.jpg;*.bmp"
};

struct FileDialogRequest {
  bool save = false;
  std::string title;                     // GBK
  std::vector<FileDialogFilter> filters;
  std::string initialFolder;             // GBK system path; may be empty
  std::string initialName;               // GBK file name or pattern; may be empty
  bool confirmOverwrite = false;         // save dialogs: ask before replacing
};

// The chosen path (GBK), or nothing when the user cancelled or no dialog
// could be shown.
std::optional<std::string> RunFileDialog(const FileDialogRequest& request);

namespace file_dialog_memory {
// Headless mode: the next dialog returns this answer (nothing = cancel).
void PushAnswer(std::optional<std::string> answer);
// The requests the headless dialogs received, oldest first.
std::vector<FileDialogRequest> TakeRequests();
}  // namespace file_dialog_memory
