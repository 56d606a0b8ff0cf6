// The request body the chat service takes: one user message with the
// conversation's text, asking for a stream.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 text with every line feed turned into a space, as the content
// of a JSON string (quotes, backslashes and control bytes escaped), inside
// the fixed body.
std::string BuildChatBody(std::string_view utf8Text);
