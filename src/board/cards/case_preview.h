// The Ctrl preview: while Ctrl is held over a row that stands for a case
// (a card's link row, the board manager's case lists, a search result, a
// watch row of the right bar, a case node of the relation explorer), that
// case is shown as a card beside the pointer without loading or focusing
// anything. One object, g_casePreview. Main (UI) thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "board/cards/case_view.h"
#include "storage/node_ref.h"

struct CasePreview {
  uint8_t active = 0;
  int32_t region = 0;
  int32_t x = 0, y = 0;
  NodeRef shownCase{-1, -1, -1, -1};
  std::unique_ptr<CCaseView> view;
  // How many preview cards were built (each rebuild counts once).
  int32_t builds = 0;
};
extern CasePreview g_casePreview;

// Once a frame while Ctrl (and not Alt) is held: picks the case under the
// pointer by input.hoverRegion and builds, keeps or removes the preview.
void UpdateCasePreview(const InputState& input, int32_t x, int32_t y);
// Removes the preview (and clears input.ctrlHeld).
void HideCasePreview(InputState& input);
// Draws the preview card when there is one.
void DrawCasePreview(const InputState& input);

// What the preview asks of pieces above the board. Unset: nothing there.
struct CasePreviewHooks {
  // The case node under the pointer in the relation explorer.
  bool (*explorerHoveredCase)(NodeRef* ref) = nullptr;
};
extern CasePreviewHooks g_casePreviewHooks;

// Each call of CasePreviewHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(CasePreviewHooks) == 1 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const CasePreviewHooks& t, Visit&& visit) {
  visit("explorerHoveredCase", t.explorerHoveredCase != nullptr);
}
