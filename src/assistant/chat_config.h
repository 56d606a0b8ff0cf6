// Where the chat service is and the credential it takes: TESSALY_CHAT_URL
// and TESSALY_CHAT_KEY, else url= and key= of tessaly/chat.cfg in the
// user's config folder (read only when it is the user's own file at mode
// 0600). The credential never leaves this struct except in the request's
// Authorization header.
#pragma once

#include <string>

inline constexpr const char* kChatPath = "/v1/chat/completions";

struct ChatEndpoint {
  std::string url;  // the full request URL, path included
  std::string key;
  int connectTimeoutSec = 10;
  int stallTimeoutSec = 60;  // a stream that sends nothing this long ends
};

// False when no usable address and key are set (missing, or refused: not
// https and not http to 127.0.0.0/8, control bytes, a user part, a query).
bool ResolveChatEndpoint(ChatEndpoint* out);

// The request URL for a base of scheme and host (port allowed, trailing
// slashes dropped), or empty when the base is refused.
std::string ChatRequestUrl(const std::string& base);
// True for a credential of printable, non-space ASCII only.
bool ChatKeyAcceptable(const std::string& key);
