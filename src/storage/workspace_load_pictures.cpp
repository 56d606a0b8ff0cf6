// The load's check of the pictures kept in the workspace ("1\img\"): the
// pictures themselves and the scaled copies the cards make beside them.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "storage/store_image.h"
#include "storage/workspace_load_mend.h"

namespace {

// Every regular file of the picture folder, by its path in the store's
// form. The store names them in ASCII, so the names carry over as they are.
std::vector<std::string> PictureFiles() {
  namespace fs = std::filesystem;
  const std::string folder = g_workspaceRoot + "1\\img\\";
  std::vector<std::string> files;
  std::error_code error;
  const fs::path root(OsPath(folder));
  fs::recursive_directory_iterator it(root, error), end;
  for (; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    if (it->is_symlink(entryError) || !it->is_regular_file(entryError)) continue;
    std::string relative = fs::relative(it->path(), root, entryError).generic_string();
    if (entryError || relative.empty()) continue;
    for (char& c : relative)
      if (c == '/') c = '\\';
    files.push_back(folder + relative);
  }
  return files;
}

// A scaled copy a card made beside its picture ("x.jpg_preview.jpg",
// "x.jpg_150.jpg"): the card makes it again from the picture when it is
// not there.
bool IsScaledCopy(const std::string& path) { return path.find(".jpg_") != std::string::npos; }

// A cut picture is made whole from what it still shows, or, when nothing
// of it decodes, taken from its place (a card shows it as missing, as it
// did); a cut scaled copy goes, to be made again. The original is kept and
// the user to be told first. False when a mend could not be kept or written.
bool MendPicture(const std::string& path) {
  if (!StorePictureIsCut(path)) return true;
  std::string whole;
  const bool remade = !IsScaledCopy(path) && WholeJpegOfCutPicture(path, &whole);
  if (!BackUpBeforeRepair(path) || !RememberUntoldRepair(kUntoldFilesDamaged)) return false;
  if (remade) {
    if (!ReplaceFileWith(path, whole.data(), whole.size())) return false;
    NoteRepair("图片文件不完整，已按其中能显示的部分重写为完整的图片", path);
    return true;
  }
  RemoveStoreFile(path);
  NoteRepair(IsScaledCopy(path) ? "图片的缩放副本为空或不完整，已删除（显示时按原图重新生成）"
                                : "图片文件为空或不完整，没有能显示的部分，已移走",
             path);
  return true;
}

}  // namespace

LoadResult MendCutPictures() {
  bool written = true;
  for (const std::string& path : PictureFiles())
    if (!MendPicture(path)) written = false;
  return written ? kLoadDone : kLoadNotWritten;
}
