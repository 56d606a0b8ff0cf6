/*
 * Shows the open and save dialogs by running zenity with arguments built from a request,
 * converting GBK text to UTF-8 on the way out and the chosen path back to GBK. In headless video
 * mode no process is started: each request is recorded and answered from a queue kept in one
 * mutex-guarded object shared by RunFileDialog and the test calls PushAnswer and TakeRequests.
 */
#include "platform/file_dialog.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/process.h"
#include "platform/video_mode.h"

namespace {

struct Memory {
  std::mutex lock;
  // An empty optional stands for a cancel, and an empty queue also answers with a cancel.
  std::deque<std::optional<std::string>> answers;
  std::vector<FileDialogRequest> requests;
};

Memory& Mem() {
  static Memory m;
  return m;
}

std::vector<std::string> ZenityArguments(const FileDialogRequest& r) {
  std::vector<std::string> args = {"--file-selection", "--title=" + GbkToUtf8(r.title)};
  if (r.save) {
    args.push_back("--save");
    if (r.confirmOverwrite) args.push_back("--confirm-overwrite");
  }
  std::string start;
  if (!r.initialFolder.empty()) start = OsPath(r.initialFolder) + "/";
  // A name holding '*' is a pattern, not a file name, so only the folder reaches --filename.
  if (!r.initialName.empty() && r.initialName.find('*') == std::string::npos)
    start += GbkToUtf8(r.initialName);
  if (!start.empty()) args.push_back("--filename=" + start);
  for (const auto& f : r.filters) {
    // zenity separates patterns with spaces; ours use ';'.
    std::string patterns = f.patterns;
    for (char& c : patterns)
      if (c == ';') c = ' ';
    args.push_back("--file-filter=" + GbkToUtf8(f.name) + " | " + patterns);
  }
  return args;
}

}  // namespace

std::optional<std::string> RunFileDialog(const FileDialogRequest& request) {
  if (HeadlessVideo()) {
    auto& m = Mem();
    std::lock_guard g(m.lock);
    m.requests.push_back(request);
    if (m.answers.empty()) return std::nullopt;
    auto answer = m.answers.front();
    m.answers.pop_front();
    return answer;
  }
  std::string out;
  // A nonzero exit, as on cancel, or a failed start gives nothing.
  if (RunProcess("zenity", ZenityArguments(request), nullptr, &out) != 0) return std::nullopt;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // Trailing newlines are cut before this check, so output of only a newline counts as no choice.
  if (out.empty()) return std::nullopt;
  return Utf8ToGbk(out);
}

namespace file_dialog_memory {

void PushAnswer(std::optional<std::string> answer) {
  auto& m = Mem();
  std::lock_guard g(m.lock);
  m.answers.push_back(std::move(answer));
}

std::vector<FileDialogRequest> TakeRequests() {
  auto& m = Mem();
  std::lock_guard g(m.lock);
  // The list is left empty, so each request is returned once.
  return std::exchange(m.requests, {});
}

}  // namespace file_dialog_memory
