#include "storage/store_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/opener.h"
#include "platform/unique_fd.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"

namespace {

// As getimage: picture files larger than this are not read.
constexpr size_t kMaxPictureBytes = size_t{256} << 20;

// How the formats the store writes and peers send begin and end.
constexpr char kJpegStart[] = "\xFF\xD8\xFF";
constexpr char kJpegEnd[] = "\xFF\xD9";
constexpr char kPngStart[] = "\x89PNG\r\n\x1a\n";
constexpr char kPngEnd[] = "IEND\xAE\x42\x60\x82";

// Bytes [at, at + size) of an open file; false when they are not all there.
bool ReadAt(int fd, int64_t at, char* out, size_t size) {
  return ::pread(fd, out, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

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

bool StorePictureIsCut(std::string_view path) {
  const int64_t length = StoreFileLength(path);
  if (length < 0) return false;
  if (length == 0) return true;
  // A picture still queued is whole in the queue: only the disk's can be cut.
  if (QueuedStoreContent(OsPath(path)) != QueuedFile::kNothing) return false;
  UniqueFd fd(OpenFd(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  char head[8] = {};
  const size_t headSize = static_cast<size_t>(std::min<int64_t>(length, sizeof head));
  if (!ReadAt(fd.get(), 0, head, headSize)) return false;
  auto ends = [&](const char* end, size_t size) {
    char tail[8] = {};
    return length >= static_cast<int64_t>(size) &&
           ReadAt(fd.get(), length - static_cast<int64_t>(size), tail, size) &&
           std::memcmp(tail, end, size) == 0;
  };
  // A file cut inside the mark that begins it holds no more than the mark.
  if (std::memcmp(head, kJpegStart, std::min<size_t>(headSize, 3)) == 0)
    return headSize < 3 || !ends(kJpegEnd, 2);
  if (std::memcmp(head, kPngStart, headSize) == 0) return headSize < 8 || !ends(kPngEnd, 8);
  return false;
}

bool WholeJpegOfCutPicture(std::string_view path, std::string* jpeg) {
  IMAGE picture;
  if (ReadStoreImage(&picture, path) != kImageOk || picture.width() <= 0) return false;
  const std::vector<uint8_t> bytes = EncodeImage(picture, ImageFileFormat::kJpeg, 90);
  if (bytes.empty()) return false;
  jpeg->assign(bytes.begin(), bytes.end());
  return true;
}
