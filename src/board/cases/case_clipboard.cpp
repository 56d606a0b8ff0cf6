/*
 * Reads the platform clipboard into a ClipboardContent (text, a picture stored at once as a new
 * workspace JPEG, or a list of file paths) and writes text or a stored image back to it.
 * GetClipboardContent and GetClipboardContentThen fill a ClipboardData through ClipboardRead or
 * ClipboardReadLater. ContentOf then picks a converter by the data's kind. On the deferred path,
 * the conversion is posted to the main thread. A converted picture sets g_lastPastedImageKey and,
 * while g_peerCount is nonzero, queues a SEND_IMAGE event carrying its key.
 */
#include "board/cases/case_clipboard.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "board/cases/autosave_sync.h"
#include "board/state/main_thread_tasks.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/clipboard.h"
#include "platform/codec.h"
#include "storage/random.h"
#include "storage/store_image.h"

// Set only once the JPEG is written, so a picture that fails earlier leaves the previous key in
// place.
ObjectKey g_lastPastedImageKey{};

namespace {

// Copies the bytes and adds a NUL, using size + 1 bytes: "ab" becomes 'a', 'b', 0.
std::unique_ptr<char[]> HeapCopy(const std::string& text) {
  auto out = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(out.get(), text.data(), text.size());
  out[text.size()] = 0;
  return out;
}

// The clipboard picture as a new workspace JPEG; NONE when it cannot be.
ClipboardContent TakeClipboardPicture(const std::string& png) {
  ClipboardContent none;
  IMAGE picture;
  if (!DecodeImage(png.data(), png.size(), &picture)) return none;
  ObjectKey key{};
  MakeObjectKey(kKindCaseImage, &key);
  key.serial = NextSerial();
  std::string path;
  if (ObjectKeyToPath(kKindCaseImage, &path, &key, 0) != kPathBuilt) return none;
  // The path and its NUL must fit the kClipboardPathBytes buffer made below: a 259-byte path takes
  // 260 bytes, while a 260-byte path would need 261 and is refused.
  if (path.size() >= kClipboardPathBytes) return none;
  if (CreateStoreJpeg(picture, path) != kImageOk) return none;
  g_lastPastedImageKey = key;
  // If NewChangeEvent gives nothing, no event is queued, but the picture is still returned.
  if (g_peerCount != 0) {
    if (auto event = NewChangeEvent(SEND_IMAGE)) {
      event->key = key;
      QueueChangeEvent(std::move(event));
    }
  }
  ClipboardContent out;
  out.kind = kClipboardKindImage;
  // For a picture, count carries the new image's serial, not a length.
  out.count = key.serial;
  out.data = std::make_unique<char[]>(kClipboardPathBytes);
  std::memcpy(out.data.get(), path.c_str(), path.size() + 1);
  return out;
}

ClipboardContent TakeClipboardFiles(const std::vector<std::string>& paths, uint32_t effect) {
  ClipboardContent none;
  // The drop effect must include copy or move; any other effect refuses the whole list.
  if ((effect & (kDropCopy | kDropMove)) == 0) return none;
  std::string text;
  int32_t taken = 0;
  for (const std::string& p : paths) {
    // Only taken paths count toward the limit. With three empty paths among the first 33, all 33
    // are read before 30 are taken.
    if (taken == kClipboardMaxFiles) break;
    if (p.empty() || p.size() >= kClipboardPathBytes) continue;  // cannot name a file here
    text += p;
    text += '\n';
    ++taken;
  }
  // Every path was skipped, or the list was empty, so the result is NONE.
  if (taken == 0) return none;
  ClipboardContent out;
  out.kind = kClipboardKindFiles;
  out.count = taken;
  out.data = HeapCopy(text);
  return out;
}

ClipboardContent ContentOf(const ClipboardData& data) {
  switch (data.kind) {
    case kClipboardText: {
      ClipboardContent out;
      if (data.text.empty()) return out;
      out.kind = kClipboardKindText;
      // The byte size of the text, not a count of characters.
      out.count = static_cast<int32_t>(data.text.size());
      out.data = HeapCopy(data.text);
      return out;
    }
    case kClipboardImage:
      return TakeClipboardPicture(data.png);
    case kClipboardFiles:
      return TakeClipboardFiles(data.files, data.dropEffect);
    default:
      return {};
  }
}

constexpr uint32_t kAllKinds = kClipboardText | kClipboardImage | kClipboardFiles;

}  // namespace

int32_t PutClipboardText(const ClipboardContent& content) {
  if (content.kind != kClipboardKindText || !content.data) return 0;
  // strnlen stops at count bytes, so a buffer without a NUL is not read past count.
  ClipboardSetText(std::string_view(content.data.get(), strnlen(content.data.get(), content.count)));
  return 0;
}

ClipboardContent GetClipboardContent(int32_t mode) {
  // Text another program holds may keep SDL waiting for its answer.
  if (!ClipboardAtHand()) SaveDirtyCards();
  ClipboardData data;
  // Mode -1 asks only for text. Any other mode asks for all three kinds, and ContentOf takes
  // whichever kind the read produced.
  ClipboardRead(mode == -1 ? uint32_t{kClipboardText} : kAllKinds, &data);
  return ContentOf(data);
}

void GetClipboardContentThen(std::function<void(ClipboardContent)> use) {
  if (ClipboardAtHand()) {
    ClipboardData data;
    ClipboardRead(kAllKinds, &data);
    use(ContentOf(data));
    return;
  }
  SaveDirtyCards();
  ClipboardReadLater(kAllKinds, [use = std::move(use)](ClipboardData data) {
    // The picture becomes a workspace file on the main thread, which owns
    // the store and the keys.
    PostMainThreadTask([use, data = std::move(data)] { use(ContentOf(data)); });
  });
}

ClipboardKind PeekClipboardKind() {
  const uint32_t kinds = ClipboardKinds();
  // Text is checked before a picture, and a picture before files, so a clipboard offering both
  // text and a picture reports text.
  if (kinds & kClipboardText) return kClipboardKindText;
  if (kinds & kClipboardImage) return kClipboardKindImage;
  if (kinds & kClipboardFiles) return kClipboardKindFiles;
  return kClipboardKindNone;
}

int32_t CopyImageToClipboard(const char* imagePath) {
  if (!imagePath) return 0;
  IMAGE picture;
  if (ReadStoreImage(&picture, imagePath) != kImageOk) return 0;
  std::vector<uint8_t> png = EncodeImage(picture, ImageFileFormat::kPng);
  if (png.empty()) return 0;
  return ClipboardSetImagePng(std::string(png.begin(), png.end())) ? 1 : 0;
}

int32_t IsImageFileName(const char* path) {
  if (!path) return 0;
  const size_t n = std::strlen(path);
  for (const char* ext : {".bmp", ".jpg", ".png", ".gif", ".jpeg"}) {
    const size_t e = std::strlen(ext);
    // Compares the last e characters ignoring case, so "Photo.JPEG" matches ".jpeg". The n >= e
    // test keeps a name shorter than the extension from being read before its start.
    if (n >= e && strcasecmp(path + n - e, ext) == 0) return 1;
  }
  return 0;
}
