// The explorer's images and its drawing, once per frame (and into the
// backdrop and export images).
//
//   colours and helpers
//   images               LoadImages, shared box fills
//   marks                probe marks and watched pulses
//   MEMORY               curves, boxes, icons, labels, the root ring
//   SPACE                points, lines, labels, the root, auto rotation
//   SITUATION            four columns by status
//   control panel        pad, ball, tabs, filter rows
//   Draw                 the views, the panel, breathing, close button
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/explorer.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/window.h"
#include "storage/product_config.h"
#include "storage/random.h"

namespace {

// ---- colours and helpers ---------------------------------------------------

struct ExplorerColours {
  // Each palette keeps the pulse colours as float RGB triples, so that DrawProbeAndPulse can step
  // them by fractions of a unit each frame and Rgb can round them only when drawing.
  color_t label, curve, spaceLine, watched, muted, strike, filterOff, tabKey, bottomFill;
  float sentry[3], pulseTarget[3], pulseStep[3];
  color_t rootLabelSpace, ringLabel;
};
// Colours() picks entry 1 when the skin is 3 and entry 0 for every other skin.
constexpr ExplorerColours kColours[2] = {
    {0xfffcfcfc, 0xff366b8f, 0xff2b536f, 0xff42a4e6, 0xff353c3f, 0xff171e21, 0xffcdcdcd, 0xff000000,
     0xff132635, {54, 107, 143}, {23, 30, 33}, {0.2f, 0.4f, 0.6f}, 0xff7cc0ed, 0xff7cc0ed},  // STARS
    {0xff010101, 0xff5a5a5a, 0xff6e6e6e, 0xff147ac8, 0xffaaaaaa, 0xffd2d2d2, 0xff323232, 0xffe5e6e7,
     0xffe5e6e7, {30, 132, 210}, {210, 210, 210}, {1.0f, 0.4f, 0.0f}, 0xff010101, 0xff010101},  // WHITE
};
constexpr color_t kSelectKey = 0xff050505;
constexpr color_t kSeparator = 0xff3f4134;
// Indexed by status & 3, so any status picks one of the four discs; kColumnColours is indexed by
// the situation column, which is the status 0..3.
constexpr color_t kRingDiscs[4] = {0xffc6c6c3, 0xff36e26a, 0xffc7101a, 0xffeade00};
constexpr color_t kColumnColours[4] = {0xff626262, 0xff22b14c, 0xffb9001c, 0xffc4ba00};
// kFilterNames keeps the order of statusToggles and controls.filters: index 0 is the all filter,
// then status 0..3. kTabNames follows the ExplorerView order.
constexpr const char* kStatusNames[4] = {"搁置", "良好", "严重", "警告"};
constexpr const char* kFilterNames[5] = {"全部", "搁置", "良好", "严重", "警告"};
constexpr const char* kTabNames[3] = {"记忆", "空间", "事态"};

bool White() { return CurrentSkin() == 3; }
const ExplorerColours& Colours() { return kColours[White() ? 1 : 0]; }
// Under high performance, the breathing step and the pulse growth are halved.
bool HighPerformance() { return IsOptionOn(OptionSwitch::HIGH_PERFORMANCE); }

color_t Rgb(const float c[3]) {
  // Each channel is clamped before the narrowing cast, so a pulse colour stepped past 0 or 255
  // still gives a valid byte. The result is fully opaque.
  auto ch = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  return ArgbColor(255, ch(c[0]), ch(c[1]), ch(c[2]));
}

// Float pixel positions come from curves and projections; any value is
// brought into int range before it is converted.
int32_t Px(float v) {
  // v == v is false only for NaN, which becomes 0. Infinities and huge values clamp to ±1e9, so
  // the cast to int32 stays defined.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f));
}

ImagePtr LoadNamed(const std::string& name) {
  // Each call makes a new image, so LoadImages replaces every skin image instead of reusing the
  // old ones.
  ImagePtr image(newimage());
  getimage(image.get(), "IMGS", name.c_str());
  return image;
}

void Keyed(PCIMAGE img, int x, int y, color_t key, int alpha) {
  // A null image is skipped. The key colour is left transparent and the rest is blended into the
  // current target with alpha.
  if (img) putimage_alphatransparent(gettarget(), img, x, y, key, alpha);
}

void Blend(PCIMAGE img, int x, int y, int alpha) {
  if (img) putimage_alphablend(gettarget(), img, x, y, alpha);
}

void Line2(int x1, int y1, int x2, int y2) {
  // A second line one pixel lower gives a two-pixel stroke.
  line(x1, y1, x2, y2);
  line(x1, y1 + 1, x2, y2 + 1);
}

// A filled disc of radius r centred at (cx, cy), blended with alpha and
// clipped to the target's viewport: the pulse ring, drawn directly so that
// no image grows with the importance.
void BlendDisc(int32_t cx, int32_t cy, int32_t r, color_t colour, int alpha) {
  // cx and cy are relative to the viewport. Rows and columns are clipped both to the viewport and
  // to the image, so no pixel outside the buffer is written.
  PIMAGE t = gettarget();
  if (!t || r <= 0 || alpha <= 0) return;
  const IMAGE::Viewport& v = t->viewport;
  const int64_t left = v.left, top = v.top;
  const int64_t y0 = std::max<int64_t>(top + cy - r, std::max(0, v.top));
  const int64_t y1 = std::min<int64_t>(top + cy + r, std::min(t->height(), v.bottom) - 1);
  const uint32_t a = static_cast<uint32_t>(std::min(alpha, 255));
  for (int64_t y = y0; y <= y1; ++y) {
    const int64_t dy = y - (top + cy);
    // The 64-bit product avoids overflow for large radii. For example, r = 3 and dy = 2 give span
    // = floor(sqrt(5)) = 2, so columns cx-2..cx+2 are filled.
    const int64_t span = static_cast<int64_t>(std::sqrt(static_cast<double>(int64_t{r} * r - dy * dy)));
    const int64_t x0 = std::max<int64_t>(left + cx - span, std::max(0, v.left));
    const int64_t x1 = std::min<int64_t>(left + cx + span, std::min(t->width(), v.right) - 1);
    color_t* row = t->row(static_cast<int>(y));
    for (int64_t x = x0; x <= x1; ++x) {
      const color_t d = row[x];
      auto mix = [&](int shift) {
        const uint32_t s = (colour >> shift) & 0xff, o = (d >> shift) & 0xff;
        // A per-channel integer mix. With a = 128, a source of 255 over a destination of 0 gives
        // 255*128/255 = 128.
        return ((s * a + o * (255 - a)) / 255) << shift;
      };
      // The output alpha is composited "over": the source alpha plus the destination's alpha
      // scaled by what the source leaves uncovered.
      const uint32_t outA = a + ((d >> 24) * (255 - a)) / 255;
      row[x] = (outA << 24) | mix(16) | mix(8) | mix(0);
    }
  }
}

int StatusOf(const ExplorerNode& n) {
  // Nodes without a record (problems, elements, case nodes whose record the grid does not give)
  // count as status 0.
  const CaseRecord* record = n.Record();
  return record ? record->status : 0;
}

// *person is written only when a record exists. The result is true for person and task nodes,
// which draw an icon instead of a status image.
bool IsPersonOrTask(const ExplorerNode& n, bool* person) {
  const CaseRecord* record = n.Record();
  if (!record) return false;
  *person = record->nodeType == NODE_PERSON;
  return record->nodeType == NODE_PERSON || record->nodeType == NODE_TASK;
}

template <class N, class F>
void Preorder(N* node, F&& f) {
  // Preorder visits the node before its children, recursively. The template lets the same walk run
  // over const nodes (AskForNextFrame, SpaceExtent).
  f(node);
  for (auto& c : node->children) Preorder(static_cast<N*>(c.get()), f);
}

void ResetIdle() {
  // An unset hook makes this do nothing.
  if (g_explorerHooks.resetIdle) g_explorerHooks.resetIdle();
}

}  // namespace

// ---- images ----------------------------------------------------------------

void CRelationExplorer::LoadImages() {
  // The skin is clamped to 0..3 before it becomes part of a resource name, while the white flag
  // chooses the alternate image names.
  const bool white = White();
  const int skin = std::clamp(CurrentSkin(), 0, 3);
  // The bar runs from the pad's centre to the panel's right end (Layout).
  const int32_t panelWidth = std::max(53, controls.panelRight - (controls.padX - 52));
  bottomPanel.reset(newimage(panelWidth, 110));
  // The panel is first cleared to zero-alpha black, which the keyed draw treats as transparent;
  // then only x 52 onward, 104 rows high, gets the bottom fill.
  setbkcolor(0x00000000, bottomPanel.get());
  cleardevice(bottomPanel.get());
  setfillcolor(Colours().bottomFill, bottomPanel.get());
  bar(52, 0, panelWidth, 104, bottomPanel.get());
  padBack = LoadNamed("PICK_PCON_BACK_" + std::to_string(skin));
  ball = LoadNamed("PICK_PCON_BALL");
  selectBox[0] = LoadNamed(white ? "PICK_SELECT_BOX_30" : "PICK_SELECT_BOX_0");
  selectBox[1] = LoadNamed(white ? "PICK_SELECT_BOX_31" : "PICK_SELECT_BOX_1");
  tabImage[0] = LoadNamed(white ? "PICK_MODE_WHITE_0" : "PICK_MODE_0");
  tabImage[1] = LoadNamed(white ? "PICK_MODE_WHITE_1" : "PICK_MODE_1");
  for (int i = 0; i < 4; ++i) {
    statusImage[i] = LoadNamed("PICK_STATUS_" + std::to_string(i));
    smallStatus[i] = LoadNamed("PICK_STATUS_1" + std::to_string(i));
  }
  statusImage[4] = LoadNamed("PICK_STATUS_ALL");
  closeImage = LoadNamed("PICK_CLOSE_0" + std::to_string(skin));
  closeHover = LoadNamed("PICK_CLOSE_99");
  turnLine = LoadNamed("TURN_LINE");
  human = LoadNamed("STATUS_HUMAN");
  task = LoadNamed("STATUS_TASK");
  // Box fill colours depend on the skin, so the cache is emptied here and BoxImage remakes fills
  // on demand with the new colours.
  boxFills.clear();
}

PCIMAGE CRelationExplorer::BoxImage(int32_t w, int32_t h, color_t fill) {
  // A linear search of the cache keyed on width, height and fill. A hit returns the shared image;
  // its pointer is owned by boxFills and lives until the next LoadImages.
  for (const BoxFill& b : boxFills)
    if (b.w == w && b.h == h && b.fill == fill) return b.image.get();
  // Sizes below 1 are raised to 1 so the image is never empty.
  ImagePtr image(newimage(std::max(1, w), std::max(1, h)));
  setfillcolor(fill, image.get());
  bar(0, 0, w, h, image.get());
  // The four corner pixels are set to opaque black. With w or h of 1, the corners coincide.
  for (int32_t px : {0, w - 1})
    for (int32_t py : {0, h - 1}) putpixel(px, py, 0xff000000, image.get());
  boxFills.push_back(BoxFill{w, h, fill, std::move(image)});
  return boxFills.back().image.get();
}

namespace {

color_t BoxFillOf(const CRelationExplorer& e, const ExplorerNode& n) {
  const int skin = CurrentSkin();
  // A top-level element of a problem tree (problemRoot 0 and the element hangs directly under
  // root) gets its own fill on skins 2 and 3. Skins 0 and 1 use one fill for every box.
  const bool problemElement = n.kind == kExplorerElement && e.problemRoot == 0 && n.parent == &e.root;
  if (skin < 2) return 0xff474844;
  if (skin == 3) return problemElement ? 0xff0066b4 : 0xfff5f5f5;
  return problemElement ? 0xff366b8f : 0xff1e394d;
}

void FontLabel() { setfont(16, 7, "Consolas"); }

}  // namespace

// ---- marks -----------------------------------------------------------------

void CRelationExplorer::DrawProbeAndPulse(ExplorerNode* n, int32_t cx, int32_t cy, bool memory) {
  const ExplorerColours& c = Colours();
  // In the memory view, the probe mark is a circle of half the box's larger side. In the point
  // views it is a ring of radius 10 around a disc of radius 5, flood-filled up to the
  // sentry-colour border.
  if (n->inProbeRange == 1) {
    setcolor(Rgb(c.sentry));
    if (memory) {
      circle(cx, cy, std::max(n->boxWidth, n->boxHeight) / 2);
    } else {
      circle(cx, cy, 10);
      circle(cx, cy, 5);
      setfillcolor(Rgb(c.sentry));
      floodfill(cx, cy, Rgb(c.sentry));
    }
  }
  // Only nodes marked watched pulse.
  if (n->watched != 1) return;
  const int32_t r = Px(n->pulseRadius);
  setcolor(Rgb(n->pulseColour));
  // The point views shift the pulse 5 px right and down, matching the point's marker.
  const int32_t off = memory ? 0 : 5;
  circle(cx + off, cy + off, r);
  circle(cx + off + 1, cy + off + 1, r);
  // The colour fades toward the target; the radius grows to its limit.
  const bool hp = HighPerformance();
  float factor = 2;
  if (memory) {
    // If no frame rate is known, 60 is assumed under high performance and 30 otherwise.
    const int32_t rate = g_frameRate.load() > 0 ? g_frameRate.load() : (hp ? 60 : 30);
    // In the memory view, the colour step is scaled by 60 / frame rate, so the fade takes about
    // the same time at any rate. Example: a non-photo node at 30 fps gets 3*60/30 = 6, so a step
    // of 0.2 becomes 1.2 per frame.
    factor = (n->IsPhoto() ? 1.0f : 3.0f) * 60.0f / static_cast<float>(rate);
  }
  const bool white = White();
  for (int k = 0; k < 3; ++k) {
    const float step = c.pulseStep[k] * factor;
    // Dark skins fade the pulse colour down to the target, and the white skin fades it up. A
    // channel can pass the target by less than one step; Rgb clamps it when drawn.
    if (!white && n->pulseColour[k] > c.pulseTarget[k]) n->pulseColour[k] -= step;
    if (white && n->pulseColour[k] < c.pulseTarget[k]) n->pulseColour[k] += step;
  }
  // The pulse grows to 100 px, or to a photo's larger box side in the memory view. The growth per
  // frame is 1 or 2 in the point views and 1.5 or 3 in the memory view.
  float limit = 100;
  float grow = hp ? 1.0f : 2.0f;
  if (memory) {
    grow = hp ? 1.5f : 3.0f;
    if (n->IsPhoto()) limit = static_cast<float>(std::max(n->boxWidth, n->boxHeight));
  }
  n->pulseRadius += grow;
  // At the limit, the pulse restarts from radius 1 in the sentry colour.
  if (n->pulseRadius >= limit) {
    n->pulseRadius = 1;
    for (int k = 0; k < 3; ++k) n->pulseColour[k] = c.sentry[k];
  }
}

// ---- MEMORY ----------------------------------------------------------------

namespace {

void DrawCurve(const CurveSamples& s) {
  // When both ends fall on the same pixel row, one straight line replaces the 29 sampled segments.
  if (Px(s[0].y) == Px(s[kCurveSamples - 1].y)) {
    Line2(Px(s[0].x), Px(s[0].y), Px(s[kCurveSamples - 1].x), Px(s[kCurveSamples - 1].y));
    return;
  }
  for (int j = 0; j + 1 < kCurveSamples; ++j) Line2(Px(s[j].x), Px(s[j].y), Px(s[j + 1].x), Px(s[j + 1].y));
}

// Set when a drawn label's fade-in moved this frame.
bool g_fadeMoved = false;
// Whether the spin moved the control ball in the frame being drawn.
bool g_ballMoved = false;

// The fade-in rises 16 per frame and then snaps from 240 to 255: starting at 0 that takes 16
// frames. The flag is set on each of them, and not once the value is 255.
void AdvanceFade(ExplorerNode* n) {
  if (n->fadeIn != 255) g_fadeMoved = true;
  n->fadeIn = n->fadeIn < 240 ? n->fadeIn + 16 : 255;
}

}  // namespace

void CRelationExplorer::DrawMemoryNode(ExplorerNode* n) {
  const ExplorerColours& c = Colours();
  const int32_t px = memoryPanX, py = memoryPanY;
  // A case node whose record is not resolved yet has nothing to show.
  if (n->kind == kExplorerCase && n->state == kNodeUnresolved) return;
  AdvanceFade(n);
  // Children first, so that this node's box covers the ends of its curves.
  for (int i = 0; i < n->childCount(); ++i) {
    ExplorerNode* child = n->children[i].get();
    DrawMemoryNode(child);
    if (child->state != kNodeCut) {
      setcolor(c.curve);
      DrawCurve(n->curves[i]);
    }
  }
  // A cut node draws nothing of its own; its children were drawn above.
  if (n->state == kNodeCut) return;
  FontLabel();
  if (n->kind == kExplorerElement) {
    // The element box blends at nodeAlpha (79 in the backdrop). The turn line instead follows the
    // node's own fade-in.
    Blend(BoxImage(n->boxWidth, n->boxHeight, BoxFillOf(*this, *n)), n->x + px, n->y + py, nodeAlpha);
    Keyed(turnLine.get(), n->x + 2 + px, n->y + 12 + py, 0xff000000, n->fadeIn);
    setcolor(White() ? 0xfffcfcfc : c.label);
    outtextxy(n->x + 16 + px, n->y + 10 + py, n->label);
    return;
  }
  const int status = StatusOf(*n);
  // The & 3 keeps the image index in 0..3 for any status value. Statuses above 3 are never
  // filtered out, because only 0..3 have toggles.
  const int shownStatus = status & 3;
  // A status filtered out is greyed and struck through, not hidden, so the
  // tree keeps its shape.
  if (status <= 3 && statusToggles[1 + status] == 0) {
    if (n->IsPhoto()) {
      Keyed(statusImage[shownStatus].get(), n->x + 4 + px, n->y + n->boxHeight / 2 - 6 + py, 0xff000000, 32);
      putimage(n->x + 25 + px, n->y + py, n->pictureBox.get());
    } else {
      const int32_t lx = n->x + 21 + px, ly = n->y + 10 + py;
      setcolor(c.muted);
      outtextxy(lx, ly, n->label);
      const int32_t w = textwidth(n->label), mid = ly + textheight(n->label) / 2;
      setcolor(c.strike);
      for (int d : {0, 1, 5, -4}) line(lx, mid + d, lx + w, mid + d);
    }
    return;
  }
  if (n->IsPhoto()) {
    // The photo's marks centre 16 px right of and 8 px below the box centre.
    DrawProbeAndPulse(n, n->x + n->boxWidth / 2 + 16 + px, n->y + n->boxHeight / 2 + 8 + py, true);
    Keyed(statusImage[shownStatus].get(), n->x + 4 + px, n->y + n->boxHeight / 2 - 6 + py, 0xff000000, n->fadeIn);
    putimage(n->x + 25 + px, n->y + py, n->pictureBox.get());
    return;
  }
  bool person = false;
  const bool icon = IsPersonOrTask(*n, &person);
  // From importance 3.0 the breathing ring replaces the box; it animates, so
  // the frame pacing must not fall idle.
  if (n->ringImportance >= 3.0f) {
    // The icon jitters 0 or 1 px on each axis every frame, which gives the breathing ring its
    // shake.
    const int jx = NextRandom() & 1, jy = NextRandom() & 1;
    ResetIdle();
    const int32_t r = Px(n->ringRadius);
    // The ring's centre is rx+r = n->x+12+px and ry+r = n->y+18+py, independent of r, so the disc
    // grows around a fixed point near the box's corner.
    const int32_t rx = n->x + 6 + px - r + 6, ry = n->y + 11 + py - r + 7;
    BlendDisc(rx + r, ry + r, r, kRingDiscs[shownStatus], breathAlpha);
    DrawProbeAndPulse(n, rx + r, ry + r, true);
    setcolor(White() ? c.label : c.ringLabel);
    if (icon) {
      Keyed(person ? human.get() : task.get(), n->x + 6 + jx + px, n->y + 11 + jy + py, 0xff000000, breathAlpha);
      outtextxy(n->x + 21 + px, n->y + 10 + py, n->label);
    } else {
      outtextxy(n->x + 7 + px, n->y + 10 + py, n->label);
    }
    return;
  }
  // The marks are drawn before the box, so the box covers their inner part and only the outer ring
  // shows.
  DrawProbeAndPulse(n, n->x + n->boxWidth / 2 + px, n->y + n->boxHeight / 2 + py, true);
  Blend(BoxImage(n->boxWidth, n->boxHeight, BoxFillOf(*this, *n)), n->x + px, n->y + py, nodeAlpha);
  if (icon) Keyed(person ? human.get() : task.get(), n->x + 6 + px, n->y + 11 + py, 0xff000000, 255);
  else Keyed(smallStatus[shownStatus].get(), n->x + 7 + px, n->y + 12 + py, 0xff000000, 255);
  setcolor(n->watched == 1 ? c.watched : c.label);
  outtextxy(n->x + 21 + px, n->y + 10 + py, n->label);
}

void CRelationExplorer::DrawMemoryRoot() {
  // The root is drawn last (DrawMemory), so it covers the ends of the curves to its children.
  const int32_t x = root.x + memoryPanX, y = root.y + memoryPanY;
  if (root.IsPhoto()) {
    Blend(root.pictureBox.get(), x, y, nodeAlpha);
    return;
  }
  int cls = root.statusClass;
  // A case root takes its ring from its record's status; the other roots keep the statusClass set
  // when they were built. The clamp keeps the index within rootRings.
  if (root.kind == kExplorerCase) cls = StatusOf(root);
  Keyed(root.rootRings[std::clamp(cls, 0, 4)].get(), x, y, 0xff000000, nodeAlpha);
  setfont(20, 0, "微软雅黑");
  setcolor(Colours().label);
  // The label is written twice, one pixel apart, for a bold face.
  outtextxy(x + 20, y + root.boxHeight / 2 - 12, root.label);
  outtextxy(x + 21, y + root.boxHeight / 2 - 12, root.label);
}

void CRelationExplorer::DrawMemory() {
  setbkmode(TRANSPARENT);
  // The same order as DrawMemoryNode uses for the root's children: each subtree first, then its
  // curve.
  for (int i = 0; i < root.childCount(); ++i) {
    ExplorerNode* child = root.children[i].get();
    DrawMemoryNode(child);
    if (child->state != kNodeCut) {
      setcolor(Colours().curve);
      DrawCurve(root.curves[i]);
    }
  }
  DrawMemoryRoot();
}

// ---- SPACE -----------------------------------------------------------------

namespace {

bool PointOf(const CRelationExplorer& e, const ExplorerNode& n, Vec2f* p) {
  // visit indexes screenPoints and screenValid. A negative, out-of-range or unprojectable index
  // returns false, so the caller draws nothing for that node.
  if (n.visit < 0 || static_cast<size_t>(n.visit) >= e.screenPoints.size() || !e.screenValid[n.visit]) return false;
  *p = e.screenPoints[n.visit];
  return true;
}

}  // namespace

void CRelationExplorer::DrawSpaceNode(ExplorerNode* n) {
  const ExplorerColours& c = Colours();
  const int32_t ox = spacePan2X, oy = spacePan2Y;
  // Children are drawn first. Unlike the memory view, the fade advances even for cut and
  // unresolved nodes.
  for (auto& child : n->children) DrawSpaceNode(child.get());
  AdvanceFade(n);
  if (n->state == kNodeCut || (n->kind == kExplorerCase && n->state == kNodeUnresolved)) return;
  const int status = StatusOf(*n);
  // In this view a filtered-out case is hidden rather than greyed.
  if (n->kind == kExplorerCase && status <= 3 && statusToggles[1 + status] == 0) return;
  Vec2f p;
  if (!PointOf(*this, *n, &p)) return;
  // x0,y0 is the marker's corner, one pixel up and left of the projected point, with the pan
  // added.
  const int32_t x0 = Px(p.x) - 1 + ox, y0 = Px(p.y) - 1 + oy;
  const bool white = White();
  setfillcolor(n->kind == kExplorerElement ? (white ? 0xff000000 : 0xff42a4e6) : (white ? c.label : 0xff42a4e6));
  bar(x0, y0, x0 + 4, y0 + 3);
  if (n->kind == kExplorerCase) {
    if (n->ringImportance >= 3.0f) {
      ResetIdle();
      const int32_t r = Px(n->ringRadius);
      // As in the memory view, r cancels out: the disc is centred at x0+6, y0-12 whatever its
      // radius.
      BlendDisc(x0 - r + 6 + r, y0 - r - 12 + r, r, kRingDiscs[status & 3], breathAlpha);
    } else {
      bool person = false;
      if (IsPersonOrTask(*n, &person)) Keyed(person ? human.get() : task.get(), x0, y0 - 20, 0xff000000, 255);
      else Keyed(statusImage[status & 3].get(), x0 - 1, y0 - 19, 0xff000000, 255);
    }
  }
  // Lines to the children and to the parent are drawn only for nodes whose labelAlpha is 255.
  // PointOf skips neighbours that are not projected.
  if (n->labelAlpha == 255) {
    setcolor(c.spaceLine);
    auto joinTo = [&](const ExplorerNode* other) {
      Vec2f q;
      if (other && PointOf(*this, *other, &q)) Line2(Px(p.x) + ox, Px(p.y) + oy, Px(q.x) + ox, Px(q.y) + oy);
    };
    for (auto& child : n->children) joinTo(child.get());
    joinTo(n->parent);
  }
  FontLabel();
  if (n->kind == kExplorerElement) {
    setcolor(c.label);
    outtextxy(x0 + 16, y0 - 21, n->label);
    outtextxy(x0 + 17, y0 - 21, n->label);
    return;
  }
  setcolor(n->watched == 1 ? c.watched : c.label);
  outtextxy(x0 + 16, y0 - 21, n->label);
  // Marks use the point-view sizes here: a probe ring of 10 and a pulse shifted by 5.
  DrawProbeAndPulse(n, x0, y0, false);
}

void CRelationExplorer::DrawSpace() {
  const ExplorerColours& c = Colours();
  const int32_t ox = spacePan2X, oy = spacePan2Y;
  setbkmode(TRANSPARENT);
  Vec2f rp;
  // If the root's point is not projected, the children are still drawn, but with no lines to the
  // root and no root marker.
  const bool rootShown = PointOf(*this, root, &rp);
  for (auto& child : root.children) {
    DrawSpaceNode(child.get());
    Vec2f q;
    if (rootShown && PointOf(*this, *child, &q)) {
      setcolor(c.curve);
      Line2(Px(rp.x) + ox, Px(rp.y) + oy, Px(q.x) + ox, Px(q.y) + oy);
    }
  }
  if (!rootShown) return;
  const int32_t x = Px(rp.x), y = Px(rp.y);
  setfillcolor(c.curve);
  bar(x - 3 + ox, y - 3 + oy, x + 4 + ox, y + 4 + oy);
  setcolor(c.curve);
  // The root is a 7×7 square under a double circle of radius 100, lowered 7 px. SpaceExtent
  // reserves this area.
  circle(x + ox, y + 7 + oy, 100);
  circle(x + ox, y + 8 + oy, 100);
  setfont(20, 0, "微软雅黑");
  setcolor(White() ? c.label : c.rootLabelSpace);
  outtextxy(x + 8 + ox, y - 20 + oy, root.label);
  outtextxy(x + 9 + ox, y - 20 + oy, root.label);
}

void CRelationExplorer::AutoRotateStep() {
  ResetIdle();
  // The camera turns a little more on each drawn frame; the points are then projected again so
  // this frame shows the new angle.
  camera.RotateX(0.0006f);
  camera.RotateZ(0.0003f);
  ProjectPoints();
  // jiggle reaches 21 on every 21st call. The ball's x is then reset to 5..7 px left of the pad
  // centre, which AskForNextFrame treats as a ball move.
  if (++jiggle > 20) {
    jiggle = 0;
    controls.ballX = static_cast<float>(controls.padX - 5 - (NextRandom() % 3));
  }
}

// ---- SITUATION -------------------------------------------------------------

void CRelationExplorer::DrawSituation() {
  const ExplorerColours& c = Colours();
  setbkmode(TRANSPARENT);
  for (int k = 0; k < 4; ++k) {
    const SituationColumn& column = situation[k];
    // Column positions are relative to the view's scroll. The heading bar spans from 63 to 38 px
    // above the first row.
    const int32_t X = situationX + column.originX, Y = situationY + column.originY;
    setcolor(kColumnColours[k]);
    for (int d = 0; d < 3; ++d) line(X + d, Y - 63, X + d, Y - 38);
    char heading[64];
    // The heading is the status name and the column's row count, truncated to 63 bytes if needed.
    std::snprintf(heading, sizeof heading, "%s (%d)", kStatusNames[k], column.count);
    setfont(26, 0, "微软雅黑");
    setcolor(c.label);
    outtextxy(X + 14, Y - 70, heading);
    FontLabel();
    for (int i = 0; i < column.count; ++i) {
      ExplorerNode* n = column.node[i];
      const int32_t px = situationX + column.x[i], py = situationY + column.y[i];
      DrawProbeAndPulse(n, px, py, false);
      bool person = false;
      const bool icon = IsPersonOrTask(*n, &person);
      int jx = 0, jy = 0, alpha = 255;
      if (n->ringImportance >= 3.0f) {
        const int32_t r = Px(n->ringRadius);
        // The ring is a fixed alpha-63 disc centred 6 px right and down of the row point, while
        // the icon breathes.
        BlendDisc(px - r + 6 + r, py - r + 6 + r, r, kRingDiscs[k], 63);
        jx = NextRandom() & 1;
        jy = NextRandom() & 1;
        alpha = breathAlpha;
      }
      if (icon) Keyed(person ? human.get() : task.get(), px + 1 + jx, py - 1 + jy, 0xff000000, alpha);
      else Keyed(statusImage[k].get(), px + jx, py + jy, 0xff000000, alpha);
      FontLabel();
      setcolor(n->watched == 1 ? c.watched : c.label);
      outtextxy(px + 17, py - 3, n->label);
    }
  }
}

// ---- control panel ---------------------------------------------------------

void CRelationExplorer::DrawControlPanel() {
  const ExplorerColours& c = Colours();
  ExplorerControls& k = controls;
  const int32_t W = canvasWidth;
  // While slidePosition lies beyond the pad centre, the panel is drawn once at the right edge, the
  // flag is reset to 0 and another frame is asked for. From then on the later branch draws it in
  // place.
  if (k.slidePosition > k.padX) {
    // The first frame after Layout: the panel enters from the right edge.
    if (g_explorerHooks.setAnimationMode) g_explorerHooks.setAnimationMode(6);
    Keyed(bottomPanel.get(), W, k.padY - 52, 0xff000000, 240);
    Keyed(padBack.get(), W + 2, k.padY - 50, 0xff000000, 224);
    k.slidePosition = 0;
    if (g_explorerHooks.setAnimationMode) g_explorerHooks.setAnimationMode(-1);
    RequestRedraw();  // the next frame shows the controls in their places
  } else {
    // The skin set's transparent colour is black: its images are keyed on it.
    Keyed(bottomPanel.get(), k.padX - 52, k.padY - 50, 0xff000000, 240);
    Keyed(padBack.get(), k.padX - 50, k.padY - 50, 0xff000000, 255);
    // ballX and ballY are the ball's centre; the image is drawn from 23 px up and left of it.
    // Outside the space view the ball is dimmed to alpha 80.
    const int32_t bx = Px(k.ballX) - 23, by = Px(k.ballY) - 23;
    Keyed(ball.get(), bx, by, 0xff000000, view == SPACE ? 255 : 80);
  }
  setcolor(kSeparator);
  // A separator 65 px high, 88 px right of the situation tab.
  line(k.tabs[SITUATION].x + 88, k.tabs[SITUATION].y, k.tabs[SITUATION].x + 88, k.tabs[SITUATION].y + 65);
  setbkmode(TRANSPARENT);
  setfont(16, 0, "微软雅黑");
  for (int i = 0; i < 3; ++i) {
    const ExplorerControl& t = k.tabs[i];
    Keyed(tabImage[t.selected ? 1 : 0].get(), t.x, t.y, c.tabKey, t.alpha);
    setcolor(c.label);
    outtextxy(t.x + 30, t.y, kTabNames[i]);
  }
  setfont(13, 0, "微软雅黑");
  for (int i = 0; i < 5; ++i) {
    const ExplorerControl& r = k.filters[i];
    const bool on = statusToggles[i] == 1, hovered = filterHover == i;
    // In the situation view every filter is dimmed to 127. Otherwise hover shows 255, on 208 and
    // off 144.
    const int alpha = view == SITUATION ? 127 : hovered ? 255 : on ? 208 : 144;
    Keyed(selectBox[on ? 1 : 0].get(), r.x, r.y + 7, kSelectKey, alpha);
    // Filter 0 uses the all image at index 4. Filter i shows the status image of status i-1.
    Keyed(statusImage[i == 0 ? 4 : i - 1].get(), r.x + 23, r.y + 7, 0xff000000, alpha);
    setcolor(!on && !hovered ? c.filterOff : c.label);
    outtextxy(r.x + 45, r.y + 3, kFilterNames[i]);
  }
}

// ---- Draw ------------------------------------------------------------------

void CRelationExplorer::StepBreathing() {
  // A triangle wave between 32 and 255. Example: step 4 from 49 passes 239 after 48 steps (241),
  // snaps to 255 and starts falling; falling below 32 snaps back to 32.
  const int step = HighPerformance() ? 2 : 4;
  if (!breathFalling) {
    breathAlpha += step;
    if (breathAlpha > 239) {
      breathAlpha = 255;
      breathFalling = 1;
    }
  } else {
    breathAlpha -= step;
    if (breathAlpha < 32) {
      breathAlpha = 32;
      breathFalling = 0;
    }
  }
}

void CRelationExplorer::Draw() {
  // Nothing is drawn before an open has built the trees.
  if (!built) return;
  // Only the overlay on screen asks for frames: not an export, not a backdrop.
  const bool onScreen = exporting != 0 && showCloseButton == 1;
  ScreenRect before{};
  // The space view's area is taken before this frame moves anything, so that the old area is
  // repainted too.
  if (onScreen && view == SPACE) before = SpaceExtent();
  g_fadeMoved = false;
  if (view == MEMORY) DrawMemory();
  else if (view == SITUATION) DrawSituation();
  else DrawSpace();
  const bool rotating = exporting != 0 && view == SPACE && autoRotate == 1;
  const float ballWas = controls.ballX;
  // An export draw leaves out the control panel and the rotation step.
  if (exporting != 0) {
    DrawControlPanel();
    if (rotating) AutoRotateStep();
  }
  // The ball is compared around AutoRotateStep only, so a twitch tells AskForNextFrame to repaint
  // the ball area.
  g_ballMoved = controls.ballX != ballWas;
  // The breathing steps on every Draw, backdrops and exports included.
  StepBreathing();
  if (showCloseButton == 1)
    Blend(controls.close.hover ? closeHover.get() : closeImage.get(), controls.close.x, controls.close.y, 240);
  if (onScreen) AskForNextFrame(before, rotating);
}

void CRelationExplorer::AskForNextFrame(const ScreenRect& before, bool rotating) {
  // What moves by itself: the fade-ins (every view keeps them running), the
  // breathing rings and the watched pulses, the spin of the space view.
  bool marks = false;
  // Only shown nodes with a breathing ring or a watched pulse count as moving marks.
  Preorder(&root, [&](const ExplorerNode* n) {
    if (n->state == kNodeShown && (n->ringImportance >= 3.0f || n->watched == 1)) marks = true;
  });
  // A moving fade, or marks outside the space view, ask for a whole frame.
  if (g_fadeMoved || (marks && view != SPACE)) {
    RequestRedraw();
    return;
  }
  // A space view that neither has marks nor rotates asks for nothing more.
  if (view != SPACE || (!marks && !rotating)) return;
  // The space view changes only around its cloud (and the ball while it
  // spins): the part it covered and the part it covers next.
  ScreenRect part = before;
  const ScreenRect after = SpaceExtent();
  auto add = [&part](const ScreenRect& r) {
    // Empty rectangles are ignored, and an empty part is replaced rather than widened.
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (part.left >= part.right || part.top >= part.bottom) {
      part = r;
      return;
    }
    part = {std::min(part.left, r.left), std::min(part.top, r.top), std::max(part.right, r.right),
            std::max(part.bottom, r.bottom)};
  };
  add(after);
  // The ball twitches every so many frames: only then does the next frame
  // show it elsewhere.
  if (rotating && g_ballMoved && ball) {
    const ExplorerControls& k = controls;
    // The twitch puts the ball up to 7 px left of the pad centre.
    add({k.padX - 7 - 23 - 1, k.padY - 23 - 1, k.padX - 23 + ball->width() + 1, k.padY - 23 + ball->height() + 1});
  }
  // The part is clipped to the canvas, and is asked for only if something remains.
  part = {std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, canvasWidth),
          std::min(part.bottom, canvasHeight)};
  if (part.left < part.right && part.top < part.bottom) RequestRedrawPart(part.left, part.top, part.right, part.bottom);
}

ScreenRect CRelationExplorer::SpaceExtent() const {
  const int32_t ox = spacePan2X, oy = spacePan2Y;
  // The bounds start at the extremes, so the first rectangle added sets them.
  int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
  auto add = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    l = std::min(l, x0);
    t = std::min(t, y0);
    r = std::max(r, x1);
    b = std::max(b, y1);
  };
  // Consolas 16 with a forced advance of 7 per byte; the root's face is 20
  // high, so 20 per byte is more than any of its glyphs takes.
  Preorder(&root, [&](const ExplorerNode* n) {
    Vec2f p;
    if (!PointOf(*this, *n, &p)) return;
    const int64_t x0 = Px(p.x) - 1 + ox, y0 = Px(p.y) - 1 + oy;
    if (n == &root) {
      const int64_t x = x0 + 1, y = y0 + 1;
      // The root reserves its circle of radius 100 (lowered 7 or 8 px) plus a few pixels, widened
      // by 20 px per label byte.
      add(x - 103, y - 96, x + 110 + 20 * static_cast<int64_t>(n->label.size()), y + 110);
      return;
    }
    // Every point, drawn or not, ends the lines of a hovered neighbour.
    add(x0 - 3, y0 - 3, x0 + 5, y0 + 5);
    // The margin grows for a ring (its radius + 20), a pulse (110, beyond its largest radius of
    // 100) and a probe mark (12). Example: a 10-byte label with margin 26 spans x0-26 to x0+122.
    int64_t m = 26;  // icons and status images above and left of the point
    if (n->ringImportance >= 3.0f) m = std::max<int64_t>(m, Px(n->ringRadius) + 20);
    if (n->watched == 1) m = std::max<int64_t>(m, 110);
    if (n->inProbeRange == 1) m = std::max<int64_t>(m, 12);
    add(x0 - m, y0 - 22 - m, x0 + 26 + 7 * static_cast<int64_t>(n->label.size()) + m, y0 + 20 + m);
  });
  // No projected node leaves the extent empty. Otherwise the bounds are clamped to ±1e6 before
  // they narrow to int.
  if (l >= r || t >= b) return {};
  auto cut = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1000000, 1000000)); };
  return {cut(l), cut(t), cut(r), cut(b)};
}

void ExplorerFrameNotComposed() {
  CRelationExplorer* e = g_relationExplorer;
  // Only a built and open explorer advances its breathing, which keeps it in step with frames that
  // were not drawn.
  if (e && e->built && ExplorerIsOpen()) e->StepBreathing();
}
