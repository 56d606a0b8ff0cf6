/*
 * Decides whether a target may be opened, then hands it to xdg-open or, in headless video mode,
 * only records it. OpenWithDesktop runs IsOpenableTarget first, so every target that is spawned or
 * recorded has passed it. The recorded list is shared under g_openedLock and emptied by
 * TakeOpened.
 */
#include "platform/opener.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <mutex>
#include <utility>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform/video_mode.h"

namespace {

std::mutex g_openedLock;
std::vector<std::string> g_opened;

// Only s is lowered, so prefix must be given in lower case; an s shorter than prefix never
// matches.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsWebLink(std::string_view t) {
  if (!StartsWithNoCase(t, "http://") && !StartsWithNoCase(t, "https://")) return false;
  for (unsigned char c : t)
    if (c <= ' ' || c == 0x7F) return false;  // no spaces or control bytes in a link
  return true;
}

}  // namespace

bool IsOpenableTarget(std::string_view target) {
  if (target.empty() || target.find('\0') != std::string_view::npos) return false;
  if (IsWebLink(target)) return true;
  if (target.front() == '-') return false;  // never an option to the opener
  struct stat st;
  if (::stat(OsPath(target).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A missing file, a folder, or any execute bit for owner, group or others refuses the target.
  return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

bool OpenWithDesktop(std::string_view target) {
  if (!IsOpenableTarget(target)) return false;
  std::string arg = IsWebLink(target) ? GbkToUtf8(target) : OsPath(target);
  if (HeadlessVideo()) {
    std::lock_guard g(g_openedLock);
    g_opened.push_back(std::string(target));
    return true;
  }
  pid_t pid = SpawnProcess("xdg-open", {arg});
  if (pid < 0) return false;
  // Reap it without holding up the frame.
  StartDetachedThread([pid] { WaitProcess(pid); });
  return true;
}

namespace opener_memory {

// Returns the list and leaves it empty, so each target is reported once.
std::vector<std::string> TakeOpened() {
  std::lock_guard g(g_openedLock);
  return std::exchange(g_opened, {});
}

}  // namespace opener_memory
