/*
 * Finds the chat service's address and credential and turns each refusal into readable text.
 * ResolveChatEndpoint takes each setting from the environment and reads chat.cfg only for a
 * setting the environment leaves empty. The file is read only after checks on the very file
 * descriptor it opened. The base address and the key are validated apart. Every refusal becomes a
 * ChatRefusal record, which ChatRefusalNote renders as one GBK line for the conversation and
 * ChatRefusalMessage as one ASCII line for standard error.
 */
#include "assistant/chat_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/unique_fd.h"

namespace {

// kChatBadBytes for a space or control byte, kChatNotAscii for a byte
// above 0x7F, else kChatSettingOk.
ChatSettingFault CheckBytes(std::string_view s) {
  for (unsigned char c : s) {
    // The first offending byte decides: a space or control byte gives kChatBadBytes, even when a
    // later byte is above 0x7F.
    if (c <= 0x20 || c == 0x7F) return kChatBadBytes;
    if (c > 0x7F) return kChatNotAscii;
  }
  return kChatSettingOk;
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
  // Only a whole decimal from 1 to 3600 counts. "30s", "0" or an overflowing value falls back,
  // since strtol gives LONG_MAX, which is above 3600.
  if (*end != '\0' || n <= 0 || n > 3600) return fallback;
  return static_cast<int>(n);
}

// Reads url= and key= of the config file when it is a regular file of this
// user that nobody else may read or write; a missing file is no refusal.
void ReadConfigFile(std::string* url, std::string* key, std::vector<ChatRefusal>* refusals) {
  const std::string path = ChatConfigPath();
  if (path.empty()) return;
  const auto refuse = [refusals](ChatSettingFault fault, uint32_t mode = 0) {
    refusals->push_back({ChatSetting::kFile, true, fault, mode});
  };
  // O_NOFOLLOW makes a symbolic link as the last component fail with ELOOP. O_NONBLOCK keeps the
  // open of a FIFO from blocking before fstat rejects it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) {
    // ENOENT and ENOTDIR mean no file, which is no refusal.
    if (errno == ELOOP) refuse(kChatFileNotRegular);
    else if (errno != ENOENT && errno != ENOTDIR) refuse(kChatFileUnreadable);
    return;
  }
  struct stat st;
  // The checks use fstat on the open descriptor, so they concern the same file that is read next.
  if (::fstat(fd.get(), &st) != 0) return refuse(kChatFileUnreadable);
  if (!S_ISREG(st.st_mode)) return refuse(kChatFileNotRegular);
  if (st.st_uid != ::geteuid()) return refuse(kChatFileOwner);
  // The mode must be exactly 0600; a setuid, setgid or sticky bit also fails, for example 0644 or
  // 04600.
  if ((st.st_mode & 07777) != 0600) return refuse(kChatFileMode, st.st_mode & 07777);
  if (st.st_size > 65536) return refuse(kChatFileTooLarge);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd.get(), buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  if (n < 0) return refuse(kChatFileUnreadable);
  size_t pos = 0;
  // Lines are split on line feeds with one trailing CR dropped. Only lines beginning exactly with
  // "url=" or "key=" count, with no trimming, and a later line overrides an earlier one.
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

// What each fault means, on screen (GBK) and on standard error.
struct FaultText {
  const char* note;
  const char* message;
};

FaultText TextOf(ChatSettingFault fault) {
  switch (fault) {
    case kChatSettingMissing: return {"未设置", "is not set"};
    case kChatUrlScheme: return {"不是 https:// 或 http:// 地址", "is not an https:// or http:// address"};
    case kChatUrlPath:
      return {"含有路径、查询或片段（只写协议、主机和端口）",
              "has a path, query or fragment (give scheme, host and port only)"};
    case kChatUrlUserPart: return {"含有用户名部分", "has a user part before the host"};
    case kChatUrlPlainHttp:
      return {"用 http 连接非本机主机（只有 127.x.x.x 可用 http，其余须用 https）",
              "uses http to a host outside 127.0.0.0/8 (use https)"};
    case kChatUrlBadHost: return {"的主机或端口无效", "has no valid host or port"};
    case kChatBadBytes: return {"含有空格或控制字符", "holds spaces or control characters"};
    case kChatNotAscii: return {"含有非 ASCII 字符", "holds characters outside ASCII"};
    case kChatKeyTooLong: return {"过长", "is longer than 4096 bytes"};
    case kChatFileNotRegular: return {"是符号链接或不是普通文件", "is a symbolic link or not a regular file"};
    case kChatFileOwner: return {"不属于当前用户", "belongs to another user"};
    case kChatFileMode: return {"的权限不是 0600", "has a mode other than 0600"};
    case kChatFileTooLarge: return {"过大", "is larger than 64 KiB"};
    case kChatFileUnreadable: return {"无法读取", "cannot be read"};
    case kChatSettingOk: break;
  }
  // kChatSettingOk has no text; both strings are empty.
  return {"", ""};
}

// Why a base address is refused; kChatSettingOk when it is scheme, host
// and port only, and plain http only to 127.0.0.0/8.
ChatSettingFault CheckChatBase(std::string_view b) {
  if (b.empty()) return kChatSettingMissing;
  if (const ChatSettingFault bytes = CheckBytes(b); bytes != kChatSettingOk) return bytes;
  const bool https = b.starts_with("https://");
  if (https) b.remove_prefix(8);
  else if (b.starts_with("http://")) b.remove_prefix(7);
  else return kChatUrlScheme;
  const size_t rest = b.find_first_of("/?#");
  // Only an @ before the first /, ? or # counts as a user part, so that fault is reported ahead of
  // the path.
  if (b.substr(0, rest).find('@') != std::string_view::npos) return kChatUrlUserPart;
  if (rest != std::string_view::npos) return kChatUrlPath;
  // Square brackets are refused, so an IPv6 literal host is refused; so is any backslash.
  if (b.find_first_of("[\\") != std::string_view::npos) return kChatUrlBadHost;
  const size_t colon = b.find(':');
  const std::string_view host = b.substr(0, colon);
  if (host.empty()) return kChatUrlBadHost;
  if (colon != std::string_view::npos) {
    const std::string_view port = b.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
      return kChatUrlBadHost;
  }
  if (!https && !IsLoopbackHost(host)) return kChatUrlPlainHttp;
  return kChatSettingOk;
}

}  // namespace

std::string ChatConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME or HOME counts; a relative one is passed over.
  if (xdg && *xdg == '/') return std::string(xdg) + "/tessaly/chat.cfg";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.config/tessaly/chat.cfg";
  return {};
}

std::string ChatRequestUrl(const std::string& base, ChatSettingFault* why) {
  std::string_view b = base;
  while (!b.empty() && b.back() == '/') b.remove_suffix(1);
  const ChatSettingFault fault = CheckChatBase(b);
  if (why) *why = fault;
  if (fault != kChatSettingOk) return {};
  return std::string(b) + kChatPath;
}

ChatSettingFault CheckChatKey(const std::string& key) {
  // Empty is tested before length, and length before bytes, so a 5000-byte key with spaces reports
  // as too long.
  if (key.empty()) return kChatSettingMissing;
  if (key.size() > 4096) return kChatKeyTooLong;
  return CheckBytes(key);
}

bool ResolveChatEndpoint(ChatEndpoint* out, std::vector<ChatRefusal>* refusals) {
  std::vector<ChatRefusal> found;
  std::string url, key;
  const char* envUrl = std::getenv("TESSALY_CHAT_URL");
  const char* envKey = std::getenv("TESSALY_CHAT_KEY");
  if (envUrl && *envUrl) url = envUrl;
  if (envKey && *envKey) key = envKey;
  // A non-empty environment value wins for its own setting; the file fills only the settings left
  // empty.
  const bool urlFromFile = url.empty(), keyFromFile = key.empty();
  bool fileRefused = false;
  if (urlFromFile || keyFromFile) {
    std::string fileUrl, fileKey;
    ReadConfigFile(&fileUrl, &fileKey, &found);
    // Any refusal of the file itself counts here, since found is still empty before the file is
    // read.
    fileRefused = !found.empty();
    if (urlFromFile) url = fileUrl;
    if (keyFromFile) key = fileKey;
  }
  ChatSettingFault urlFault = kChatSettingOk;
  out->url = ChatRequestUrl(url, &urlFault);
  const ChatSettingFault keyFault = CheckChatKey(key);
  // A refused key is never kept in the endpoint.
  out->key = keyFault == kChatSettingOk ? key : std::string();
  // A refused file explains what it would have given; "not set" would not.
  if (urlFault != kChatSettingOk && !(urlFault == kChatSettingMissing && fileRefused))
    found.push_back({ChatSetting::kUrl, urlFromFile, urlFault});
  if (keyFault != kChatSettingOk && !(keyFault == kChatSettingMissing && fileRefused))
    found.push_back({ChatSetting::kKey, keyFromFile, keyFault});
  out->connectTimeoutSec = SettingSeconds("TESSALY_CHAT_CONNECT_TIMEOUT", 10);
  out->stallTimeoutSec = SettingSeconds("TESSALY_CHAT_STALL_TIMEOUT", 60);
  // Refusals are copied out even on success, as an empty list when nothing was refused.
  if (refusals) *refusals = found;
  // True only when both the URL and the key passed their checks; a refused value is left empty.
  return !out->url.empty() && !out->key.empty();
}

std::string ChatRefusalNote(const std::vector<ChatRefusal>& refusals) {
  std::string note = "[助手服务的设置不可用，问题没有发送：";
  for (size_t i = 0; i < refusals.size(); ++i) {
    const ChatRefusal& r = refusals[i];
    // Refusals are joined with a full-width semicolon and closed with a bracket, on one line.
    if (i > 0) note += "；";
    // A file refusal names chat.cfg. A missing setting names both places it may come from. Any
    // other refusal names the exact place the value came from.
    if (r.setting == ChatSetting::kFile) {
      note += "chat.cfg ";
    } else if (r.fault == kChatSettingMissing) {
      note += r.setting == ChatSetting::kUrl ? "地址（TESSALY_CHAT_URL 或 chat.cfg 的 url=）"
                                             : "密钥（TESSALY_CHAT_KEY 或 chat.cfg 的 key=）";
    } else if (r.fromFile) {
      note += r.setting == ChatSetting::kUrl ? "chat.cfg 的 url= " : "chat.cfg 的 key= ";
    } else {
      note += r.setting == ChatSetting::kUrl ? "TESSALY_CHAT_URL " : "TESSALY_CHAT_KEY ";
    }
    note += TextOf(r.fault).note;
    if (r.fault == kChatFileMode) {
      char mode[32];
      // The mode is shown in octal with four digits, such as 0644, so the user can see what to
      // change.
      std::snprintf(mode, sizeof mode, "（现为 %04o）", r.fileMode);
      note += mode;
    }
  }
  return note + "]";
}

std::string ChatRefusalMessage(const ChatRefusal& r) {
  std::string setting;
  if (r.setting == ChatSetting::kFile) {
    setting = ChatConfigPath();
  } else if (r.fault == kChatSettingMissing) {
    setting = r.setting == ChatSetting::kUrl ? "address (TESSALY_CHAT_URL or url= in chat.cfg)"
                                             : "key (TESSALY_CHAT_KEY or key= in chat.cfg)";
  } else if (r.fromFile) {
    // The message names the full config path, while the on-screen note names only chat.cfg.
    setting = (r.setting == ChatSetting::kUrl ? "url= in " : "key= in ") + ChatConfigPath();
  } else {
    setting = r.setting == ChatSetting::kUrl ? "TESSALY_CHAT_URL" : "TESSALY_CHAT_KEY";
  }
  std::string message = "chat service setting refused: " + setting + " " + TextOf(r.fault).message;
  if (r.fault == kChatFileMode) {
    char mode[32];
    std::snprintf(mode, sizeof mode, " (it is %04o)", r.fileMode);
    message += mode;
  }
  return message;
}
