// GIF through giflib, first frame only, read record by record so that the
// frame's size is checked before anything is allocated for it.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/codec_formats.h"

namespace {

// Holds the bytes giflib pulls through ReadFromMemory; pos counts the bytes handed out and never
// goes past size.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int wanted) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  // A negative request copies nothing, and a request past the end is cut short: 10 wanted with 3
  // left gives 3.
  size_t n = std::min(static_cast<size_t>(std::max(wanted, 0)), r->size - r->pos);
  std::memcpy(buffer, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// Rows of an interlaced frame arrive in four passes.
struct Pass {
  int start, step;
};
// An interlaced frame stores rows 0, 8, 16…, then 4, 12…, then 2, 6…, then the odd rows, so the
// passes walk the rows in file order.
constexpr Pass kInterlaced[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr Pass kSequential[] = {{0, 1}};

bool ReadFrame(GifFileType* gif, int transparent, DecodedImage* out) {
  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0 || !DecodeSizeAllowed(desc.Width, desc.Height)) {
    return false;
  }
  // The picture is the logical screen; a file without one is its frame.
  int width = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
  int height = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
  if (!DecodeSizeAllowed(width, height)) return false;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  // Pixels start fully transparent, so areas outside the frame and transparent indices stay clear.
  std::vector<color_t> pixels(static_cast<size_t>(width) * height, 0x00000000);
  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  bool interlaced = desc.Interlace;
  const Pass* passes = interlaced ? kInterlaced : kSequential;
  const int passCount = interlaced ? 4 : 1;
  for (int p = 0; p < passCount; ++p) {
    for (int row = passes[p].start; row < desc.Height; row += passes[p].step) {
      // Each line is read before clipping is checked, because giflib hands out the lines in order
      // and none may be skipped.
      if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
      const int y = desc.Top + row;
      if (y < 0 || y >= height) continue;
      color_t* dst = pixels.data() + static_cast<size_t>(y) * width;
      for (int i = 0; i < desc.Width; ++i) {
        const int x = desc.Left + i;
        if (x < 0 || x >= width) continue;
        const int index = line[static_cast<size_t>(i)];
        // Indices past the palette stay clear, like the transparent one.
        if (index == transparent || !map || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        dst[x] = ArgbColor(255, c.Red, c.Green, c.Blue);
      }
    }
  }
  out->width = width;
  out->height = height;
  out->pixels = std::move(pixels);
  return true;
}

bool ReadFirstFrame(GifFileType* gif, DecodedImage* out) {
  // -1 matches no pixel index, so every index is drawn unless a graphic control block names one.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
      // Graphic control: flags byte, delay (2 bytes), transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        // Bit 0 of the flags byte marks the transparent index as valid; ext[0] is the block's
        // length byte, so ext[4] is its fourth data byte.
        transparent = (ext[1] & 0x01) ? ext[4] : -1;
      }
      // The remaining sub-blocks must be drained before the next record type can be read.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
      }
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
      return ReadFrame(gif, transparent, out);
    } else if (type == TERMINATE_RECORD_TYPE) {
      // A file that ends before any image descriptor gives no picture.
      return false;
    }
  }
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, DecodedImage* out) {
  MemoryReader reader{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (!gif) return false;
  bool ok = ReadFirstFrame(gif, out);
  // Closes the file whether or not the frame decoded; the close error is not checked.
  DGifCloseFile(gif, &error);
  return ok;
}
