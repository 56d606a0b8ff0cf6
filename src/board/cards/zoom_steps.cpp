#include "board/cards/zoom_steps.h"

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/state/board_hooks.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/hook_tables.h"
#include "storage/case_grid.h"

ZoomAnimation g_zoomAnimation;
ZoomHooks g_zoomHooks;
[[maybe_unused]] static const bool g_zoomHooksListed = ListHookTable("g_zoomHooks", g_zoomHooks);

void ResetZoomAnimation() { g_zoomAnimation = ZoomAnimation{}; }

namespace {

// From the bottom of the drawing order to the top.
template <class Fn>
void ForCardsBottomUp(Fn fn) {
  for (int32_t i = g_caseViewCount - 1; i >= 0; --i) {
    if (i >= kCaseViewOrderSize) continue;
    const int32_t slot = g_caseViewOrder[i];
    if (slot < 0 || slot >= kCaseSlots || !g_caseViews[slot]) continue;
    fn(*g_caseViews[slot]);
  }
}

}  // namespace

bool BoardAtZoomOne() { return g_boardZoom == 1.0f; }

int32_t StartZoomStep(int32_t direction) {
  // A step asked for while one animates is dropped, not queued.
  if (g_zoomAnimation.animating == 1) return 0;
  // The zoom animation mode is set even when no step follows below.
  if (g_zoomHooks.startZoomMode) g_zoomHooks.startZoomMode();
  // Leaving zoom 1 turns every card into its title form; coming back to 1
  // restores the form each card had.
  const int32_t zoom = static_cast<int32_t>(g_boardZoom);
  if (zoom == 1 && direction < 0) {
    ForCardsBottomUp([](CCaseView& view) { view.ShowTitleForZoom(); });
    StartZoomAnimation(1.0f, 2.0f, 0.1f);
  } else if (zoom == 2 && direction < 0) {
    StartZoomAnimation(2.0f, 4.0f, 0.2f);
  } else if (zoom == 2 && direction > 0) {
    StartZoomAnimation(2.0f, 1.0f, -0.1f);
    RestoreCardForms();
  } else if (zoom == 4 && direction > 0) {
    StartZoomAnimation(4.0f, 2.0f, -0.2f);
  }
  return 0;
}

void ZoomStepAndTell(int32_t direction) {
  StartZoomStep(direction);
  if (auto event = NewChangeEvent(ZOOM_BOARD)) {
    event->where.kind = direction;
    QueueChangeEvent(std::move(event));
  }
}

void StartZoomAnimation(float from, float to, float step) {
  ZoomAnimation& z = g_zoomAnimation;
  z.animating = 1;
  z.from = from;
  z.to = to;
  z.step = step;
  z.boardStepCount = kZoomFrames;
  if (const CCaseView* top = TopCaseView()) {
    z.anchorX = top->HitRect().x0;
    z.anchorY = top->HitRect().y0;
  }
}

void RestoreCardForms() {
  ForCardsBottomUp([](CCaseView& view) { view.RestoreSavedForm(); });
}

void StepZoomAnimation() {
  ZoomAnimation& z = g_zoomAnimation;
  if (z.animating != 1) return;
  // The depth-effect layer drifts with the zoom, fastest in the first frames.
  const int32_t shift = static_cast<int32_t>(static_cast<float>(z.boardStepCount) * z.step * -1.5f);
  if (g_zoomHooks.shiftDepthLayer) g_zoomHooks.shiftDepthLayer(shift);
  // The first frame still shows the starting value; only the last one lands
  // exactly on the target.
  float zoom;
  if (z.boardStepCount == 0) {
    zoom = z.to;
    z.animating = 0;
    if (g_zoomHooks.endZoomMode) g_zoomHooks.endZoomMode();
  } else {
    zoom = z.from;
    --z.boardStepCount;
    z.from += z.step;
  }
  // Cards follow their stored positions at the new scale; the pan then keeps
  // the top card's corner where it was when the zoom began. A save on
  // another thread reads the scale and the cards under the store's lock: it
  // sees them both at the old scale or both at the new one.
  CCaseView* top = TopCaseView();
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    g_boardZoom = zoom;
    if (!top) return;
    ForCardsBottomUp([](CCaseView& view) {
      const int32_t nx = BoardToScreen(view.record->x, g_boardView.originX);
      const int32_t ny = BoardToScreen(view.record->y, g_boardView.originY);
      view.MoveByForm(nx - view.x, ny - view.y);
      view.UpdateNavigatorDot();
    });
  }
  ShowCaseActionBar(top->ref.slot + 100);
  if (g_zoomHooks.panBoard) {
    g_zoomHooks.panBoard(0, 0);
    g_zoomHooks.panBoard(z.anchorX - top->HitRect().x0, z.anchorY - top->HitRect().y0);
  }
}
