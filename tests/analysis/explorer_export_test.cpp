// The explorer's image export, driven as the command drives it: a path from
// the (headless) save dialog handed to the export.
#include <filesystem>

#include "explorer_fixture.h"
#include "platform/file_dialog.h"
#include "platform/files.h"

namespace analysistest {
namespace {

class Export : public ExplorerTest {
 protected:
  void OneCase() {
    Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "Single");
    OpenExplorerForCase(Case(0));
    E().view = MEMORY;
  }
  // The command's steps: the save dialog, then the export of its answer.
  int ExportThroughDialog(const std::string& path) {
    file_dialog_memory::PushAnswer(path);
    FileDialogRequest request;
    request.save = true;
    std::optional<std::string> chosen = RunFileDialog(request);
    file_dialog_memory::TakeRequests();
    return chosen ? ExportExplorerImage(*chosen) : kExportFailed;
  }
  static std::string Head(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return "missing";
    if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "jpeg";
    if (bytes.rfind("BM", 0) == 0) return "bmp";
    return "other";
  }
  std::string Dir() const { return folder_.path(); }
};

TEST_F(Export, ExtensionChoosesFormatAndName) {
  OneCase();
  ASSERT_TRUE(MakeDirs(Dir() + "/dir.x"));
  const struct {
    const char* given;
    const char* written;
    const char* format;
  } cases[] = {
      {"tree.jpg", "tree.jpg", "jpeg"},     {"tree.JPG", "tree.JPG", "jpeg"},
      {"tree.Jpg", "tree.Jpg.bmp", "bmp"},  {"tree", "tree.bmp", "bmp"},
      {"a.b.jpg", "a.b.jpg.bmp", "bmp"},    {"tree.bmp", "tree.bmp", "bmp"},
      {"dir.x/plain", "dir.x/plain.bmp", "bmp"}, {"dir.x/t.jpg", "dir.x/t.jpg", "jpeg"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Dir() + "/" + c.written);
    EXPECT_EQ(ExportThroughDialog(Dir() + "/" + c.given), kExportOk) << c.given;
    EXPECT_EQ(Head(Dir() + "/" + c.written), c.format) << c.given;
  }
  EXPECT_EQ(Head(Dir() + "/tree.Jpg"), "missing");  // never a BMP under a JPEG name
  EXPECT_EQ(E().showCloseButton, 1);
  EXPECT_EQ(E().exportImage, nullptr);
}

TEST_F(Export, PictureIsSizedToTheTreeAndThePanIsRestored) {
  OneCase();
  E().memoryPanX = 17;
  E().memoryPanY = -9;
  E().BuildLinkCurves();
  ASSERT_EQ(ExportThroughDialog(Dir() + "/one.bmp"), kExportOk);
  IMAGE read;
  ASSERT_EQ(getimage(&read, (Dir() + "/one.bmp").c_str()), kImageOk);
  const ExplorerNode& r = E().root;
  EXPECT_EQ(read.width(), r.boxWidth + 150);
  EXPECT_EQ(read.height(), r.subtreeHeight + 100);
  // The ring's left edge at x = 30 on the grey ground.
  const int mid = 30 + r.boxWidth / 2;
  EXPECT_EQ(getpixel(29, mid, &read), 0xff9c9d99u);
  EXPECT_NE(getpixel(30, mid, &read), 0xff9c9d99u);
  EXPECT_EQ(E().memoryPanX, 17);
  EXPECT_EQ(E().memoryPanY, -9);
  EXPECT_EQ(E().exporting, -1);
  EXPECT_EQ(gettarget(), frame_.get());
}

// One short child under a wide root: the ring is taller than the tree's
// band and still ends inside the picture, with ground below it.
TEST_F(Export, ARootRingTallerThanItsChildrenIsWhole) {
  CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "A rather long root title");
  Add(Case(1), 0, NODE_EVENT, STATUS_GOOD, "b");
  Link(a, Case(1));
  OpenExplorerForCase(Case(0));
  E().view = MEMORY;
  const ExplorerNode& r = E().root;
  ASSERT_GT(r.boxWidth + 2, r.subtreeHeight + 70);  // the case this test is about
  ASSERT_EQ(E().RenderWholeTree(), kExportOk);
  IMAGE& picture = *E().exportImage;
  const int ringBottom = 30 + 2 * (r.boxWidth / 2) + 1;  // the lower of the ring's two circles
  ASSERT_GT(picture.height(), ringBottom + 1);
  EXPECT_NE(getpixel(30 + r.boxWidth / 2, ringBottom, &picture), 0xff9c9d99u);
  EXPECT_EQ(getpixel(30 + r.boxWidth / 2, picture.height() - 1, &picture), 0xff9c9d99u);
  EXPECT_EQ(picture.width(), r.subtreeWidth + 100);
  E().exportImage.reset();
}

TEST_F(Export, FailuresAreReportedAndLeaveNoFile) {
  OneCase();
  EXPECT_EQ(ExportThroughDialog(Dir() + "/missing/tree.jpg"), kExportFailed);
  ASSERT_TRUE(ReplaceFileContents(Dir() + "/plainfile", "x", 1));
  EXPECT_EQ(ExportThroughDialog(Dir() + "/plainfile/tree.bmp"), kExportFailed);
  // Too large a side or too many pixels: refused, not cut.
  for (auto size : {std::pair{20000, 100}, std::pair{9000, 9000}}) {
    E().root.subtreeWidth = size.first;
    E().root.subtreeHeight = size.second;
    EXPECT_EQ(ExportThroughDialog(Dir() + "/huge.jpg"), kExportFailed) << size.first;
    EXPECT_EQ(Head(Dir() + "/huge.jpg"), "missing");
  }
  EXPECT_EQ(E().showCloseButton, 1);
  // Nothing open: nothing to render.
  E().OnKey(input_, kKeyEsc);
  EXPECT_EQ(ExportThroughDialog(Dir() + "/closed.jpg"), kExportFailed);
}

TEST_F(Export, ScreenshotsOfAnExportInBothSkins) {
  CaseRecord& a = Add(Case(0), 0, NODE_EVENT, STATUS_GOOD, "Root case");
  for (int s = 1; s <= 4; ++s) {
    CaseRecord& c = Add(Case(s), 0, s == 2 ? NODE_PERSON : NODE_EVENT, static_cast<uint8_t>(s % 4));
    Link(a, Case(s));
    if (s > 1) Link(c, Case(s - 1));
  }
  OpenExplorerForCase(Case(0));
  E().view = MEMORY;
  for (int skin : {2, 3}) {
    UseSkin(skin);
    RelayoutExplorer(true);
    ASSERT_EQ(E().RenderWholeTree(), kExportOk);
    Shot(std::string("explorer_export_") + (skin == 3 ? "white" : "stars"), E().exportImage.get());
    E().exportImage.reset();
  }
}

}  // namespace
}  // namespace analysistest
