// The explorer's tree: building it from case links (repeats become cut
// nodes), measuring boxes, placing it for the MEMORY view, giving every
// placed node its point, and the curves between parents and children.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/explorer.h"
#include "analysis/explorer_index.h"
#include "board/cards/image_target.h"
#include "platform/blit.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/problem_store.h"
#include "storage/store_image.h"

namespace {

// Label given to every cut node; BuildChildren also zeroes a cut node's box and subtree sizes, so
// it takes no room in the layout.
constexpr const char* kCutLabel = ">>> 开始回绕 <<<";
// One colour for each of the five rings MeasureNodeBox draws around a root shown as text.
constexpr color_t kRootRingColours[5] = {0xff4d4d4d, 0xff22b14c, 0xffb9001c, 0xffc4ba00, 0xff5a7e8f};
// Fill of the 7-pixel mat drawn around a photo inside its box.
constexpr color_t kPictureMat = 0xffc8c8c8;

// The title array may be full with no terminator; strnlen stops at the array's size, so a full
// title is taken whole without reading past it.
std::string TitleOf(const CaseRecord& record) {
  return std::string(record.title, strnlen(record.title, sizeof record.title));
}

// Measuring needs a font state; one scratch image serves every measure.
IMAGE& MeasureImage() {
  static IMAGE image;
  return image;
}

// Sets the four corner pixels to black; used on photo boxes after the mat and photo are drawn.
void CornerPixels(PIMAGE img) {
  const int w = img->width(), h = img->height();
  putpixel(0, 0, 0xff000000, img);
  putpixel(w - 1, 0, 0xff000000, img);
  putpixel(0, h - 1, 0xff000000, img);
  putpixel(w - 1, h - 1, 0xff000000, img);
}

bool IsCut(const ExplorerNode* n) { return n->state == kNodeCut; }

// Counts the children that take room; cut children have zero size and are left out.
int32_t VisibleCount(const ExplorerNode& n) {
  int32_t visible = 0;
  for (const auto& c : n.children)
    if (!IsCut(c.get())) ++visible;
  return visible;
}

// With two or more visible children the node sits partway down its band, e.g. subtreeHeight 150
// and 3 visible children give top + 50; with none or one it sits at top, level with its first
// child.
int32_t OwnY(const ExplorerNode& n, int32_t top) {
  const int32_t visible = VisibleCount(n);
  return visible >= 2 ? top + n.subtreeHeight / visible : top;
}

// Stacks the children: their heights add up, and the widest child's width is added to the node's
// own width, which the caller must set first (box plus gap). Cut children add nothing because
// their sizes were zeroed.
void SumChildren(ExplorerNode* node) {
  int32_t widest = 0;
  node->subtreeHeight = 0;
  for (const auto& c : node->children) {
    node->subtreeHeight += c->subtreeHeight;
    widest = std::max(widest, c->subtreeWidth);
  }
  node->subtreeWidth += widest;
}

}  // namespace

// Only case nodes keyed as cases resolve to a record; problem and element nodes always give null.
CaseRecord* ExplorerNode::Record() const {
  if (kind != kExplorerCase || key.kind != kNodeCase) return nullptr;
  return GetCaseRecord(key);
}

bool ExplorerNode::IsPhoto() const { return pictureBox != nullptr; }

// Empty when the picture slot is out of range or does not hold an image; a zoom of 0 is read as
// 100.
std::string ExplorerPhotoPath(const CaseRecord& record) {
  const int slot = record.pictureSlot;
  if (slot < 0 || slot >= kContentSlots || record.contents[slot].type != kContentImage) return {};
  const int zoom = record.pictureZoom == 0 ? 100 : record.pictureZoom;
  const CaseContentSlot& item = record.contents[slot];
  return ZoomedImagePath(item.target, sizeof item.target, zoom);
}

// ---- measuring -------------------------------------------------------------

void CRelationExplorer::MeasureNodeBox(ExplorerNode* node) {
  // A blank label becomes four spaces so the text measures below give it a width.
  if (node->label.empty()) node->label = "    ";
  const bool isRoot = node == &root;
  CaseRecord* record = node->Record();
  // Cleared first so a node measured again falls back to a text box when its photo can no longer
  // be read.
  node->pictureBox.reset();
  if (record && (record->form & 3) == FORM_PHOTO) {
    // A photo whose copy is missing or unreadable is measured as text. The
    // copy is read through the store: one its card has just made may still
    // wait for the disk.
    const std::string path = ExplorerPhotoPath(*record);
    IMAGE photo;
    if (!path.empty() && ReadStoreImage(&photo, path) == kImageOk) {
      // The box is the photo plus 7 pixels of mat on every side, e.g. a 200x100 photo gives a
      // 214x114 box.
      node->pictureBox.reset(newimage(photo.width() + 14, photo.height() + 14));
      setfillcolor(kPictureMat, node->pictureBox.get());
      bar(0, 0, photo.width() + 14, photo.height() + 14, node->pictureBox.get());
      putimage(node->pictureBox.get(), 7, 7, &photo);
      CornerPixels(node->pictureBox.get());
      node->boxWidth = node->pictureBox->width();
      node->boxHeight = node->pictureBox->height();
    }
  }
  IMAGE& m = MeasureImage();
  if (!node->IsPhoto()) {
    if (isRoot) {
      setfont(20, 0, "微软雅黑", &m);
      // The root's text box is square: its side is the label width plus 40.
      node->boxWidth = node->boxHeight = textwidth(node->label, &m) + 40;
    } else {
      setfont(16, 7, "Consolas", &m);
      node->boxWidth = textwidth(node->label, &m) + 32;
      node->boxHeight = textheight(node->label, &m) + 20;
    }
  }
  if (isRoot && !node->IsPhoto()) {
    const int32_t bw = node->boxWidth;
    for (int i = 0; i < 5; ++i) {
      // Each ring is bw wide and bw + 2 high; the second circle, one pixel lower, thickens the
      // ring downward.
      ImagePtr ring(newimage(bw, bw + 2));
      setbkcolor(0x00000000, ring.get());
      cleardevice(ring.get());
      setcolor(kRootRingColours[i], ring.get());
      circle(bw / 2, bw / 2, bw / 2, ring.get());
      circle(bw / 2, bw / 2 + 1, bw / 2, ring.get());
      node->rootRings[i] = std::move(ring);
    }
  }
  // Case nodes take their record's status (0 without a record); problem nodes take the hook's
  // class for their frame, or 0 when no hook is set.
  if (node->kind == kExplorerCase) node->statusClass = record ? record->status : 0;
  else if (node->kind == kExplorerProblem)
    node->statusClass = g_explorerHooks.problemLabelColourClass
                            ? g_explorerHooks.problemLabelColourClass(node->key.frame)
                            : 0;
}

// ---- building --------------------------------------------------------------

ExplorerNode* CRelationExplorer::FindExistingNode(const NodeRef& key, const ExplorerNode* self) {
  // Cut nodes are passed over wherever they lie, so only the others need
  // the pre-order of the tree.
  std::vector<ExplorerNode*> candidates = index_.Candidates(key);
  // Drops the node itself, cut nodes and every non-case node; the pre-order sort then makes the
  // first remaining match the one earliest in the tree.
  std::erase_if(candidates, [&](ExplorerNode* n) { return n == self || IsCut(n) || n->kind != kExplorerCase; });
  SortPreorder(candidates);
  for (ExplorerNode* n : candidates) {
    // A candidate not yet built and unlabelled is resolved here: without a record it is cut and
    // skipped, otherwise it takes its title and is the match.
    if (n->state == kNodeUnresolved && n->label.empty()) {
      CaseRecord* record = n->Record();
      if (!record) {
        n->state = kNodeCut;
        continue;
      }
      n->label = TitleOf(*record);
    }
    return n;
  }
  return nullptr;
}

void CRelationExplorer::BuildChildren(ExplorerNode* node) {
  // Every child is collected before any is built, so a case linked from
  // several places is built where it is met first.
  if (node->kind == kExplorerCase) {
    CaseRecord* record = node->Record();
    if (!record) return;
    // At most kExplorerCaseChildren links are followed.
    const uint32_t count = std::min<uint32_t>(record->linkCount, kExplorerCaseChildren);
    for (uint32_t i = 0; i < count; ++i) AddChild(node, record->links.targets[i]);
  } else if (node->kind == kExplorerElement) {
    ProblemRecord* problem = GetProblemRecord(node->key.frame);
    const int e = node->key.board;
    // For element nodes key.board holds the element index.
    if (!problem || e < 0 || e >= kProblemElements) return;
    // A negative node count gives no children; counts above kExplorerElementChildren are capped.
    const int32_t count = std::clamp<int32_t>(problem->elements[e].nodeCount, 0, kExplorerElementChildren);
    for (int32_t i = 0; i < count; ++i) AddChild(node, problem->elements[e].nodeRefs[i]);
  }
  for (auto& child : node->children) {
    ExplorerNode* c = child.get();
    if (IsCut(c)) continue;  // passed over by an earlier search: it has no case
    // A child whose case already appears elsewhere becomes a cut node whose ref points at that
    // occurrence; only the others are built, recursing through BuildSubtree.
    if (ExplorerNode* match = FindExistingNode(c->key, c)) {
      c->state = kNodeCut;
      c->labelAlpha = 0;
      c->boxWidth = c->boxHeight = c->subtreeWidth = c->subtreeHeight = 0;
      c->label = kCutLabel;
      c->parent = node;
      c->ref = match;
    } else {
      BuildSubtree(node, c);
    }
  }
}

ExplorerNode* CRelationExplorer::AddChild(ExplorerNode* node, const NodeRef& key) {
  auto child = std::make_unique<ExplorerNode>();
  child->key = key;
  child->kind = kExplorerCase;
  child->parent = node;
  // The child's position among its siblings, taken before it is appended.
  child->order = node->childCount();
  ExplorerNode* c = child.get();
  node->children.push_back(std::move(child));
  // Indexed at once so later FindExistingNode searches can find it.
  index_.Add(c);
  return c;
}

void CRelationExplorer::BuildSubtree(ExplorerNode* parent, ExplorerNode* node) {
  CaseRecord* record = node->Record();
  // Without a record the node stays unresolved and unmeasured, and PlaceNode gives it no children.
  if (!record) {
    node->state = kNodeUnresolved;
    return;
  }
  node->state = kNodeShown;
  node->labelAlpha = 0;
  node->statusClass = 0;
  node->parent = parent;
  node->fadeIn = 112;
  node->label = TitleOf(*record);
  MeasureNodeBox(node);
  // Own width: the box plus a 100-pixel gap after a photo or 30 after text, the same gaps
  // PlaceNode puts before the child column.
  node->subtreeWidth = node->boxWidth + (node->IsPhoto() ? 100 : 30);
  BuildChildren(node);
  SumChildren(node);
  // A photo taller than its children's stack gets its box height plus 7; a text leaf gets 50.
  if (node->IsPhoto() && node->subtreeHeight < node->boxHeight) node->subtreeHeight = node->boxHeight + 7;
  else if (node->subtreeHeight == 0) node->subtreeHeight = 50;
}

void CRelationExplorer::BuildCaseTree() {
  CaseRecord* record = root.Record();
  root.labelAlpha = root.statusClass = 0;
  root.parent = nullptr;
  root.fadeIn = 0;
  root.state = record ? kNodeShown : kNodeUnresolved;
  root.label = record ? TitleOf(*record) : std::string();
  index_.Add(&root);
  MeasureNodeBox(&root);
  // The root's own width uses gaps of 75 after a photo and 50 after text.
  root.subtreeWidth = root.boxWidth + (root.IsPhoto() ? 75 : 50);
  BuildChildren(&root);
  SumChildren(&root);
  // A root with no children takes its photo height plus 7, or for text its width, since its ring
  // box is square.
  if (root.subtreeHeight == 0) root.subtreeHeight = root.IsPhoto() ? root.boxHeight + 7 : root.boxWidth;
}

void CRelationExplorer::BuildProblemTree() {
  ProblemRecord* problem = GetProblemRecord(root.key.frame);
  root.labelAlpha = root.statusClass = 0;
  root.state = kNodeShown;
  root.fadeIn = 0;
  root.label = problem ? std::string(problem->name, strnlen(problem->name, sizeof problem->name)) : "";
  MeasureNodeBox(&root);
  root.subtreeWidth = root.boxWidth + 50;
  if (problem)
    for (int e = 0; e < kProblemElements; ++e) {
      if (problem->elements[e].nodeCount <= 0) continue;
      // One element child for each element that lists nodes; the element index rides in the key's
      // board field.
      ExplorerNode* child = AddChild(&root, NodeRef{kNodeProblemElement, root.key.frame, e, -1});
      BuildElementTree(child);
    }
  SumChildren(&root);
  if (root.subtreeHeight == 0) root.subtreeHeight = root.boxWidth;
}

void CRelationExplorer::BuildElementTree(ExplorerNode* node) {
  node->kind = kExplorerElement;
  node->state = kNodeShown;
  node->labelAlpha = node->statusClass = 0;
  node->fadeIn = 0;
  ProblemRecord* problem = GetProblemRecord(node->key.frame);
  const int e = node->key.board;
  std::string name;
  if (problem && e >= 0 && e < kProblemElements)
    name.assign(problem->elements[e].name, strnlen(problem->elements[e].name, sizeof problem->elements[e].name));
  // Element labels are wrapped in corner brackets unless the node is the root.
  node->label = node == &root ? name : "「" + name + "」";
  MeasureNodeBox(node);
  node->subtreeWidth = node->boxWidth + 50;
  BuildChildren(node);
  SumChildren(node);
  // An element with no children is given a height of 60.
  if (node->subtreeHeight == 0) node->subtreeHeight = 60;
}

// ---- placing ---------------------------------------------------------------

void CRelationExplorer::TakeVisit(ExplorerNode* node, bool rootPoint) {
  // Visit numbers follow placement order, and each call pushes exactly one camera point, so a
  // node's visit indexes its point in camera.points.
  node->visit = nodeCount++;
  // The root's fixed point; other nodes take the cloud point at their visit number.
  Vec3f p{10, 10, 10};
  if (!rootPoint) {
    // Past the cloud's points a node has no point: it is not shown in SPACE.
    const uint32_t available = std::min<uint32_t>(cloud.count, kExplorerCloudPoints);
    if (node->visit >= 0 && static_cast<uint32_t>(node->visit) < available) {
      const PosPoint& c = cloud.points[node->visit];
      p = {c.x, c.y, c.z};
    } else {
      const float nan = std::numeric_limits<float>::quiet_NaN();
      p = {nan, nan, nan};
    }
  }
  camera.points.push_back(p);
}

void CRelationExplorer::PlaceChildren(ExplorerNode* node, int32_t x, int32_t top, bool elements) {
  // The cursor moves down by each visible child's subtree height; cut children are still visited
  // but take no room.
  int32_t cursor = top;
  for (auto& child : node->children) {
    ExplorerNode* c = child.get();
    if (elements && !IsCut(c)) {
      // In the problem tree each visible element child is placed through PlaceSubtree in mode 2,
      // so it takes a cloud point rather than the root point.
      PlaceSubtree(c, x, cursor, 2);
    } else {
      PlaceNode(node, c, x, cursor);
    }
    if (!IsCut(c)) cursor += c->subtreeHeight;
  }
}

void CRelationExplorer::PlaceNode(ExplorerNode* /*parent*/, ExplorerNode* node, int32_t x, int32_t y) {
  TakeVisit(node, false);
  if (IsCut(node)) {
    // Shares its first occurrence's point in SPACE.
    if (node->ref) {
      // A cut node still pushed a point in TakeVisit, but its visit is replaced by its
      // occurrence's, and that occurrence's x and y are kept in refX and refY.
      node->visit = node->ref->visit;
      node->refX = node->ref->x;
      node->refY = node->ref->y;
    }
    return;
  }
  node->x = x;
  // A photo sits at the top of its band; a text node is placed by OwnY.
  node->y = node->IsPhoto() ? y : OwnY(*node, y);
  if (node->state == kNodeShown)
    PlaceChildren(node, x + node->boxWidth + (node->IsPhoto() ? 100 : 30), y, false);
}

void CRelationExplorer::PlaceTree() {
  TakeVisit(&root, true);
  // Centres the tree: e.g. canvasWidth 1000 and subtreeWidth 400 give x = 300.
  root.x = canvasWidth / 2 - root.subtreeWidth / 2;
  const int32_t top = canvasHeight / 2 - root.subtreeHeight / 2;
  root.y = OwnY(root, top);
  PlaceChildren(&root, root.x + root.boxWidth + (root.IsPhoto() ? 75 : 100), top, false);
}

void CRelationExplorer::PlaceProblemTree() {
  TakeVisit(&root, true);
  root.x = canvasWidth / 2 - root.subtreeWidth / 2;
  const int32_t top = canvasHeight / 2 - root.subtreeHeight / 2;
  root.y = OwnY(root, top);
  PlaceChildren(&root, root.x + root.boxWidth + 50, top, true);
}

void CRelationExplorer::PlaceSubtree(ExplorerNode* node, int32_t x, int32_t y, int32_t mode) {
  // Only mode 1 gives the node the fixed root point.
  TakeVisit(node, mode == 1);
  node->x = x;
  node->y = OwnY(*node, y);
  PlaceChildren(node, x + node->boxWidth + 50, y, false);
}

// ---- curves ----------------------------------------------------------------

void CRelationExplorer::CurvesOf(ExplorerNode* p) {
  // One curve for each child, cut children included; recursion first gives every descendant its
  // curves.
  p->curves.resize(p->children.size());
  for (size_t i = 0; i < p->children.size(); ++i) {
    ExplorerNode* c = p->children[i].get();
    CurvesOf(c);
    int32_t sx, q, a;
    if (p == &root) {
      // From the ring's right edge: a start inside the ring runs the curve
      // through the root's label.
      sx = p->x + p->boxWidth + memoryPanX;
      // q is a quarter of the horizontal gap between the start point and the child's left edge.
      q = (c->x - p->x - p->boxWidth) / 4;
      a = 0;
    } else if (p->IsPhoto()) {
      sx = p->x + p->boxWidth + 18 + memoryPanX;
      q = (c->x - p->x - p->boxWidth - 18) / 4;
      a = 0;
    } else if (problemRoot == 0 && p->parent == &root) {
      sx = p->x + p->boxWidth - 20 + memoryPanX;
      q = (c->x - p->x - p->boxWidth + 20) / 4;
      a = -10;
    } else {
      sx = p->x + p->boxWidth / 2 + memoryPanX;
      q = (c->x - p->x - p->boxWidth / 2) / 4;
      a = -10;
    }
    // Every curve runs from mid-height of the parent's box to mid-height of the child's box,
    // shifted by the memory pan.
    const int32_t sy = p->y + p->boxHeight / 2 + memoryPanY;
    const int32_t ex = c->x + memoryPanX, ey = c->y + c->boxHeight / 2 + memoryPanY;
    const float x0 = static_cast<float>(sx), y0 = static_cast<float>(sy);
    // Control points of a cubic Bezier: the first at sx + q + a and a quarter of the vertical
    // drop, the second at sx + 2q + 2a at the end height.
    const float x1 = static_cast<float>(sx + q + a), y1 = static_cast<float>(sy + (c->y - p->y) / 4);
    const float x2 = static_cast<float>(sx + 2 * q + 2 * a), y2 = static_cast<float>(ey);
    const float x3 = static_cast<float>(ex), y3 = static_cast<float>(ey);
    // Power-basis coefficients of the cubic, so each sample is evaluated in Horner form below.
    const float cx = 3 * (x1 - x0), bx = 3 * (x2 - x1) - cx, ax = x3 - x0 - cx - bx;
    const float cy = 3 * (y1 - y0), by = 3 * (y2 - y1) - cy, ay = y3 - y0 - cy - by;
    float t = 0;
    for (int j = 0; j < kCurveSamples; ++j) {
      p->curves[i][j] = {((ax * t + bx) * t + cx) * t + x0, ((ay * t + by) * t + cy) * t + y0};
      // t advances by about 1/29 per sample.
      t += 0.03448276f;
    }
  }
}

void CRelationExplorer::BuildLinkCurves() { CurvesOf(&root); }
