// The explorer's lifetime and shared state: construction, the three opens,
// Layout, Clear, pulse rings, sentry marks, the situation columns and the
// projection of the SPACE points.
#include <algorithm>
#include <cmath>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/panels/panel_stack.h"
#include "board/state/view_state.h"
#include "platform/hook_tables.h"
#include "storage/case_grid.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/random.h"
#include "storage/related_nodes.h"
#include "storage/sentry_store.h"

CRelationExplorer* g_relationExplorer = nullptr;
ExplorerHooks g_explorerHooks;
[[maybe_unused]] static const bool g_explorerHooksListed = ListHookTable("g_explorerHooks", g_explorerHooks);

namespace {

// Beyond this a projected coordinate is not a pixel anyone draws; keeping
// points inside it keeps every later int conversion (with pans) defined.
constexpr float kScreenLimit = 1.0e6f;

template <class F>
void Preorder(ExplorerNode* node, F&& f) {
  f(node);
  for (auto& c : node->children) Preorder(c.get(), f);
}

int64_t NodeDate(const ExplorerNode& n) {
  const CaseRecord* record = n.Record();
  return record ? ObjectTimeKey(record->ownKey) / 1000000 : -1;
}

}  // namespace

void CreateRelationExplorer() {
  if (!g_relationExplorer) g_relationExplorer = new CRelationExplorer();
}

void FreeRelationExplorer() {
  delete g_relationExplorer;
  g_relationExplorer = nullptr;
  g_explorerState = -1;
}

CRelationExplorer::CRelationExplorer() {
  root.key.kind = -1;
  controls.slidePosition = -1;
  controls.slideSpeed = 1;
}

// ---- opening ---------------------------------------------------------------

namespace {

bool RootExists(const NodeRef& key) {
  switch (key.kind) {
    case kNodeCase:
      return GetCaseRecord(key) != nullptr;
    case kNodeProblem:
      return GetProblemRecord(key.frame) != nullptr;
    case kNodeProblemElement:
      return GetProblemRecord(key.frame) != nullptr && key.board >= 0 && key.board < kProblemElements;
    default:
      return false;
  }
}

}  // namespace

bool CRelationExplorer::Open(const NodeRef& rootKey) {
  if (!RootExists(rootKey)) return false;
  // A tree left from an earlier open is never grown into.
  Clear();
  // The view last left stays; only the first open starts in space.
  if (view == -1) view = SPACE;
  problemRoot = rootKey.kind == kNodeProblem ? 0 : -1;
  ballGrabbed = 0;
  showCloseButton = 1;
  std::fill(std::begin(statusToggles), std::end(statusToggles), 1);
  // Layout also lifts a closed overlay's state to 0.
  Layout();
  nodeCount = 0;
  root.key = rootKey;
  root.kind = rootKey.kind == kNodeCase ? kExplorerCase : rootKey.kind;
  LoadImages();
  cloud = PosCloud{};
  LoadPosCloud(&cloud, rootKey);
  camera.points.clear();
  if (rootKey.kind == kNodeCase) {
    BuildCaseTree();
    PlaceTree();
  } else if (rootKey.kind == kNodeProblem) {
    BuildProblemTree();
    PlaceProblemTree();
  } else {
    BuildElementTree(&root);
    PlaceSubtree(&root, canvasWidth / 2 - root.subtreeWidth / 2, canvasHeight / 2 - root.subtreeHeight / 2, 1);
  }
  // All three views are made ready, whichever is shown; 0 asks the situation
  // view to re-centre.
  ProjectPoints();
  BuildLinkCurves();
  BuildSituation(0);
  built = 1;
  autoRotate = 1;
  exporting = -1;
  // Open assessment windows push their pulse rings again on their next draw.
  RemarkAssessments();
  g_explorerSentryMarksStale = 1;
  nodeAlpha = 255;
  if (g_explorerHooks.redrawToolbarBackground) g_explorerHooks.redrawToolbarBackground();
  return true;
}

void OpenExplorerForCase(const NodeRef& ref) {
  if (g_relationExplorer) g_relationExplorer->Open(NodeRef{kNodeCase, ref.frame, ref.board, ref.slot});
}

void OpenExplorerForProblem(int32_t problem) {
  if (g_relationExplorer) g_relationExplorer->Open(NodeRef{kNodeProblem, problem, -1, -1});
}

void OpenExplorerForElement(int32_t problem, int32_t element) {
  if (g_relationExplorer) g_relationExplorer->Open(NodeRef{kNodeProblemElement, problem, element, -1});
}

namespace {

// The control panel's parts from the pad's centre: the view tabs, the
// separator after them and the two columns of filter rows. The compact
// form keeps every part, closer together, for a strip too narrow for the
// wide one.
struct PanelSpacing {
  int32_t tabX, situationTabX, filterX, filterPitch;
  // From the bottom panel's left end (pad centre − 52) to the last filter
  // row's right end.
  int32_t Width() const { return 52 + filterX + filterPitch + 80; }
};
constexpr PanelSpacing kWidePanel{80, 170, 290, 90};
constexpr PanelSpacing kCompactPanel{55, 145, 243, 80};
constexpr int32_t kCloseWidth = 45, kCloseHeight = 29;

}  // namespace

void CRelationExplorer::Layout() {
  const int32_t W = g_window.width, H = g_window.height;
  const int32_t e = (W - 65) / 2, padY = H - 50;
  int32_t padX = e + 40;
  if (g_explorerState < 1) ++g_explorerState;
  memoryPanX = memoryPanY = situationX = situationY = spacePan2X = spacePan2Y = 0;
  canvasWidth = W;
  canvasHeight = H;
  areaLeft = 25;
  areaTop = 40;
  // Everything stays clear of the side panels open over the overlay; the
  // usual places are kept wherever they are clear.
  viewRoom = FreeColumns(W, 2 * g_topBarHeight, padY - 52);
  const ExplorerSpan strip = FreeColumns(W, padY - 52, H);
  PanelSpacing space = kWidePanel;
  if (!strip.Holds(padX - 52, padX - 52 + space.Width())) {
    if (strip.Width() < space.Width()) space = kCompactPanel;
    padX = strip.left + 52 + std::max(0, (strip.Width() - space.Width()) / 2);
  }
  ExplorerControls& c = controls;
  c.padX = padX;
  c.padY = padY;
  c.ballX = static_cast<float>(padX);
  c.ballY = static_cast<float>(padY);
  c.slidePosition = W;
  c.slideSpeed = 1;
  c.panelRight = padX == e + 40 ? e + 40 - 52 + W / 2 + 60 : strip.right;
  const int32_t tabPos[3][2] = {
      {padX + space.tabX, padY - 28}, {padX + space.tabX, padY + 12}, {padX + space.situationTabX, padY - 28}};
  for (int i = 0; i < 3; ++i) {
    c.tabs[i] = ExplorerControl{tabPos[i][0], tabPos[i][1], 70, 25, 0, 208, 0};
  }
  c.tabs[view == -1 ? SPACE : view].selected = 1;
  c.separatorX = padX + space.situationTabX + 88;
  c.separatorY = padY - 28;
  const int32_t f0 = padX + space.filterX, f1 = f0 + space.filterPitch;
  const int32_t rowPos[5][2] = {{f0, padY + 17}, {f0, padY - 35}, {f0, padY - 9}, {f1, padY - 35}, {f1, padY - 9}};
  for (int i = 0; i < 5; ++i) c.filters[i] = ExplorerControl{rowPos[i][0], rowPos[i][1], 80, 26, 0, 208, 0};
  // The close button sits at the strip's right end above the panel's bar;
  // where that would cover a filter row it goes just above the panel.
  int32_t closeY = padY - 50;
  ExplorerSpan closeRow = FreeColumns(W, closeY, closeY + kCloseHeight);
  if (std::min(W, closeRow.right) - kCloseWidth < f1 + 80) {
    closeY = padY - 52 - kCloseHeight - 2;
    closeRow = FreeColumns(W, closeY, closeY + kCloseHeight);
  }
  c.close = ExplorerControl{std::min(W, closeRow.right) - kCloseWidth, closeY, kCloseWidth, kCloseHeight, 0, 240, 0};
  c.minimise = ExplorerControl{W - 90, 1, 45, 27, 0, 255, 0};
  c.tabHover = -1;
  for (SituationColumn& column : situation) column.count = 0;
}

void CRelationExplorer::Clear() {
  root.children.clear();
  root.curves.clear();
  root.key.kind = -1;
  root.parent = nullptr;
  root.boxWidth = root.boxHeight = root.subtreeWidth = root.subtreeHeight = 0;
  for (ImagePtr& ring : root.rootRings) ring.reset();
  root.pictureBox.reset();
  root.ringImportance = root.ringRadius = 0;
  root.watched = root.inProbeRange = -1;
  root.label.clear();
  index_.Clear();
  boxFills.clear();
  nodeCount = 0;
  // The columns and the hovered node pointed into the freed tree.
  for (SituationColumn& column : situation) column.count = 0;
  hoverFound = -1;
}

// ---- marks -----------------------------------------------------------------

void CRelationExplorer::SetPulseRing(float importance, const NodeRef& ref) {
  for (auto& child : root.children) {
    ExplorerNode* found = nullptr;
    Preorder(child.get(), [&](ExplorerNode* n) {
      // A repeat's cut node is never drawn: the ring goes to the shown node.
      if (!found && n->kind == kExplorerCase && n->state != kNodeCut && SameCase(n->key, ref)) found = n;
    });
    if (found) {
      found->ringImportance = importance;
      found->ringRadius = importance * 5;
      return;
    }
  }
}

void CRelationExplorer::ClearPulseRings() {
  Preorder(&root, [](ExplorerNode* n) { n->ringImportance = 0; });
}

void SetExplorerPulseRing(float importance, const NodeRef& ref) {
  if (g_relationExplorer) g_relationExplorer->SetPulseRing(importance, ref);
}

void ClearExplorerPulseRings() {
  if (g_relationExplorer) g_relationExplorer->ClearPulseRings();
}

void CRelationExplorer::ClearSentryMarks(ExplorerNode* node) {
  if (!node) return;
  Preorder(node, [](ExplorerNode* n) { n->watched = n->inProbeRange = -1; });
}

int CRelationExplorer::MarkProbeRange(ExplorerNode* node) {
  if (!node) return -1;
  Preorder(node, [](ExplorerNode* n) {
    if (n->state != kNodeShown) return;
    const int64_t d = NodeDate(*n);
    if (d >= 0 && g_sentryWindow.startDate <= d && d <= g_sentryWindow.endDate) n->inProbeRange = 1;
  });
  return -1;
}

int CRelationExplorer::MarkWatchedNode(uint64_t date, ExplorerNode* node, const NodeRef& ref) {
  if (!node) return -1;
  ExplorerNode* found = nullptr;
  Preorder(node, [&](ExplorerNode* n) {
    if (found || n->state != kNodeShown || !SameCase(n->key, ref)) return;
    if (NodeDate(*n) == static_cast<int64_t>(date)) found = n;
  });
  if (!found) return -1;
  found->watched = 1;
  found->pulseAlpha = 1.0f;
  found->pulseRadius = static_cast<float>(NextRandom() % 50);
  const bool white = CurrentSkin() == 3;
  found->pulseColour[0] = white ? 30.f : 54.f;
  found->pulseColour[1] = white ? 132.f : 107.f;
  found->pulseColour[2] = white ? 210.f : 143.f;
  return 0;
}

// ---- situation -------------------------------------------------------------

void CRelationExplorer::BuildSituation(int recentre) {
  for (SituationColumn& column : situation) column.count = 0;
  auto list = [&](ExplorerNode* n) {
    const CaseRecord* record = n->Record();
    if (!record || record->status > 3) return;
    SituationColumn& column = situation[record->status];
    // A column lists at most kSituationRows nodes.
    if (column.count >= kSituationRows) return;
    column.node[column.count++] = n;
  };
  list(&root);
  for (auto& child : root.children)
    Preorder(child.get(), [&](ExplorerNode* n) {
      if (n->state == kNodeShown) list(n);
    });
  // Four columns side by side, centred on the window as long as the side
  // panels leave them clear, else centred between the panels; where even
  // that is too narrow, two rows of two columns each.
  constexpr int32_t kPitch = 252, kRow = 30, kHeading = 80, kMargin = 20;
  const int32_t usualLeft = canvasWidth / 2 - 2 * kPitch;
  const int32_t room = viewRoom.Width() - 2 * kMargin;
  const bool oneRow = room >= 4 * kPitch;
  const int32_t pitch = oneRow ? kPitch : std::clamp(room / 2, 0, kPitch);
  const int32_t upper = std::max(situation[0].count, situation[1].count);
  for (int k = 0; k < 4; ++k) {
    situation[k].originX = pitch * (oneRow ? k : k % 2);
    situation[k].originY = oneRow || k < 2 ? 0 : kRow * upper + kHeading;
  }
  if (recentre == 0) {
    int32_t largest = 0;
    for (const SituationColumn& column : situation) largest = std::max(largest, column.count);
    if (!oneRow) largest = upper + std::max(situation[2].count, situation[3].count) + kHeading / kRow;
    const int32_t blockWidth = pitch * (oneRow ? 4 : 2);
    situationX = viewRoom.Holds(usualLeft, usualLeft + blockWidth)
                     ? usualLeft
                     : viewRoom.left + (viewRoom.Width() - blockWidth) / 2;
    situationY = canvasHeight / 2 - 15 * largest;
  }
  for (SituationColumn& column : situation)
    for (int i = 0; i < column.count; ++i) {
      column.x[i] = column.originX;
      column.y[i] = column.originY + kRow * i;
    }
}

// ---- projection ------------------------------------------------------------

void CRelationExplorer::ProjectPoints() {
  screenPoints.clear();
  screenValid.clear();
  const Mat4 m = camera.projection * camera.view;
  const float w = static_cast<float>(canvasWidth), h = static_cast<float>(canvasHeight);
  for (const Vec3f& p : camera.points) {
    Vec2f s;
    const bool ok = ProjectToScreen(p, m, w, h, s) && std::isfinite(s.x) && std::isfinite(s.y) &&
                    std::fabs(s.x) < kScreenLimit && std::fabs(s.y) < kScreenLimit;
    screenPoints.push_back(ok ? s : Vec2f{});
    screenValid.push_back(ok ? 1 : 0);
  }
}
