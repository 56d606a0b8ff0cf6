/*
 * Builds the chat service's JSON request body by copying the fixed head, escaping the text byte by
 * byte into one JSON string, and closing with the fixed tail.
 */
#include "assistant/chat_body.h"

namespace {

constexpr std::string_view kHead =
    "{\n"
    "            \"model\": \"lite\",\n"
    "            \"stream\": true,\n"
    "            \"temperature\": 1.2,\n"
    "            \"max_tokens\" : 4096,\n"
    "        "
    "\n    \"messages\": [{\"role\": \"user\", \"content\": \"";
constexpr std::string_view kTail = "\"}]\n}";

}  // namespace

std::string BuildChatBody(std::string_view utf8Text) {
  static const char kHex[] = "0123456789abcdef";
  std::string body;
  // The eighth is spare room for escapes; a text with more escapes only makes the string grow.
  body.reserve(kHead.size() + utf8Text.size() + utf8Text.size() / 8 + kTail.size());
  body += kHead;
  for (char ch : utf8Text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n': body += ' '; break;
      case '"': body += "\\\""; break;
      case '\\': body += "\\\\"; break;
      case '\b': body += "\\b"; break;
      case '\f': body += "\\f"; break;
      case '\r': body += "\\r"; break;
      case '\t': body += "\\t"; break;
      default:
        if (c < 0x20) {
          body += "\\u00";
          body += kHex[c >> 4];
          body += kHex[c & 15];
        } else {
          body += ch;
        }
    }
  }
  body += kTail;
  return body;
}
