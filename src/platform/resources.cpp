/*
 * Keeps one registered table of built-in images and looks entries up by a linear scan; getimage
 * decodes the entry it finds into an image. Registration swaps the table pointer and count under
 * g_lock.
 */
#include "platform/resources.h"

#include <cstring>
#include <mutex>

#include "platform/canvas_target.h"
#include "platform/codec.h"

namespace {

std::mutex g_lock;  // registration may come from another thread than loading
const ImageResource* g_table = nullptr;
size_t g_count = 0;

}  // namespace

void RegisterImageResources(const ImageResource* table, size_t count) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_table = table;
  g_count = table ? count : 0;
}

const ImageResource* FindImageResource(const char* type, const char* name) {
  if (!type || !name) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  for (size_t i = 0; i < g_count; ++i) {
    const ImageResource& r = g_table[i];
    // Entries with a null type or name are skipped; where names repeat, the first entry in the
    // table wins.
    if (r.type && r.name && std::strcmp(r.type, type) == 0 && std::strcmp(r.name, name) == 0) {
      return &r;
    }
  }
  return nullptr;
}

int getimage(PIMAGE img, const char* type, const char* name) {
  IMAGE* im = ResolveImage(img);
  if (!im) return kImageFormatError;
  const ImageResource* r = FindImageResource(type, name);
  if (r && r->data && DecodeImage(r->data, r->size, im)) return kImageOk;
  // On failure the image becomes one fully transparent pixel.
  im->Adopt(1, 1, std::vector<color_t>(1, 0x00000000));
  return kImageFormatError;
}
