// Pieces of the program's start and end: the command line, the window's
// place, the scratch folder, the updater's place and the export dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dirs.h"
#include "platform/file_dialog.h"
#include "platform/files.h"
#include "shell/commands/export_image_dialog.h"
#include "shell/entry/program_entry.h"
#include "shell/entry/updater_launch.h"
#include "shell/entry/window_geometry.h"
#include "storage/scratch_folder.h"
#include "temp_folder.h"

namespace {

// Only a second argument that is exactly "-test" turns test mode on: case, a suffix or a later
// position all fail, while arguments after it are ignored.
TEST(ProgramParts, OnlyAnExactTestArgumentCounts) {
  auto run = [](std::vector<std::string> args) {
    std::vector<char*> argv;
    // The args vector is a by-value copy, so data() gives writable pointers that stay valid until
    // the call returns; argc comes from the size and there is no trailing null pointer.
    for (auto& a : args) argv.push_back(a.data());
    return IsTestModeArgument(static_cast<int>(argv.size()), argv.data());
  };
  EXPECT_TRUE(run({"tessaly", "-test"}));
  EXPECT_TRUE(run({"tessaly", "-test", "more"}));
  EXPECT_FALSE(run({"tessaly"}));
  EXPECT_FALSE(run({"tessaly", "-Test"}));
  EXPECT_FALSE(run({"tessaly", "-test1"}));
  EXPECT_FALSE(run({"tessaly", "x", "-test"}));
}

TEST(ProgramParts, MainWindowPlacement) {
  struct Case {
    int savedW, savedH, workW, workH;
    int x, y, w, h;
    bool store, origin;
  };
  // A saved size that fits is centred by half the spare room, so 1600x900 in 1920x1040 gives x =
  // 320 / 2 = 160 and y = 140 / 2 = 70. A size too large in either direction, or a zero width,
  // fills the work area instead.
  const Case cases[] = {
      {1600, 900, 1920, 1040, 160, 70, 1600, 900, false, false},
      {1601, 900, 1920, 1041, 159, 70, 1601, 900, false, false},  // odd halves truncate
      {1921, 900, 1920, 1040, 0, 0, 1920, 1040, true, true},      // one pixel too wide
      {1600, 1041, 1920, 1040, 0, 0, 1920, 1040, true, true},
      {0, 900, 1920, 1040, 0, 0, 1920, 1040, true, false},        // never saved
      {1920, 1040, 1920, 1040, 0, 0, 1920, 1040, false, false},   // exactly the work area
  };
  for (const Case& c : cases) {
    MainWindowGeometry g = ChooseMainWindowGeometry(c.savedW, c.savedH, c.workW, c.workH);
    // The saved size in the message tells which row failed.
    EXPECT_EQ(g.x, c.x) << c.savedW << "x" << c.savedH;
    EXPECT_EQ(g.y, c.y) << c.savedW << "x" << c.savedH;
    EXPECT_EQ(g.width, c.w);
    EXPECT_EQ(g.height, c.h);
    EXPECT_EQ(g.storeSize, c.store);
    EXPECT_EQ(g.placeAtOrigin, c.origin);
  }
}

TEST(ProgramParts, ScratchFolderIsPrivate) {
  // The old XDG_RUNTIME_DIR is kept so the end of the test can put it back.
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = before ? before : "";
  TempFolder folder("tessaly-scratch");  // made closed to others
  const std::string& root = folder.path();
  ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);

  // The folder is made under the runtime directory with a fixed name and mode 0700, and its path
  // with a trailing slash is left in g_scratchDir.
  ASSERT_EQ(CreateScratchFolder(), 0);
  EXPECT_EQ(g_scratchDir, root + "/{0319-0407-0119-0418-dc85ec87209e}/");
  struct stat st;
  ASSERT_EQ(::stat(g_scratchDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A folder of that name that others can write to is not used.
  ASSERT_EQ(::chmod(g_scratchDir.c_str(), 0777), 0);
  // Failure returns -1 and clears g_scratchDir, so no caller keeps using a rejected path.
  EXPECT_EQ(CreateScratchFolder(), -1);
  EXPECT_TRUE(g_scratchDir.empty());
  // Nor a file or a link in its place.
  std::filesystem::remove_all(root + "/{0319-0407-0119-0418-dc85ec87209e}");
  // A symlink with the folder's name is refused even though its target exists.
  ASSERT_EQ(::symlink("/tmp", (root + "/{0319-0407-0119-0418-dc85ec87209e}").c_str()), 0);
  EXPECT_EQ(CreateScratchFolder(), -1);

  if (before) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

// The updater's path comes from the executable's folder, not from the working directory, so
// changing into another folder leaves it unchanged.
TEST(ProgramParts, UpdaterIsTakenBesideOurExecutable) {
  const std::string here = std::filesystem::current_path().string();
  TempFolder elsewhere("updater_cwd");
  ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
  EXPECT_EQ(UpdaterPath(), ExecutableDir() + "/update");
  EXPECT_NE(UpdaterPath(), elsewhere.path() + "/update");
  ASSERT_EQ(::chdir(here.c_str()), 0);
}

TEST(ProgramParts, ExportDialog) {
  // This drains requests from earlier dialogs, so the count below only covers the two calls here.
  file_dialog_memory::TakeRequests();
  std::string path = "*.jpg";
  file_dialog_memory::PushAnswer(std::nullopt);
  // A cancelled dialog returns false and leaves the path as it was.
  EXPECT_FALSE(ChooseExportImageFile(0, &path));
  EXPECT_EQ(path, "*.jpg");
  file_dialog_memory::PushAnswer("/tmp/图.jpg");
  EXPECT_TRUE(ChooseExportImageFile(0, &path));
  EXPECT_EQ(path, "/tmp/图.jpg");
  auto requests = file_dialog_memory::TakeRequests();
  ASSERT_EQ(requests.size(), 2u);
  // Only the first request is checked: a save dialog that confirms overwrites, seeded with the
  // path's name and one filter.
  EXPECT_TRUE(requests[0].save);
  EXPECT_TRUE(requests[0].confirmOverwrite);
  EXPECT_EQ(requests[0].title, "导出图片");
  EXPECT_EQ(requests[0].initialName, "*.jpg");
  ASSERT_EQ(requests[0].filters.size(), 1u);
  EXPECT_EQ(requests[0].filters[0].patterns, "*.jpg;*.bmp");
}

}  // namespace
