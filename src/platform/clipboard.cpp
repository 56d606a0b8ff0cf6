/*
 * Every call goes either to clipboard_desktop or, when HeadlessVideo() holds, to one ClipboardCopy
 * kept in memory under a mutex, so tests see the same read order (text, picture, files) as the
 * desktop. ParseUriList turns file list text from either side into GBK paths. The headless
 * ClipboardReadLater reads at once and calls `done` on a new thread, so callers get the answer off
 * their own thread on both sides.
 */
#include "platform/clipboard.h"

#include <mutex>

#include "platform/clipboard_copy.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "platform/video_mode.h"

namespace {

// ---- in-memory clipboard (headless) ----

struct Memory {
  std::mutex lock;
  ClipboardCopy copy;
};

// Never destroyed: workers may still use it while the process exits.
Memory& Mem() {
  static Memory& m = *new Memory;
  return m;
}

// The non-empty lines of a file list, without their line ends (LF or CRLF).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Ends once start passes the text; a final line without '\n' takes the rest, and start then
  // becomes size + 1.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Set(ClipboardCopy copy) {
  if (!HeadlessVideo()) return clipboard_desktop::Set(std::move(copy));
  auto& m = Mem();
  std::lock_guard g(m.lock);
  m.copy = std::move(copy);
  // Headless sets never fail and replace every kind held before.
  return true;
}

}  // namespace

std::vector<std::string> ParseUriList(std::string_view text) {
  std::vector<std::string> paths;
  for (std::string_view line : Lines(text)) {
    constexpr std::string_view kScheme = "file://";
    if (line.substr(0, kScheme.size()) != kScheme) continue;  // comments, "copy", other schemes
    line.remove_prefix(kScheme.size());
    size_t slash = line.find('/');  // skip a host part ("file://localhost/...")
    if (slash == std::string_view::npos) continue;
    line.remove_prefix(slash);
    std::string utf8;
    for (size_t i = 0; i < line.size(); ++i) {
      // The i + 2 test makes sure both hex digits exist, so a trailing "%2" is copied as it
      // stands; "/a%20b" becomes "/a b" (2 * 16 + 0 = 32).
      if (line[i] == '%' && i + 2 < line.size() && HexValue(line[i + 1]) >= 0 &&
          HexValue(line[i + 2]) >= 0) {
        utf8.push_back(static_cast<char>(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2])));
        i += 2;
      } else {
        utf8.push_back(line[i]);
      }
    }
    // A decoded %00 would put a NUL inside the path, so that line gives no path.
    if (utf8.find('\0') != std::string::npos) continue;
    paths.push_back(Utf8ToGbk(utf8));
  }
  return paths;
}

uint32_t ClipboardKinds() {
  if (!HeadlessVideo()) return clipboard_desktop::Kinds();
  auto& m = Mem();
  std::lock_guard g(m.lock);
  return m.copy.Kinds();
}

bool ClipboardAtHand() { return HeadlessVideo() || clipboard_desktop::Owned(); }

bool ClipboardRead(uint32_t wanted, ClipboardData* out) {
  if (!HeadlessVideo()) return clipboard_desktop::Read(wanted, out);
  auto& m = Mem();
  std::lock_guard g(m.lock);
  return m.copy.Read(wanted, out);
}

void ClipboardReadLater(uint32_t wanted, std::function<void(ClipboardData)> done) {
  if (!HeadlessVideo()) {
    clipboard_desktop::ReadLater(wanted, std::move(done));
    return;
  }
  ClipboardData data;
  ClipboardRead(wanted, &data);
  // The data is taken under the lock now; a set made later does not change what `done` receives.
  StartDetachedThread([data = std::move(data), done = std::move(done)]() mutable { done(std::move(data)); });
}

bool ClipboardGetText(std::string* gbk) {
  gbk->clear();
  ClipboardData data;
  // A file list's paths also come as text; they are not offered as text.
  if (ClipboardKinds() & kClipboardFiles) return false;
  if (!ClipboardRead(kClipboardText, &data)) return false;
  *gbk = std::move(data.text);
  return true;
}

bool ClipboardSetText(std::string_view gbk) {
  ClipboardCopy copy;
  // Only the text up to its first NUL is kept, as ClipboardData promises.
  copy.text = std::string(gbk.substr(0, gbk.find('\0')));
  return Set(std::move(copy));
}

bool ClipboardSetImagePng(const std::string& png) {
  ClipboardCopy copy;
  copy.png = png;
  return Set(std::move(copy));
}

namespace clipboard_memory {

void SetFiles(const std::vector<std::string>& paths, uint32_t dropEffect) {
  auto& m = Mem();
  std::lock_guard g(m.lock);
  // Cleared first, so text or a picture left from an earlier set does not stay beside the files.
  m.copy = {};
  m.copy.files = paths;
  m.copy.effect = dropEffect;
}

void Clear() {
  auto& m = Mem();
  std::lock_guard g(m.lock);
  m.copy = {};
}

}  // namespace clipboard_memory
