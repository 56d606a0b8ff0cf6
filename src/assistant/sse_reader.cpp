/*
 * Handles one complete line. An empty line ends an event only when data has arrived. A "data" line
 * adds its value, minus one leading space, plus LF. Comments and other fields are ignored.
 */
#include "assistant/sse_reader.h"

bool SseReader::Line(std::string_view line) {
  if (line.empty()) {
    if (!hasData_) return false;
    return true;
  }
  if (line[0] == ':') return false;  // a comment
  const size_t colon = line.find(':');
  const std::string_view field = line.substr(0, colon);
  if (field != "data") return false;
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
  data_.append(value);
  data_.push_back('\n');
  hasData_ = true;
  return false;
}
