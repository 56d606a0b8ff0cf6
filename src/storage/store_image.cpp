#include "storage/store_image.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/opener.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"

namespace {

// As getimage: picture files larger than this are not read.
constexpr size_t kMaxPictureBytes = size_t{256} << 20;

}  // namespace

int ReadStoreImage(IMAGE* img, std::string_view path) {
  if (!img) return kImageIoError;
  std::string bytes;
  if (!ReadStoreFile(path, &bytes, kMaxPictureBytes)) return kImageIoError;
  return DecodeImage(bytes.data(), bytes.size(), img) ? kImageOk : kImageFormatError;
}

int CreateStoreJpeg(const IMAGE& img, std::string_view path, int quality) {
  const std::vector<uint8_t> bytes = EncodeImage(img, ImageFileFormat::kJpeg, quality);
  if (bytes.empty()) return kImageFormatError;
  return CreateFileWith(path, bytes.data(), bytes.size(), true) == CreateResult::kCreated
             ? kImageOk
             : kImageIoError;
}

void OpenStorePicture(std::string_view path) {
  WhenStoreFileTaken(OsPath(path), [target = std::string(path)] { OpenWithDesktop(target); });
}
