// The explorer's lifetime and shared state: construction, the three opens,
// Layout, Clear, pulse rings, sentry marks, the situation columns and the
// projection of the SPACE points.
#include <algorithm>
#include <cmath>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/state/view_state.h"
#include "platform/hook_tables.h"
#include "storage/case_grid.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/random.h"
#include "storage/related_nodes.h"
#include "storage/sentry_store.h"

CRelationExplorer* g_relationExplorer = nullptr;
int32_t g_explorerState = -1;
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

bool ExplorerIsOpen() { return g_explorerState != -1; }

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
  open = 1;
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

void CRelationExplorer::Layout() {
  const int32_t W = g_window.width, H = g_window.height;
  const int32_t e = (W - 65) / 2, padX = e + 40, padY = H - 50;
  if (g_explorerState < 1) ++g_explorerState;
  memoryPanX = memoryPanY = situationX = situationY = spacePan2X = spacePan2Y = 0;
  canvasWidth = W;
  canvasHeight = H;
  areaLeft = 25;
  areaTop = 40;
  ExplorerControls& c = controls;
  c.padX = padX;
  c.padY = padY;
  c.ballX = static_cast<float>(padX);
  c.ballY = static_cast<float>(padY);
  c.slidePosition = W;
  c.slideSpeed = 1;
  const int32_t tabPos[3][2] = {{e + 120, padY - 28}, {e + 120, padY + 12}, {e + 210, padY - 28}};
  for (int i = 0; i < 3; ++i) {
    c.tabs[i] = ExplorerControl{tabPos[i][0], tabPos[i][1], 70, 25, 0, 208, 0};
  }
  c.tabs[view == -1 ? SPACE : view].selected = 1;
  c.separatorX = e + 210 + 88;
  c.separatorY = padY - 28;
  const int32_t rowPos[5][2] = {{padX + 290, padY + 17},
                                {padX + 290, padY - 35},
                                {padX + 290, padY - 9},
                                {padX + 380, padY - 35},
                                {padX + 380, padY - 9}};
  for (int i = 0; i < 5; ++i) c.filters[i] = ExplorerControl{rowPos[i][0], rowPos[i][1], 80, 26, 0, 208, 0};
  c.close = ExplorerControl{W - 45, padY - 50, 45, 29, 0, 240, 0};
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
  if (recentre == 0) {
    int32_t largest = 0;
    for (const SituationColumn& column : situation) largest = std::max(largest, column.count);
    situationX = canvasWidth / 2 - 504;
    situationY = canvasHeight / 2 - 15 * largest;
  }
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < situation[k].count; ++i) {
      situation[k].x[i] = 252 * k;
      situation[k].y[i] = 30 * i;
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
