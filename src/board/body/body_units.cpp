#include "board/body/body_units.h"

namespace body_units {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

namespace {

// An item line at a line start: its marker, digits and line feed.
size_t ItemLineLength(std::string_view text, size_t at) {
  if (at != 0 && text[at - 1] != '\n') return 0;
  const std::string_view rest = text.substr(at);
  if (rest.size() < 7 || rest.substr(0, 2) != "**" || rest[5] != ':') return 0;
  const std::string_view kind = rest.substr(2, 3);
  if (kind != "img" && kind != "fle" && kind != "htp") return 0;
  size_t end = 6;
  while (end < rest.size() && end < 12 && rest[end] >= '0' && rest[end] <= '9') ++end;
  if (end == 6 || end >= rest.size() || rest[end] != '\n') return 0;
  return end + 1;
}

}  // namespace

Units Characters(std::string_view text) {
  Units units;
  units.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t n = ItemLineLength(text, at);
    if (n == 0) n = IsLead(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
    units.push_back(text.substr(at, n));
    at += n;
  }
  return units;
}

bool IsWordCharacter(std::string_view character) {
  if (character.size() != 1) return false;
  const unsigned char b = static_cast<unsigned char>(character[0]);
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

bool IsWord(std::string_view unit) { return IsWordCharacter(unit.substr(0, 1)); }

// Matched byte by byte, a word two sides changed would be taken apart and
// its pieces mixed with the other's, and stray digits would tie unrelated
// texts together: a merge matches words.
Units Words(std::string_view text) {
  const Units characters = Characters(text);
  Units words;
  words.reserve(characters.size());
  for (size_t k = 0; k < characters.size();) {
    size_t end = k + 1;
    if (IsWordCharacter(characters[k]))
      while (end < characters.size() && IsWordCharacter(characters[end])) ++end;
    const size_t from = static_cast<size_t>(characters[k].data() - text.data());
    const size_t to = static_cast<size_t>(characters[end - 1].data() - text.data()) + characters[end - 1].size();
    words.push_back(text.substr(from, to - from));
    k = end;
  }
  return words;
}

bool IsMark(std::string_view unit) {
  return unit.size() == 1 && !IsWord(unit) && !IsLead(static_cast<unsigned char>(unit[0])) && unit[0] != '\n' &&
         unit[0] != '\r';
}

std::string Joined(const Units& units, size_t from, size_t to) {
  std::string text;
  for (size_t k = from; k < to; ++k) text.append(units[k]);
  return text;
}

std::string_view Run(const Units& units, size_t from, size_t to) {
  if (from == to) return {};
  const char* first = units[from].data();
  return {first, static_cast<size_t>(units[to - 1].data() + units[to - 1].size() - first)};
}

bool Within(const Units& part, const Units& whole) {
  size_t k = 0;
  for (size_t i = 0; i < whole.size() && k < part.size(); ++i)
    if (whole[i] == part[k]) ++k;
  return k == part.size();
}

bool EndsWithWhole(std::string_view word, std::string_view part) {
  if (word.size() <= part.size() || word.substr(word.size() - part.size()) != part) return false;
  size_t at = 0;
  while (at < word.size() - part.size()) at += IsLead(static_cast<unsigned char>(word[at])) ? 2 : 1;
  return at == word.size() - part.size();
}

size_t FindWords(std::string_view text, std::string_view words, size_t from) {
  const auto inWord = [&](size_t at) {
    return at > 0 && at < text.size() && IsWordCharacter(text.substr(at - 1, 1)) && IsWordCharacter(text.substr(at, 1));
  };
  for (size_t at = text.find(words, from); at != std::string_view::npos; at = text.find(words, at + 1))
    if (!inWord(at) && !inWord(at + words.size())) return at;
  return std::string_view::npos;
}

}  // namespace body_units
