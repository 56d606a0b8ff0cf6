// Inside the clipboard module: one held copy of clipboard contents (the
// in-memory clipboard, or what this program last put on the desktop's), and
// the desktop side that clipboard.cpp hands to when not headless.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

struct ClipboardCopy {
  std::optional<std::string> text;
  std::optional<std::string> png;
  std::vector<std::string> files;
  uint32_t effect = 0;

  uint32_t Kinds() const {
    return (text ? kClipboardText : 0u) | (png ? kClipboardImage : 0u) |
           (files.empty() ? 0u : kClipboardFiles);
  }
  // The first wanted kind held, as ClipboardRead answers it.
  bool Read(uint32_t wanted, ClipboardData* out) const {
    *out = {};
    if ((wanted & kClipboardText) && text) {
      out->kind = kClipboardText;
      out->text = text->substr(0, text->find('\0'));
    } else if ((wanted & kClipboardImage) && png) {
      out->kind = kClipboardImage;
      out->png = *png;
    } else if ((wanted & kClipboardFiles) && !files.empty()) {
      out->kind = kClipboardFiles;
      out->files = files;
      out->dropEffect = effect;
    }
    return out->kind != 0;
  }
};

namespace clipboard_desktop {
uint32_t Kinds();
bool Owned();
bool Read(uint32_t wanted, ClipboardData* out);
void ReadLater(uint32_t wanted, std::function<void(ClipboardData)> done);
bool Set(ClipboardCopy copy);
}  // namespace clipboard_desktop
