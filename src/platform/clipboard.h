// The desktop clipboard: text (GBK here, UTF-8 on the desktop), pictures
// (PNG bytes) and file lists with the copy or cut marker. In headless mode an
// in-memory clipboard stands in, which tests fill through clipboard_memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum ClipboardKindFlag : uint32_t { kClipboardText = 1, kClipboardImage = 2, kClipboardFiles = 4 };
enum DropEffect : uint32_t { kDropCopy = 1, kDropMove = 2 };

// Which kinds the clipboard holds, without reading them. A file list copied
// in a file manager also carries its paths as text; it counts as files only.
uint32_t ClipboardKinds();

// False when the clipboard holds no text (an empty text is true and empty).
bool ClipboardGetText(std::string* gbk);
bool ClipboardSetText(std::string_view gbk);

bool ClipboardGetImagePng(std::string* png);
bool ClipboardSetImagePng(const std::string& png);

// GBK absolute paths in order; dropEffect is kDropCopy or kDropMove.
bool ClipboardGetFiles(std::vector<std::string>* paths, uint32_t* dropEffect);

// Parses a file list offered as x-special/gnome-copied-files (first line
// "copy" or "cut") or text/uri-list: file:// URIs only, percent-decoded,
// returned in GBK.
std::vector<std::string> ParseUriList(std::string_view text);

namespace clipboard_memory {
// Headless mode only: put a file list on the in-memory clipboard.
void SetFiles(const std::vector<std::string>& paths, uint32_t dropEffect);
void Clear();
}  // namespace clipboard_memory
