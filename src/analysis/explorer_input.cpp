// The explorer's keyboard and mouse: Esc, hover and clicks (close and
// minimise buttons, status filter, view tabs, nodes), and drags (pans, the
// control ball and the rotation it drives).
#include <algorithm>
#include <cmath>

#include "analysis/explorer.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/key_code.h"
#include "platform/window.h"

namespace {

// Both ends are excluded, so Between(5, 5, 10) is false, and every box test below misses a pointer
// on the box's own edge.
bool Between(int32_t v, int32_t lo, int32_t hi) { return lo < v && v < hi; }

// The ball can never move further than its disc's diameter in one step.
constexpr int32_t kBallStepLimit = 51;
// MoveBall keeps the ball's centre within this many pixels of the pad centre (padX, padY).
constexpr float kBallRadius = 25.0f;

}  // namespace

// The state goes to -1 and leftDown is cleared before the hook runs; Clear() then frees the tree
// that the hover fields and situation columns pointed into.
void CRelationExplorer::CloseOverlay(InputState& input) {
  g_explorerState = -1;
  input.leftDown = 0;
  if (g_explorerHooks.redrawToolbarBackground) g_explorerHooks.redrawToolbarBackground();
  Clear();
}

void CRelationExplorer::OnKey(InputState& input, KeyCode key) {
  if (key == kKeyEsc) CloseOverlay(input);
}

// Children are tested before their parent, and every hit overwrites hoverKey, so where boxes
// overlap a parent beats its descendants. The root is skipped here because OnMouse tests it last.
void CRelationExplorer::HoverMemory(ExplorerNode* n, int32_t x, int32_t y) {
  for (auto& child : n->children) HoverMemory(child.get(), x, y);
  if (n == &root) return;
  const int32_t left = n->x + memoryPanX, top = n->y + memoryPanY;
  if (Between(x, left, left + n->boxWidth) && Between(y, top, top + n->boxHeight)) {
    n->labelAlpha = 255;
    hoverFound = 1;
    hoverKey = n->key;
  } else {
    n->labelAlpha = 160;
  }
}

void CRelationExplorer::HoverSpace(ExplorerNode* n, int32_t x, int32_t y) {
  for (auto& child : n->children) HoverSpace(child.get(), x, y);
  if (n == &root) return;
  const int status = n->Record() ? n->Record()->status : 0;
  // Non-case nodes and statuses above 3 always pass. Status s from 0 to 3 reads statusToggles[1 +
  // s], and a missing record counts as status 0.
  const bool filteredIn = n->kind != kExplorerCase || status > 3 || statusToggles[1 + status] == 1;
  bool hit = false;
  // The visit index is bounds-checked against screenPoints, and a point that ProjectPoints
  // rejected is never hit.
  if (n->state == kNodeShown && filteredIn && n->visit >= 0 && static_cast<size_t>(n->visit) < screenPoints.size() &&
      screenValid[n->visit]) {
    const int32_t px = static_cast<int32_t>(screenPoints[n->visit].x) + spacePan2X;
    const int32_t py = static_cast<int32_t>(screenPoints[n->visit].y) + spacePan2Y;
    // The hit box is inset from the projected point. With boxWidth 100 and boxHeight 40, x must
    // lie in (px+16, px+84) and y in (py-21, py+5).
    hit = Between(x, px + 16, px + 16 + n->boxWidth - 32) && Between(y, py - 21, py - 21 + n->boxHeight - 14);
  }
  n->labelAlpha = hit ? 255 : 160;
  if (hit) {
    hoverFound = 1;
    hoverKey = n->key;
  }
}

void CRelationExplorer::OnMouse(InputState& input, int32_t x, int32_t y) {
  ExplorerControls& k = controls;
  const int32_t W = canvasWidth;
  const int32_t padX = k.padX, padY = k.padY;
  // Each control takes only a click pressed and released on itself.
  const PointerFrame pointer = PointerAt(input, x, y);
  const auto clicked = [&pointer](int32_t left, int32_t top, int32_t w, int32_t h) {
    return ClickedOn(Rect{left, top, w, h}, pointer);
  };
  // A press stops the spin; "all" is on exactly when all four statuses are.
  hoverFound = -1;
  filterHover = -1;
  k.close.hover = 0;
  k.minimise.hover = 0;
  if (input.leftDown == 1) autoRotate = 0;
  statusToggles[0] = statusToggles[1] == 1 && statusToggles[2] == 1 && statusToggles[3] == 1 && statusToggles[4] == 1;
  // Close, minimise and the filter area each end the pass: nothing under them
  // is hovered.
  if (Between(x, k.close.x, k.close.x + k.close.w) && Between(y, k.close.y, k.close.y + k.close.h)) {
    k.close.hover = 1;
    if (clicked(k.close.x, k.close.y, k.close.w, k.close.h)) {
      if (g_explorerHooks.refreshExplorerBackdrop) g_explorerHooks.refreshExplorerBackdrop();
      CloseOverlay(input);
    }
    return;
  }
  // Hover takes y from 1 to 28, while the click rectangle (W-90, 0, 45, 29) also takes row 0.
  if (Between(x, W - 90, W - 45) && y >= 1 && y <= 28) {
    k.minimise.hover = 1;
    if (clicked(W - 90, 0, 45, 29)) {
      ShowWindow(getHWnd(), SW_SHOWMINIMIZED);
      // The release is cleared so that nothing later in this input pass acts on it.
      input.leftReleased = 0;
    }
    return;
  }
  // In the situation view the filters stay inert: its columns are the
  // statuses themselves. The area reaches down to the "all" row's bottom
  // edge, so that the whole row answers, not only its upper half.
  if (Between(x, k.filters[1].x, k.filters[3].x + 80) && Between(y, padY - 35, k.filters[0].y + 26)) {
    for (int i = 0; i < 5; ++i) {
      const ExplorerControl& r = k.filters[i];
      if (!Between(x, r.x, r.x + 80) || !Between(y, r.y, r.y + 26)) continue;
      filterHover = i;
      if (view != SITUATION && clicked(r.x, r.y, 80, 26)) {
        statusToggles[i] = statusToggles[i] == 1 ? 0 : 1;
        if (i == 0) std::fill(statusToggles + 1, statusToggles + 5, statusToggles[0]);
      }
      break;
    }
    return;
  }
  // A view's curves or projected points are redone when it is switched to.
  k.tabHover = -1;
  // There is no return after the tabs, so the view's own hover below still runs on the same call.
  if (Between(x, k.tabs[MEMORY].x, k.tabs[SITUATION].x + 75) && Between(y, padY - 28, padY + 44)) {
    for (int i = 0; i < 3; ++i) {
      const ExplorerControl& t = k.tabs[i];
      if (!Between(x, t.x, t.x + 70) || !Between(y, t.y, t.y + 25)) continue;
      k.tabHover = i;
      if (i != view && clicked(t.x, t.y, 70, 25)) {
        // The range check keeps a view of -1 from indexing the tabs array.
        if (view >= 0 && view < 3) k.tabs[view].selected = 0;
        k.tabs[i].selected = 1;
        view = i;
        if (view == MEMORY) BuildLinkCurves();
        else if (view == SPACE) ProjectPoints();
      }
      break;
    }
  }
  // No hover while a view is being panned or turned; where boxes overlap, the
  // last one tested wins.
  if (view == MEMORY) {
    if (dragMode != 0) return;
    // The root is tested after all other nodes, so it wins wherever it overlaps them.
    HoverMemory(&root, x, y);
    const int32_t left = root.x + memoryPanX, top = root.y + memoryPanY;
    if (Between(x, left, left + root.boxWidth) && Between(y, top, top + root.boxHeight)) {
      root.labelAlpha = 255;
      hoverFound = 1;
      hoverKey = root.key;
    } else {
      root.labelAlpha = 160;
    }
  } else if (view == SPACE) {
    if (dragMode != 0 || ballGrabbed) return;
    // The ball's hot area runs from padX-22 to padX+24 because Between excludes both ends.
    k.ballHover = Between(x, padX - 23, padX + 25) && Between(y, padY - 23, padY + 25);
    HoverSpace(&root, x, y);
    bool hit = false;
    // screenPoints[0] is tested as the root's point. The root's box starts 10 pixels right of the
    // point and keeps its full width and height.
    if (!screenPoints.empty() && screenValid[0]) {
      const int32_t px = static_cast<int32_t>(screenPoints[0].x) + spacePan2X;
      const int32_t py = static_cast<int32_t>(screenPoints[0].y) + spacePan2Y;
      hit = Between(x, px + 10, px + 10 + root.boxWidth) && Between(y, py - 21, py - 21 + root.boxHeight);
    }
    root.labelAlpha = hit ? 255 : 160;
    if (hit) {
      hoverFound = 1;
      hoverKey = root.key;
    }
  } else if (view == SITUATION) {
    // The situation view tests hover even during a drag, and its boxes sit at the situation pan
    // plus each column's offsets.
    for (const SituationColumn& column : situation)
      for (int i = 0; i < column.count; ++i) {
        ExplorerNode* n = column.node[i];
        const int32_t left = situationX + column.x[i], top = situationY + column.y[i];
        const bool hit = Between(x, left, left + n->boxWidth) && Between(y, top, top + n->boxHeight);
        n->labelAlpha = hit ? 255 : 160;
        if (hit) {
          hoverFound = 1;
          hoverKey = n->key;
        }
      }
  }
}

// Each axis moves on its own, horizontal first, so the vertical step starts from the updated
// ballX. A delta is clamped to ±51, then shrunk toward 0 one pixel at a time until the moved ball
// stays inside the disc. From the pad centre, dx = 40 tries 40 down to 26, which all fail, and 25
// lands on the rim. If no step fits, that axis stays where it is.
void CRelationExplorer::MoveBall(int32_t dx, int32_t dy) {
  ExplorerControls& k = controls;
  auto within = [&](float bx, float by) {
    const float ex = bx - static_cast<float>(k.padX), ey = by - static_cast<float>(k.padY);
    return std::sqrt(ex * ex + ey * ey) <= kBallRadius;
  };
  auto step = [&](int32_t d, bool horizontal) {
    d = std::clamp(d, -kBallStepLimit, kBallStepLimit);
    for (; d != 0; d += d < 0 ? 1 : -1) {
      const float bx = horizontal ? k.ballX + static_cast<float>(d) : k.ballX;
      const float by = horizontal ? k.ballY : k.ballY + static_cast<float>(d);
      if (within(bx, by)) {
        k.ballX = bx;
        k.ballY = by;
        return;
      }
    }
  };
  step(dx, true);
  step(dy, false);
}

int CRelationExplorer::OnDrag(InputState& input, int32_t x, int32_t y, int32_t dx, int32_t dy, DragEvent event) {
  ExplorerControls& k = controls;
  // Ending a drag puts the ball back at the pad centre and clears the capture, the pan mode and
  // the grab.
  if (event == kDragEnd) {
    k.ballX = static_cast<float>(k.padX);
    k.ballY = static_cast<float>(k.padY);
    ResetDragCapture(input);
    dragMode = 0;
    ballGrabbed = 0;
    return 1;
  }
  auto startPan = [&] {
    // A pan starts only when no mode is active, the ball is not grabbed and the press is inside
    // the canvas offset by (25, 40). Once started, it keeps going wherever the pointer goes.
    if (dragMode == 0 && Between(x, 25, 25 + canvasWidth) && Between(y, 40, 40 + canvasHeight) && !ballGrabbed) {
      dragMode = 1;
      input.dragRegion = REGION_EXPLORER;
    }
    return dragMode == 1;
  };
  if (view == MEMORY || view == SITUATION) {
    // A return of 0 means the drag was not taken.
    if (!startPan()) return 0;
    if (view == MEMORY) {
      memoryPanX += dx;
      memoryPanY += dy;
      // The memory view's link curves are rebuilt because they depend on the pan, whereas the
      // situation pan only offsets its columns.
      BuildLinkCurves();
    } else {
      situationX += dx;
      situationY += dy;
    }
    return 1;
  }
  // SPACE.
  if (input.ctrlHeld == 1) ballGrabbed = 1;
  if (dragMode == 0 && Between(x, k.padX - 23, k.padX + 25) && Between(y, k.padY - 23, k.padY + 25)) ballGrabbed = 1;
  else startPan();
  if (ballGrabbed) {
    // Every 100 pixels of drag turns the camera by 1.0: dx turns it about X and dy about Z. The
    // points are then reprojected so that hover and drawing follow the turn.
    camera.RotateX(static_cast<float>(dx) / 100);
    camera.RotateZ(static_cast<float>(dy) / 100);
    ProjectPoints();
    MoveBall(dx, dy);
    return 1;
  }
  if (dragMode == 1) {
    // The space pan only offsets the projected points, so nothing is reprojected.
    spacePan2X += dx;
    spacePan2Y += dy;
    return 1;
  }
  return 0;
}

// These entry points do nothing, or return 0, while no explorer exists.
void OnExplorerKey(InputState& input, KeyCode key) {
  if (g_relationExplorer) g_relationExplorer->OnKey(input, key);
}

void OnExplorerMouse(InputState& input, int32_t x, int32_t y) {
  if (g_relationExplorer) g_relationExplorer->OnMouse(input, x, y);
}

int OnExplorerDrag(InputState& input, int32_t x, int32_t y, int32_t dx, int32_t dy, DragEvent event) {
  return g_relationExplorer ? g_relationExplorer->OnDrag(input, x, y, dx, dy, event) : 0;
}
