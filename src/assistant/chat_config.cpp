#include "assistant/chat_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/unique_fd.h"

namespace {

bool HasControlOrSpace(std::string_view s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c >= 0x7F) return true;
  return false;
}

// 127.a.b.c written as four decimal numbers.
bool IsLoopbackHost(std::string_view host) {
  int parts = 0;
  size_t i = 0;
  int first = -1;
  while (i <= host.size()) {
    size_t j = host.find('.', i);
    if (j == std::string_view::npos) j = host.size();
    std::string_view part = host.substr(i, j - i);
    if (part.empty() || part.size() > 3) return false;
    int v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    if (parts == 0) first = v;
    ++parts;
    i = j + 1;
  }
  return parts == 4 && first == 127;
}

int SettingSeconds(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n <= 0 || n > 3600) return fallback;
  return static_cast<int>(n);
}

std::string ConfigFilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/tessaly/chat.cfg";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.config/tessaly/chat.cfg";
  return {};
}

// url= and key= of the config file, when it is a regular file of this user
// that nobody else may read or write.
void ReadConfigFile(std::string* url, std::string* key) {
  const std::string path = ConfigFilePath();
  if (path.empty()) return;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 07777) != 0600 || st.st_size > 65536)
    return;
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd.get(), buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("url=")) *url = line.substr(4);
    else if (line.starts_with("key=")) *key = line.substr(4);
    pos = end + 1;
  }
}

}  // namespace

std::string ChatRequestUrl(const std::string& base) {
  std::string_view b = base;
  while (!b.empty() && b.back() == '/') b.remove_suffix(1);
  if (b.empty() || HasControlOrSpace(b)) return {};
  bool https;
  if (b.starts_with("https://")) {
    https = true;
    b.remove_prefix(8);
  } else if (b.starts_with("http://")) {
    https = false;
    b.remove_prefix(7);
  } else {
    return {};
  }
  // Scheme and host (and port) only: no user part, path, query or fragment.
  if (b.empty() || b.find_first_of("/?#@[\\") != std::string_view::npos) return {};
  std::string_view host = b.substr(0, b.find(':'));
  if (host.empty()) return {};
  if (const size_t colon = b.find(':'); colon != std::string_view::npos) {
    std::string_view port = b.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
      return {};
  }
  if (!https && !IsLoopbackHost(host)) return {};
  return std::string(https ? "https://" : "http://") + std::string(b) + kChatPath;
}

bool ChatKeyAcceptable(const std::string& key) { return !key.empty() && key.size() <= 4096 && !HasControlOrSpace(key); }

bool ResolveChatEndpoint(ChatEndpoint* out) {
  std::string url, key;
  const char* envUrl = std::getenv("TESSALY_CHAT_URL");
  const char* envKey = std::getenv("TESSALY_CHAT_KEY");
  if (envUrl && *envUrl) url = envUrl;
  if (envKey && *envKey) key = envKey;
  if (url.empty() || key.empty()) {
    std::string fileUrl, fileKey;
    ReadConfigFile(&fileUrl, &fileKey);
    if (url.empty()) url = fileUrl;
    if (key.empty()) key = fileKey;
  }
  out->url = ChatRequestUrl(url);
  out->key = ChatKeyAcceptable(key) ? key : std::string();
  out->connectTimeoutSec = SettingSeconds("TESSALY_CHAT_CONNECT_TIMEOUT", 10);
  out->stallTimeoutSec = SettingSeconds("TESSALY_CHAT_STALL_TIMEOUT", 60);
  return !out->url.empty() && !out->key.empty();
}
