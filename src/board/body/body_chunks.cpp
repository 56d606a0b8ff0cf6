#include "board/body/body_chunks.h"

namespace body_chunks {

namespace {

bool EndsLine(std::string_view unit) { return !unit.empty() && unit.back() == '\n'; }

// A line holding nothing but its end ("\n", or "\r" and "\n").
bool EmptyLine(const Units& units, size_t from, size_t end) {
  return (end - from == 1 && units[from] == "\n") || (end - from == 2 && units[from] == "\r" && units[from + 1] == "\n");
}

}  // namespace

std::vector<size_t> Bounds(const Units& units, size_t from, size_t to, Grouping grouping) {
  std::vector<size_t> bounds{from};
  size_t line = from;
  for (size_t k = from; k < to; ++k) {
    if (!EndsLine(units[k])) continue;
    const bool ends = grouping == Grouping::kLines || EmptyLine(units, line, k + 1);
    line = k + 1;
    if (ends) bounds.push_back(k + 1);
  }
  if (bounds.back() != to) bounds.push_back(to);
  return bounds;
}

std::vector<std::string> Keys(const Units& units, const std::vector<size_t>& bounds) {
  std::vector<std::string> keys;
  keys.reserve(bounds.size());
  for (size_t g = 0; g + 1 < bounds.size(); ++g) {
    std::string key;
    // Each unit's length before its bytes: "ab" as one unit and as two
    // differ.
    for (size_t k = bounds[g]; k < bounds[g + 1]; ++k) {
      const size_t n = units[k].size();
      for (size_t rest = n; ; rest >>= 7) {
        key.push_back(static_cast<char>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0)));
        if (rest <= 0x7F) break;
      }
      key.append(units[k]);
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace body_chunks
