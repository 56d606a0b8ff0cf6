/*
 * Builds image paths only from targets that IsSafeImageTarget accepts; that check splits the
 * target into components at '/' or '\'. Both path builders return an empty string for a refused
 * target.
 */
#include "board/cards/image_target.h"

#include <cstdint>
#include <string_view>

#include "platform/gbk.h"
#include "storage/object_key.h"

bool IsSafeImageTarget(const char* target, size_t fieldSize) {
  if (!target) return false;
  std::string_view text = FieldText(target, fieldSize);
  if (text.empty() || text[0] == '/' || text[0] == '\\') return false;
  if (text.size() >= 2 && text[1] == ':') return false;
  size_t componentStart = 0;
  // `i` runs up to text.size() inclusive so the last component is checked too. For example, "a/.."
  // is refused at the end.
  for (size_t i = 0; i <= text.size();) {
    bool end = i == text.size();
    if (end || text[i] == '/' || text[i] == '\\') {
      if (text.substr(componentStart, i - componentStart) == "..") return false;
      if (end) break;
      componentStart = ++i;
      continue;
    }
    i += GbkCharLength(text, i);
  }
  return true;
}

std::string ImageSourcePath(const char* target, size_t fieldSize) {
  if (!IsSafeImageTarget(target, fieldSize)) return {};
  return g_workspaceRoot + std::string(FieldText(target, fieldSize));
}

std::string ZoomedImagePath(const char* target, size_t fieldSize, int percent) {
  std::string source = ImageSourcePath(target, fieldSize);
  if (source.empty()) return {};
  return source + "_" + std::to_string(percent) + ".jpg";
}
