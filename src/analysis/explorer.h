// The relation explorer: a full-window overlay that shows how one root (a
// case, a problem or one element of a problem) is related to other cases,
// as a tree of nodes built by following case links, in three views
// (MEMORY tree, SPACE point cloud, SITUATION columns), with a status
// filter, a control pad, pulse rings and sentry marks, and an export of
// the whole tree as an image.
//
// Sections of the implementation:
//   explorer_open.cpp     construction, the three opens, Layout, Clear,
//                         pulse rings, sentry marks, situation columns,
//                         projection
//   explorer_tree.cpp     building, measuring, placing, visit numbers, curves
//   explorer_draw.cpp     images and Draw: the three views, marks, control
//                         panel, fade-in, breathing, pulses
//   explorer_input.cpp    OnKey, OnExplorerMouse, OnExplorerDrag, the ball
//   explorer_export.cpp   RenderWholeTree, ExportImage
//
// Main (UI) thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/explorer_index.h"
#include "analysis/explorer_room.h"
#include "analysis/vec_math.h"
#include "board/cards/case_view.h"
#include "board/panels/right_bar.h"
#include "board/state/drag_event.h"
#include "board/state/explorer_state.h"
#include "platform/image.h"
#include "platform/key_code.h"
#include "platform/window.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/pos_cloud.h"

struct InputState;

enum ExplorerView : int32_t { MEMORY = 0, SPACE = 1, SITUATION = 2 };

enum ExplorerNodeKind : int32_t { kExplorerCase = 0, kExplorerProblem = 1, kExplorerElement = 2 };
enum ExplorerNodeState : int32_t { kNodeUnresolved = 0, kNodeShown = 1, kNodeCut = 2 };

enum ExplorerExportResult : int32_t {
  kExportOk = 0,
  kExportFailed = -1,  // nothing to render, the tree is too large, or encoding or writing failed
};

// Limits of the tree: links of a case, nodes of an element, cloud points,
// rows of a situation column.
inline constexpr int kExplorerCaseChildren = 70;
inline constexpr int kExplorerElementChildren = 100;
inline constexpr int kExplorerCloudPoints = 1000;
inline constexpr int kSituationRows = 500;
inline constexpr int kCurveSamples = 30;

using CurveSamples = std::array<Vec2f, kCurveSamples>;

struct ExplorerNode {
  int32_t kind = kExplorerCase;
  int32_t labelAlpha = 0;
  int32_t statusClass = 0;
  int32_t state = kNodeUnresolved;
  int32_t x = 0, y = 0;
  int32_t boxWidth = 0, boxHeight = 0;
  int32_t subtreeWidth = 0, subtreeHeight = 0;
  float ringImportance = 0, ringRadius = 0;
  NodeRef key{};
  // Text nodes share their box fills (by size and colour) in the explorer;
  // the root keeps one ring image per status class.
  ImagePtr rootRings[5];
  ImagePtr pictureBox;
  int32_t fadeIn = 0;
  int32_t watched = -1;
  int32_t inProbeRange = -1;
  float pulseAlpha = 0, pulseRadius = 0;
  float pulseColour[3] = {};
  int32_t visit = 0;
  std::string label;
  ExplorerNode* parent = nullptr;
  int32_t order = 0;  // position among the parent's children
  ExplorerNode* ref = nullptr;
  int32_t refX = 0, refY = 0;
  std::vector<std::unique_ptr<ExplorerNode>> children;
  std::vector<CurveSamples> curves;  // per child, same order

  int32_t childCount() const { return static_cast<int32_t>(children.size()); }
  // The case's record read through the grid (case nodes only), else null.
  CaseRecord* Record() const;
  bool IsPhoto() const;
};

// One clickable control: position, size, hover.
struct ExplorerControl {
  int32_t x = 0, y = 0, w = 0, h = 0;
  uint8_t selected = 0;
  int32_t alpha = 208;
  uint8_t hover = 0;
};

struct ExplorerControls {
  ExplorerControl tabs[3];     // MEMORY, SPACE, SITUATION
  ExplorerControl filters[5];  // all, then CaseStatus 0..3
  int32_t padX = 0, padY = 0;  // the control pad's centre
  float ballX = 0, ballY = 0;
  int32_t slidePosition = -1, slideSpeed = 1;
  int32_t separatorX = 0, separatorY = 0;
  // The right end of the bottom panel's bar.
  int32_t panelRight = 0;
  ExplorerControl close, minimise;
  uint8_t ballHover = 0;
  int32_t tabHover = -1;
};

struct SituationColumn {
  int32_t count = 0;
  // The column's first row (its heading above it), from the view's origin.
  int32_t originX = 0, originY = 0;
  int32_t x[kSituationRows] = {};
  int32_t y[kSituationRows] = {};
  ExplorerNode* node[kSituationRows] = {};
};

class CRelationExplorer {
 public:
  CRelationExplorer();
  CRelationExplorer(const CRelationExplorer&) = delete;
  CRelationExplorer& operator=(const CRelationExplorer&) = delete;

  // ---- explorer_open.cpp ----
  // Shared steps of the three opens; false (nothing opened) when the root
  // does not exist.
  bool Open(const NodeRef& rootKey);
  void Layout();
  void Clear();
  void SetPulseRing(float importance, const NodeRef& ref);
  void ClearPulseRings();
  // Sentry marks on the subtree of node; results as the right bar expects:
  // MarkWatchedNode 0 when it marked a node (stop), else -1.
  int MarkWatchedNode(uint64_t date, ExplorerNode* node, const NodeRef& ref);
  int MarkProbeRange(ExplorerNode* node);
  void ClearSentryMarks(ExplorerNode* node);
  void BuildSituation(int recentre);
  void ProjectPoints();

  // ---- explorer_tree.cpp ----
  void BuildCaseTree();
  void BuildProblemTree();
  void BuildElementTree(ExplorerNode* node);
  void PlaceTree();
  void PlaceProblemTree();
  void PlaceSubtree(ExplorerNode* node, int32_t x, int32_t y, int32_t mode);
  void BuildLinkCurves();
  // Box and images of a node from its label (photo nodes: their picture).
  void MeasureNodeBox(ExplorerNode* node);

  // ---- explorer_draw.cpp ----
  void LoadImages();
  void Draw();
  // The breathing alpha's step of one frame (every drawn frame takes one).
  void StepBreathing();
  // The window part the space view covers now (empty when nothing shows).
  ScreenRect SpaceExtent() const;

  // ---- explorer_input.cpp ----
  void OnKey(InputState& input, KeyCode key);
  void OnMouse(InputState& input, int32_t x, int32_t y);
  int OnDrag(InputState& input, int32_t x, int32_t y, int32_t dx, int32_t dy, DragEvent event);
  void CloseOverlay(InputState& input);

  // ---- explorer_export.cpp ----
  int RenderWholeTree();
  int ExportImage(const std::string& path);

  ExplorerNode root;
  ImagePtr exportImage;
  int32_t view = -1;
  int32_t problemRoot = -1;
  int32_t canvasWidth = 0, canvasHeight = 0;
  int32_t areaTop = 40, areaLeft = 25;
  int32_t memoryPanX = 0, memoryPanY = 0, situationX = 0, situationY = 0;
  // The columns the side panels leave free beside the views (at Layout).
  ExplorerSpan viewRoom;
  int32_t dragMode = 0;
  int32_t exporting = -1;
  int32_t breathAlpha = 49, breathFalling = 0;
  uint8_t autoRotate = 0;
  uint8_t nodeAlpha = 255;
  uint8_t showCloseButton = 1;
  int32_t statusToggles[5] = {1, 1, 1, 1, 1};
  int32_t filterHover = -1;
  uint8_t ballGrabbed = 0;
  ExplorerControls controls;
  std::vector<Vec2f> screenPoints;
  // Per screen point: false when it could not be projected to finite pixels
  // (behind the eye, a damaged cloud, or past the cloud's points); such a
  // point is neither drawn nor hit.
  std::vector<uint8_t> screenValid;
  CCamera camera;
  PosCloud cloud{};
  int32_t spacePan2X = 0, spacePan2Y = 0;
  // 1 once an open has built the trees, points and curves the views show
  // (it stays 1 when the overlay closes; ExplorerIsOpen says whether it shows).
  uint8_t built = 0;
  int32_t nodeCount = 0;
  int32_t hoverFound = -1;
  NodeRef hoverKey{-1, -1, -1, -1};
  SituationColumn situation[4];
  int32_t jiggle = 0;

  // Skin images (LoadImages).
  ImagePtr bottomPanel, padBack, ball, selectBox[2], tabImage[2], statusImage[5], smallStatus[4];
  ImagePtr closeImage, closeHover, turnLine, human, task;
  // Box fills shared by nodes of one size and colour.
  struct BoxFill {
    int32_t w, h;
    color_t fill;
    ImagePtr image;
  };
  std::vector<BoxFill> boxFills;
  PCIMAGE BoxImage(int32_t w, int32_t h, color_t fill);
  ExplorerNodeIndex index_;

 private:
  ExplorerNode* AddChild(ExplorerNode* node, const NodeRef& key);
  void PlaceChildren(ExplorerNode* node, int32_t x, int32_t top, bool elements);
  void BuildChildren(ExplorerNode* node);
  void BuildSubtree(ExplorerNode* parent, ExplorerNode* node);
  void PlaceNode(ExplorerNode* parent, ExplorerNode* node, int32_t x, int32_t y);
  void TakeVisit(ExplorerNode* node, bool rootPoint);
  ExplorerNode* FindExistingNode(const NodeRef& key, const ExplorerNode* self);
  void CurvesOf(ExplorerNode* node);
  void DrawMemory();
  void DrawMemoryNode(ExplorerNode* node);
  void DrawMemoryRoot();
  void DrawSpace();
  void DrawSpaceNode(ExplorerNode* node);
  void DrawSituation();
  void DrawControlPanel();
  void DrawProbeAndPulse(ExplorerNode* node, int32_t cx, int32_t cy, bool memory);
  void HoverMemory(ExplorerNode* node, int32_t x, int32_t y);
  void HoverSpace(ExplorerNode* node, int32_t x, int32_t y);
  void MoveBall(int32_t dx, int32_t dy);
  void AutoRotateStep();
  // After a frame on screen: asks for the next one where something moves by
  // itself, for the whole window or, in the space view, for the part that
  // changes (before: the part this frame's cloud covered).
  void AskForNextFrame(const ScreenRect& before, bool rotating);
};

// Made by the main view (CreateRelationExplorer), freed at its teardown.
extern CRelationExplorer* g_relationExplorer;
void CreateRelationExplorer();
void FreeRelationExplorer();

// Whether the overlay is open: g_explorerState and ExplorerIsOpen
// (board/state/explorer_state.h). g_explorerSentryMarksStale
// (board/right_bar.h) is also set by every open.
// The node under the mouse at the last hover pass (for the preview and the
// command menu); false when none.
bool ExplorerHoveredNode(NodeRef* key);
// The main view's layout pass: positions again while open, skin images
// again after a skin change.
void RelayoutExplorer(bool skinChanged);
// The overlay drawn into a backdrop picture: dimmed boxes, no close button.
void RenderExplorerBackdrop(PIMAGE target);
// The start-up backdrop: opens the explorer on the right bar's selected
// problem, draws it into target as a backdrop and closes it again; false
// (nothing drawn) without a selected problem.
bool PaintProblemExplorer(InputState& input, PIMAGE target);
// The frame's step: once an open asked for it, the right bar's sentry is
// applied to the open explorer; true when it was pending.
bool ApplyPendingExplorerSentryMarks();

// The commands' entry points. Each opens nothing for a root that does not
// exist.
void OpenExplorerForCase(const NodeRef& ref);
void OpenExplorerForProblem(int32_t problem);
void OpenExplorerForElement(int32_t problem, int32_t element);
// 0, or kExportFailed.
int ExportExplorerImage(const std::string& path);
void SetExplorerPulseRing(float importance, const NodeRef& ref);
void ClearExplorerPulseRings();
// A frame of the main window that was not composed: what each drawn frame
// advances without showing it (the breathing) runs on, so that it stands
// where drawing every frame would have left it.
void ExplorerFrameNotComposed();
// The input routing's calls; each does nothing while no explorer is made.
void OnExplorerKey(InputState& input, KeyCode key);
void OnExplorerMouse(InputState& input, int32_t x, int32_t y);
int OnExplorerDrag(InputState& input, int32_t x, int32_t y, int32_t dx, int32_t dy, DragEvent event);

// Calls the explorer makes into the shell. Each is set by the shell at
// start-up; an unset one does nothing.
struct ExplorerHooks {
  void (*redrawToolbarBackground)() = nullptr;
  void (*refreshExplorerBackdrop)() = nullptr;
  // Frame pacing: an animation mode (ANIM_EXPLORER or none), the idle count
  // restarted.
  void (*setAnimationMode)(int32_t mode) = nullptr;
  void (*resetIdle)() = nullptr;
  // The colour class 0..4 of a problem's floating label.
  int32_t (*problemLabelColourClass)(int32_t problem) = nullptr;
};
extern ExplorerHooks g_explorerHooks;

// Each call of ExplorerHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(ExplorerHooks) == 5 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const ExplorerHooks& t, Visit&& visit) {
  visit("redrawToolbarBackground", t.redrawToolbarBackground != nullptr);
  visit("refreshExplorerBackdrop", t.refreshExplorerBackdrop != nullptr);
  visit("setAnimationMode", t.setAnimationMode != nullptr);
  visit("resetIdle", t.resetIdle != nullptr);
  visit("problemLabelColourClass", t.problemLabelColourClass != nullptr);
}

// The target of a case's picture box: its current photo copy (the zoomed
// copy the card keeps for its current image slot); "" when none is safe.
std::string ExplorerPhotoPath(const CaseRecord& record);
