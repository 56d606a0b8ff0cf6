// Where the chat service is and the credential it takes: TESSALY_CHAT_URL
// and TESSALY_CHAT_KEY, else url= and key= of tessaly/chat.cfg in the
// user's config folder (read only when it is the user's own file at mode
// 0600). The credential never leaves this struct except in the request's
// Authorization header; a refusal names the setting and the reason, never
// the credential.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kChatPath = "/v1/chat/completions";

struct ChatEndpoint {
  std::string url;  // the full request URL, path included
  std::string key;
  int connectTimeoutSec = 10;
  int stallTimeoutSec = 60;  // a stream that sends nothing this long ends
};

// Why a setting was refused.
enum ChatSettingFault : int32_t {
  kChatSettingOk = 0,
  kChatSettingMissing = 1,   // set nowhere
  kChatUrlScheme = 2,        // neither https:// nor http://
  kChatUrlPath = 3,          // a path, query or fragment after the host
  kChatUrlUserPart = 4,      // a user part before the host
  kChatUrlPlainHttp = 5,     // http to a host outside 127.0.0.0/8
  kChatUrlBadHost = 6,       // no host, or a port that is not a number
  kChatBadBytes = 7,         // spaces or control bytes
  kChatNotAscii = 8,         // bytes above 0x7F
  kChatKeyTooLong = 9,       // over 4096 bytes
  kChatFileNotRegular = 10,  // chat.cfg is a symbolic link or not a regular file
  kChatFileOwner = 11,       // chat.cfg belongs to another user
  kChatFileMode = 12,        // chat.cfg's mode is not 0600
  kChatFileTooLarge = 13,    // chat.cfg is over 64 KiB
  kChatFileUnreadable = 14,  // chat.cfg cannot be opened or read
};

enum class ChatSetting : uint8_t { kUrl, kKey, kFile };

struct ChatRefusal {
  ChatSetting setting = ChatSetting::kUrl;
  bool fromFile = false;  // url= or key= of chat.cfg rather than the environment
  ChatSettingFault fault = kChatSettingOk;
  uint32_t fileMode = 0;  // for kChatFileMode
};

// False when no usable address and key are set; then `refusals` (when
// given) says, for each setting, what was refused and why.
bool ResolveChatEndpoint(ChatEndpoint* out, std::vector<ChatRefusal>* refusals = nullptr);

// The request URL for a base of scheme and host (port allowed, trailing
// slashes dropped), or empty when the base is refused (why: the reason).
std::string ChatRequestUrl(const std::string& base, ChatSettingFault* why = nullptr);
// kChatSettingOk for a credential of printable, non-space ASCII only.
ChatSettingFault CheckChatKey(const std::string& key);

// The config file's path, empty without a config folder.
std::string ChatConfigPath();

// The refusals as the note that ends the answer (GBK, one line, no line
// feed) and as one line for standard error (plain ASCII and the file's path).
std::string ChatRefusalNote(const std::vector<ChatRefusal>& refusals);
std::string ChatRefusalMessage(const ChatRefusal& refusal);
