#include "board/cards/case_preview.h"

#include "board/cards/case_view_tables.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/hook_tables.h"
#include "storage/case_grid.h"

CasePreview g_casePreview;
CasePreviewHooks g_casePreviewHooks;
[[maybe_unused]] static const bool g_casePreviewHooksListed = ListHookTable("g_casePreviewHooks", g_casePreviewHooks);

namespace {

bool SamePlace(const NodeRef& a, const NodeRef& b) {
  return a.frame == b.frame && a.board == b.board && a.slot == b.slot;
}

void Drop() {
  g_casePreview.active = 0;
  g_casePreview.shownCase = NodeRef{-1, -1, -1, -1};
  g_casePreview.view.reset();
}

// The preview card shows the case's own record; building a card
// normalises the page and form it opens on, which must not reach the
// stored record.
void Build(const NodeRef& ref, int32_t region, int32_t x, int32_t y) {
  Drop();
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return;
  std::unique_ptr<CCaseView> view;
  {
    // Held until the record is itself again: a save between would store
    // the page and form the preview opened on.
    CriticalSectionGuard guard(g_caseStoreLock);
    const uint8_t page = record->page;
    const uint16_t form = record->form;
    view = std::make_unique<CCaseView>(1, x, y, ref);
    record->page = page;
    record->form = form;
  }
  view->LoadLinks();
  view->RenderPage(1);
  CasePreview& p = g_casePreview;
  p.view = std::move(view);
  p.shownCase = ref;
  p.active = 1;
  p.region = region;
  p.x = x;
  p.y = y;
  ++p.builds;
}

// Keeps the preview when it already shows the place, else builds it.
void KeepOrBuild(const NodeRef& ref, int32_t region, int32_t x, int32_t y) {
  if (g_casePreview.view && SamePlace(g_casePreview.shownCase, ref)) return;
  Build(ref, region, x, y);
}

bool LinkRowCase(int32_t region, NodeRef* ref) {
  const int32_t slot = region - kRegionCardBase;
  if (slot < 0 || slot >= kCaseSlots || !g_caseViews[slot]) return false;
  const CCaseView& card = *g_caseViews[slot];
  if (!card.record || card.Form() != FORM_NOTE || card.record->page != kPageLinks) return false;
  const int32_t row = card.selectedRow[1];
  if (row < 0 || row >= card.links.count || row >= kLinkSlots) return false;
  *ref = card.links.targets[row];
  return true;
}

}  // namespace

void UpdateCasePreview(const InputState& input, int32_t x, int32_t y) {
  const int32_t region = input.hoverRegion;
  NodeRef ref{};
  bool found = false;
  if (IsCardRegion(region)) {
    // A link row is rebuilt every frame: the row under a card can change
    // without the pointer moving.
    if (LinkRowCase(region, &ref) && GetCaseRecord(ref)) {
      Build(ref, region, x, y);
      return;
    }
  } else if (region == BOARD_MANAGER) {
    found = g_boardManager && g_boardManager->HoveredCase(true, &ref);
  } else if (region == SEARCH) {
    if (const NodeRef* hit = SelectedSearchResult()) {
      ref = *hit;
      found = true;
    }
  } else if (region == RIGHT_BAR) {
    found = g_rightBar && g_rightBar->HoveredWatchCase(&ref);
  } else if (region == REGION_EXPLORER) {
    found = g_casePreviewHooks.explorerHoveredCase && g_casePreviewHooks.explorerHoveredCase(&ref) &&
            ref.kind == kNodeCase;
  }
  if (found && GetCaseRecord(ref)) KeepOrBuild(ref, region, x, y);
  else Drop();
}

void HideCasePreview(InputState& input) {
  input.ctrlHeld = 0;
  Drop();
}

void DrawCasePreview(const InputState& input) {
  if (g_casePreview.view) g_casePreview.view->Draw(input, 0);
}
