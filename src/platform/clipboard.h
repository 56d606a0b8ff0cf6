// The desktop clipboard: text (GBK here, UTF-8 on the desktop), pictures
// (PNG bytes) and file lists with the copy or cut marker. In headless mode an
// in-memory clipboard stands in, which tests fill through clipboard_memory.
//
// The main thread never waits on another program here. What this program
// put on the clipboard is answered from its own copy for as long as it owns
// the clipboard; what another program holds is watched and read on worker
// threads (ClipboardReadLater). Only text may be read at once from another
// program, through SDL, which serves requests for our own clipboard while it
// waits for the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum ClipboardKindFlag : uint32_t { kClipboardText = 1, kClipboardImage = 2, kClipboardFiles = 4 };
enum DropEffect : uint32_t { kDropCopy = 1, kDropMove = 2 };

// The clipboard as one read found it: the first of the asked kinds it held
// (text before a picture before a file list), or kind 0.
struct ClipboardData {
  uint32_t kind = 0;               // one ClipboardKindFlag, or 0
  std::string text;                // GBK, up to its first NUL
  std::string png;                 // PNG bytes
  std::vector<std::string> files;  // GBK absolute paths in order
  uint32_t dropEffect = 0;         // kDropCopy or kDropMove with files
};

// Which kinds the clipboard holds, without reading them and without waiting:
// our own copy while we own the clipboard, else the kinds the watcher last
// learnt of the other program's clipboard (0 until it knows). A file list
// copied in a file manager also carries its paths as text; it counts as files
// only.
uint32_t ClipboardKinds();

// True when ClipboardRead answers every kind without another program:
// headless, or while this program owns the clipboard.
bool ClipboardAtHand();

// Reads the first of the `wanted` kinds the clipboard holds, at once. A
// picture or file list that another program holds is not read here (kind 0);
// ClipboardReadLater reads it. False when nothing was read.
bool ClipboardRead(uint32_t wanted, ClipboardData* out);

// Reads as ClipboardRead does, on a worker thread that may wait for the
// other program, and calls `done` on that thread with what it read.
void ClipboardReadLater(uint32_t wanted, std::function<void(ClipboardData)> done);

// False when the clipboard holds no text (an empty text is true and empty).
bool ClipboardGetText(std::string* gbk);
bool ClipboardSetText(std::string_view gbk);

bool ClipboardSetImagePng(const std::string& png);

// Parses a file list offered as x-special/gnome-copied-files (first line
// "copy" or "cut") or text/uri-list: file:// URIs only, percent-decoded,
// returned in GBK.
std::vector<std::string> ParseUriList(std::string_view text);

// The desktop side: watches the X display's clipboard from now on (called
// once the window's display is open; again does nothing).
void StartClipboardWatcher();
// Ends the watcher and closes its connections, before the X server or the
// program goes; the clipboard then answers from our own copy only.
void StopClipboardWatcher();

namespace clipboard_memory {
// Headless mode only: put a file list on the in-memory clipboard.
void SetFiles(const std::vector<std::string>& paths, uint32_t dropEffect);
void Clear();
}  // namespace clipboard_memory
