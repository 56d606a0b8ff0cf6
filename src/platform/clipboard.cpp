#include "platform/clipboard.h"

#include <SDL2/SDL.h>

#include <mutex>
#include <optional>

#include "platform/gbk.h"
#include "platform/process.h"
#include "platform/video_mode.h"

namespace {

// ---- in-memory clipboard (headless) ----

struct Memory {
  std::mutex lock;
  std::optional<std::string> text;
  std::optional<std::string> png;
  std::vector<std::string> files;
  uint32_t effect = 0;

  void ClearWithLockHeld() {
    text.reset();
    png.reset();
    files.clear();
    effect = 0;
  }
};

Memory& Mem() {
  static Memory m;
  return m;
}

// ---- desktop clipboard through xclip ----

constexpr int kXclipTimeoutMs = 3000;  // an owner that never answers must not hang us

bool XclipOut(const char* target, std::string* out) {
  return RunProcess("xclip", {"-selection", "clipboard", "-t", target, "-o"}, nullptr, out,
                    kXclipTimeoutMs) == 0;
}

bool XclipIn(const char* target, const std::string& data) {
  // xclip stays behind in the background to serve the selection.
  return RunProcess("xclip", {"-selection", "clipboard", "-t", target, "-i"}, &data, nullptr,
                    kXclipTimeoutMs) == 0;
}

// The non-empty lines of xclip's output and of file lists, without their
// line ends (LF or CRLF).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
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

std::vector<std::string> Targets() {
  std::string out;
  std::vector<std::string> targets;
  if (!XclipOut("TARGETS", &out)) return targets;
  for (std::string_view line : Lines(out)) targets.emplace_back(line);
  return targets;
}

bool Has(const std::vector<std::string>& targets, std::string_view t) {
  for (const auto& x : targets)
    if (x == t) return true;
  return false;
}

bool SdlVideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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
      if (line[i] == '%' && i + 2 < line.size() && HexValue(line[i + 1]) >= 0 &&
          HexValue(line[i + 2]) >= 0) {
        utf8.push_back(static_cast<char>(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2])));
        i += 2;
      } else {
        utf8.push_back(line[i]);
      }
    }
    if (utf8.find('\0') != std::string::npos) continue;
    paths.push_back(Utf8ToGbk(utf8));
  }
  return paths;
}

uint32_t ClipboardKinds() {
  if (HeadlessVideo()) {
    auto& m = Mem();
    std::lock_guard g(m.lock);
    uint32_t kinds = 0;
    if (m.text) kinds |= kClipboardText;
    if (m.png) kinds |= kClipboardImage;
    if (!m.files.empty()) kinds |= kClipboardFiles;
    return kinds;
  }
  auto targets = Targets();
  uint32_t kinds = 0;
  if (Has(targets, "text/uri-list") || Has(targets, "x-special/gnome-copied-files"))
    kinds |= kClipboardFiles;
  else if (Has(targets, "UTF8_STRING") || Has(targets, "text/plain;charset=utf-8") ||
           Has(targets, "STRING") || Has(targets, "TEXT") || Has(targets, "text/plain"))
    kinds |= kClipboardText;
  if (Has(targets, "image/png")) kinds |= kClipboardImage;
  return kinds;
}

bool ClipboardGetText(std::string* gbk) {
  gbk->clear();
  if (HeadlessVideo()) {
    auto& m = Mem();
    std::lock_guard g(m.lock);
    if (!m.text) return false;
    *gbk = *m.text;
    return true;
  }
  if (!(ClipboardKinds() & kClipboardText)) return false;
  std::string utf8;
  if (SdlVideoUp()) {
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    utf8 = t;
    SDL_free(t);
  } else if (!XclipOut("UTF8_STRING", &utf8)) {
    return false;
  }
  *gbk = Utf8ToGbk(utf8.substr(0, utf8.find('\0')));
  return true;
}

bool ClipboardSetText(std::string_view gbk) {
  std::string text(gbk.substr(0, gbk.find('\0')));
  if (HeadlessVideo()) {
    auto& m = Mem();
    std::lock_guard g(m.lock);
    m.ClearWithLockHeld();
    m.text = text;
    return true;
  }
  std::string utf8 = GbkToUtf8(text);
  if (SdlVideoUp()) return SDL_SetClipboardText(utf8.c_str()) == 0;
  return XclipIn("UTF8_STRING", utf8);
}

bool ClipboardGetImagePng(std::string* png) {
  png->clear();
  if (HeadlessVideo()) {
    auto& m = Mem();
    std::lock_guard g(m.lock);
    if (!m.png) return false;
    *png = *m.png;
    return true;
  }
  return (ClipboardKinds() & kClipboardImage) && XclipOut("image/png", png) && !png->empty();
}

bool ClipboardSetImagePng(const std::string& png) {
  if (HeadlessVideo()) {
    auto& m = Mem();
    std::lock_guard g(m.lock);
    m.ClearWithLockHeld();
    m.png = png;
    return true;
  }
  return XclipIn("image/png", png);
}

bool ClipboardGetFiles(std::vector<std::string>* paths, uint32_t* dropEffect) {
  paths->clear();
  *dropEffect = 0;
  if (HeadlessVideo()) {
    auto& m = Mem();
    std::lock_guard g(m.lock);
    if (m.files.empty()) return false;
    *paths = m.files;
    *dropEffect = m.effect;
    return true;
  }
  auto targets = Targets();
  std::string list;
  // Without the file manager's marker the list counts as copied.
  *dropEffect = kDropCopy;
  if (Has(targets, "x-special/gnome-copied-files") &&
      XclipOut("x-special/gnome-copied-files", &list)) {
    if (list.compare(0, 3, "cut") == 0) *dropEffect = kDropMove;
  } else if (!Has(targets, "text/uri-list") || !XclipOut("text/uri-list", &list)) {
    return false;
  }
  *paths = ParseUriList(list);
  return !paths->empty();
}

namespace clipboard_memory {

void SetFiles(const std::vector<std::string>& paths, uint32_t dropEffect) {
  auto& m = Mem();
  std::lock_guard g(m.lock);
  m.ClearWithLockHeld();
  m.files = paths;
  m.effect = dropEffect;
}

void Clear() {
  auto& m = Mem();
  std::lock_guard g(m.lock);
  m.ClearWithLockHeld();
}

}  // namespace clipboard_memory
