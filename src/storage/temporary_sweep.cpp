#include "storage/temporary_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/unique_fd.h"
#include "storage/object_key.h"
#include "storage/repair_backup.h"
#include "storage/workspace_header.h"

namespace {

constexpr int kDeepestFolder = 16;  // the workspace's own tree is 6 deep

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The file name a replace's temporary belongs to: "<file>" of
// "<file>.tmp-<pid>-<n>", or empty.
std::string_view SwapTarget(std::string_view name) {
  size_t at = name.rfind(".tmp-");
  if (at == std::string_view::npos || at == 0) return {};
  std::string_view tail = name.substr(at + 5);
  size_t dash = tail.find('-');
  if (dash == std::string_view::npos || !AllDigits(tail.substr(0, dash)) ||
      !AllDigits(tail.substr(dash + 1)))
    return {};
  return name.substr(0, at);
}

// The file name a whole-file rewrite's temporary belongs to: "<file>" of
// "<file>.tmp~XXXXXX", or empty.
std::string_view RewriteTarget(std::string_view name) {
  const size_t tail = kRewriteTemporaryMark.size() + kRewriteTemporaryRandomLength;
  if (name.size() <= tail) return {};
  const std::string_view target = name.substr(0, name.size() - tail);
  if (name.substr(target.size(), kRewriteTemporaryMark.size()) != kRewriteTemporaryMark) return {};
  for (char c : name.substr(name.size() - kRewriteTemporaryRandomLength))
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  return target;
}

// "YYYY_MM_DD_hhmmss_XXXXXXXX", the name of a frame header file.
bool IsFrameHeaderName(std::string_view name) {
  static constexpr std::string_view kShape = "9999_99_99_999999_FFFFFFFF";
  if (name.size() != kShape.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool fits = kShape[i] == '_'   ? c == '_'
                      : kShape[i] == '9' ? std::isdigit(c) != 0
                                         : std::isdigit(c) || (c >= 'A' && c <= 'F');
    if (!fits) return false;
  }
  return true;
}

// A record file as the store names it: "root" or a key's digits, upper-case
// hexadecimal and underscores (a body adds "_BODY"), then the record's
// extension. "draft.case" or "root.docx" are not the store's.
bool IsRecordFileName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot);
  bool known = false;
  for (std::string_view e : {".case", ".frame", ".timeline", ".problem", ".sentry", ".pos", ".jpg"})
    known = known || extension == e;
  std::string_view stem = name.substr(0, dot);
  if (!known || stem.empty()) return false;
  if (stem == "root") return true;
  if (extension == ".case" && EndsWith(stem, "_BODY")) stem.remove_suffix(5);
  for (char c : stem)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F') && c != '_')
      return false;
  return !stem.empty();
}

std::string FileNameOf(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// A repair set's own folder, "repair\<set>", where the header's copy lies.
bool IsRepairSetTop(std::string_view folder) {
  return folder.substr(0, 7) == "repair/" && folder.size() > 7 &&
         folder.find('/', 7) == std::string_view::npos;
}

bool IsFrameFolder(std::string_view folder) {
  return folder == "0/frame" ||
         (folder.substr(0, 7) == "repair/" && EndsWith(folder, "/0/frame") &&
          folder.find('/', 7) == folder.size() - 8);
}

struct Found {
  std::string path;  // the system path, as the notes take it
};

// Removes the temporaries in the folder open at dir and below it.
void SweepFolder(int dir, const std::string& relative, int depth, std::vector<Found>* removed) {
  UniqueFd listing(::dup(dir));
  if (!listing.valid()) return;
  DIR* stream = ::fdopendir(listing.get());
  if (!stream) return;
  listing.release();  // the stream owns it now
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string path = relative.empty() ? name : relative + "/" + name;
    if (S_ISDIR(st.st_mode)) {
      if (depth >= kDeepestFolder) continue;
      UniqueFd sub(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.valid()) SweepFolder(sub.get(), path, depth + 1, removed);
    } else if (S_ISREG(st.st_mode) && IsStoreTemporaryName(name, relative) &&
               ::unlinkat(dir, name.c_str(), 0) == 0) {
      // The listing gives the system's names; the notes are GBK text.
      std::string inWorkspace = Utf8ToGbk(path);
      for (char& c : inWorkspace)
        if (c == '/') c = '\\';  // as the store names its files
      removed->push_back(Found{g_workspaceRoot + inWorkspace});
    }
  }
}

// "<header>.tmp~XXXXXX" beside the workspace folder: nothing else there is
// the store's.
void SweepHeaderTemporaries(std::vector<Found>* removed) {
  if (g_workspaceFilePath.empty()) return;
  const std::string os = OsPath(g_workspaceFilePath);
  const std::string header = FileNameOf(os);
  size_t cut = os.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : os.substr(0, cut);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return;
  UniqueFd listing(::dup(dir.get()));
  DIR* stream = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
  if (!stream) return;
  listing.release();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream))
    if (RewriteTarget(entry->d_name) == header) names.emplace_back(entry->d_name);
  ::closedir(stream);
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        ::unlinkat(dir.get(), name.c_str(), 0) == 0)
      removed->push_back(Found{g_workspaceFilePath + name.substr(header.size())});
  }
}

}  // namespace

bool IsStoreTemporaryName(std::string_view name, std::string_view folderInWorkspace) {
  std::string_view target = SwapTarget(name);
  if (target.empty()) target = RewriteTarget(name);
  if (target.empty()) return false;
  return IsRecordFileName(target) || (IsFrameFolder(folderInWorkspace) && IsFrameHeaderName(target)) ||
         (folderInWorkspace == "repair" && target == kUntoldRepairsFile) ||
         (IsRepairSetTop(folderInWorkspace) && !g_workspaceFilePath.empty() &&
          target == FileNameOf(OsPath(g_workspaceFilePath)));
}

int SweepStoreTemporaries() {
  std::vector<Found> removed;
  std::string root = OsPath(g_workspaceRoot);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (!root.empty()) {
    UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.valid()) SweepFolder(dir.get(), "", 0, &removed);
  }
  SweepHeaderTemporaries(&removed);
  for (const Found& found : removed)
    NoteRepair("写到一半的临时文件（写入时进程中断留下），已删除", found.path);
  return static_cast<int>(removed.size());
}
