// The clipboard as the card bodies and editors see it: text, a picture
// (made at once into a JPEG image of the open workspace) and file lists,
// over the platform clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "storage/object_key.h"

enum ClipboardKind : int32_t {
  kClipboardKindText = 1,
  kClipboardKindImage = 2,
  kClipboardKindFiles = 15,
  kClipboardKindNone = -1,
};

inline constexpr int32_t kClipboardMaxFiles = 30;
inline constexpr int32_t kClipboardPathBytes = 260;

struct ClipboardContent {
  int32_t kind = kClipboardKindNone;
  // TEXT: text bytes; IMAGE: the new image's serial; FILES: number of paths.
  int32_t count = 0;
  // TEXT: NUL-terminated text; IMAGE: absolute path of the JPEG; FILES:
  // absolute paths, each followed by a line feed. Null for NONE.
  std::unique_ptr<char[]> data;
};

// The key of the image last made from a clipboard picture.
extern ObjectKey g_lastPastedImageKey;

// Puts data (count bytes) on the clipboard as text when kind is TEXT;
// any other kind changes nothing. Always 0.
int32_t PutClipboardText(const ClipboardContent& content);

// mode -1: text only; otherwise text, else a picture, else a file list.
// An empty text gives NONE and hides whatever else is there. A picture
// that cannot be decoded or written as JPEG gives NONE (no key, no file,
// no event). A file list gives at most 30 paths and is refused unless it
// was copied or cut.
// Waits on no other program: text another program holds comes through SDL
// (dirty cards are saved first), its picture or file list is not read here
// (NONE); GetClipboardContentThen reads those.
ClipboardContent GetClipboardContent(int32_t mode);

// GetClipboardContent(0) for the main thread that must not wait: `use` runs
// at once when this program owns the clipboard, else the dirty cards are
// saved, a worker reads the other program's clipboard, and `use` runs on the
// main thread (a posted task) when the answer comes.
void GetClipboardContentThen(std::function<void(ClipboardContent)> use);

// What GetClipboardContent(0) would try first, without reading it or
// waiting.
ClipboardKind PeekClipboardKind();

// Puts the image file on the clipboard as a picture: 1 done, 0 not.
int32_t CopyImageToClipboard(const char* imagePath);

// 1 when the name ends in .bmp, .jpg, .png, .gif or .jpeg (any letter case).
int32_t IsImageFileName(const char* path);
