// The explorer's tree as an image file: rendered off screen at the size of
// the whole tree, written as JPEG or BMP by the path's extension.
#include <algorithm>
#include <climits>

#include "analysis/explorer.h"
#include "platform/codec.h"
#include "platform/files.h"

namespace {

// The largest picture an export makes (the image layer's own limits).
constexpr int64_t kMaxExportSide = kMaxImageSide;
constexpr int64_t kMaxExportPixels = int64_t{1} << 26;

void MinY(const ExplorerNode& n, int32_t* minY) {
  if (n.state == kNodeCut) return;
  *minY = std::min(*minY, n.y);
  for (const auto& c : n.children) MinY(*c, minY);
}

// The lowest drawn pixel row below the nodes' tops: a root ring is two
// rows taller than its box.
void MaxBottom(const ExplorerNode& n, bool isRoot, int32_t* maxBottom) {
  if (n.state == kNodeCut) return;
  const int32_t ring = isRoot && !n.IsPhoto() ? 2 : 0;
  *maxBottom = std::max(*maxBottom, n.y + n.boxHeight + ring);
  for (const auto& c : n.children) MaxBottom(*c, false, maxBottom);
}

}  // namespace

int CRelationExplorer::RenderWholeTree() {
  if (!built || root.key.kind == -1) return kExportFailed;
  int32_t minY = root.y;
  MinY(root, &minY);
  int32_t maxBottom = root.y;
  MaxBottom(root, true, &maxBottom);
  // The tree's band, but never shorter than what is drawn: a root ring
  // taller than its children's band would lose its bottom edge.
  const int64_t w = int64_t{root.subtreeWidth} + 100;
  const int64_t h = std::max(int64_t{root.subtreeHeight} + 100, int64_t{maxBottom} - minY + 60);
  // Refused rather than cut: a partial picture would pass for the tree.
  if (w <= 0 || h <= 0 || w > kMaxExportSide || h > kMaxExportSide || w * h > kMaxExportPixels)
    return kExportFailed;
  // The tree is drawn 30 pixels in from the corner, without the control panel;
  // the user's pan is put back afterwards.
  const int32_t panX = memoryPanX, panY = memoryPanY;
  exporting = 0;
  memoryPanY = 30 - minY;
  memoryPanX = 30 - root.x;
  BuildLinkCurves();
  PIMAGE before = gettarget();
  exportImage.reset(newimage(static_cast<int>(w), static_cast<int>(h)));
  setbkcolor(0xff9c9d99, exportImage.get());
  setbkmode(TRANSPARENT, exportImage.get());
  settarget(exportImage.get());
  cleardevice(exportImage.get());
  Draw();
  memoryPanX = panX;
  memoryPanY = panY;
  BuildLinkCurves();
  settarget(before);
  exporting = -1;
  return kExportOk;
}

int CRelationExplorer::ExportImage(const std::string& path) {
  // The extension starts at the first dot of the file name.
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find('.', nameStart);
  const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  // Only .jpg/.JPG and .bmp/.BMP are kept as given; any other name, .jpeg and
  // mixed case included, gets .bmp appended. The close button is left out.
  std::string target = path;
  ImageFileFormat format = ImageFileFormat::kBmp24;
  if (ext == ".jpg" || ext == ".JPG") format = ImageFileFormat::kJpeg;
  else if (ext != ".bmp" && ext != ".BMP") target = path + ".bmp";
  showCloseButton = 0;
  int result = RenderWholeTree();
  if (result == kExportOk) {
    const std::vector<uint8_t> bytes = EncodeImage(*exportImage, format);
    // Written aside and renamed over: no partial file under the name.
    if (bytes.empty() || !ReplaceFileContents(target, bytes.data(), bytes.size())) result = kExportFailed;
  }
  exportImage.reset();
  showCloseButton = 1;
  return result;
}

int ExportExplorerImage(const std::string& path) {
  return g_relationExplorer ? g_relationExplorer->ExportImage(path) : kExportFailed;
}
