// The lines from the front card to what refers to its case outside the
// board: the floating problem labels whose elements hold it, the element
// rows of the problem selected in the right bar, its entry in the timeline
// panel; the drag line and drop hint of a link drag; and the two
// collections of referencing labels and element rows those lines use.
//
// The right bar and the timeline are read directly; the floating labels
// belong to the main view above this floor, so their geometry comes through
// g_cardLineSources (unset: no label, nothing drawn or collected).
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "platform/image.h"
#include "storage/object_key.h"

struct InputState;

class CCaseView;

// A floating problem label as the lines see it.
struct ProblemLabelBox {
  int32_t x = 0;
  int32_t width = 0;
  int32_t secondY = 0;  // the label's bottom
  int32_t height = 0;
};

// The right bar's element list: its left edge and the top of its rows.
struct ElementListBox {
  int32_t x = 0;
  int32_t top = 0;
};

// The timeline panel and its selected entry.
struct TimelineEntryBox {
  int32_t panelX = 0, panelY = 0, panelWidth = 0;
  int32_t listOffsetX = 0, listOffsetY = 0;
  int32_t entryX = 0, entryY = 0;  // within the list
};

struct CardLineSources {
  // Problem indices of the shown floating labels that are visible, front
  // to back; their number (at most `capacity`).
  int32_t (*visibleLabels)(int32_t* problems, int32_t capacity) = nullptr;
  // The visible label of a problem; false when it has none.
  bool (*labelBox)(int32_t problem, ProblemLabelBox* out) = nullptr;
};
extern CardLineSources g_cardLineSources;

// Each call of CardLineSources by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(CardLineSources) == 2 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const CardLineSources& t, Visit&& visit) {
  visit("visibleLabels", t.visibleLabels != nullptr);
  visit("labelBox", t.labelBox != nullptr);
}

// Index in the element's node list of the case, or -1.
int32_t FindElementLinkOf(int32_t problem, int32_t element, const ObjectKey& key);

void CollectReferencingProblems(CCaseView& card);
// The selected problem, or a negative value when none is selected.
int32_t CollectElementRefs(CCaseView& card);

void GetTimelineConnector(CCaseView& card, const TimelineEntryBox& box);
void DrawProblemLines(CCaseView& card);
void DrawElementLines(CCaseView& card);
void DrawTimelineLine(CCaseView& card);
// While a link drag runs: the drag line from a dragged note, title or photo
// card and the drop hint over a card or the problem picker, into dst (null:
// the board canvas).
void DrawLinkDragOverlay(const InputState& input, PIMAGE dst = nullptr);
// The front card's four kinds of line, in the frame's order.
void DrawFrontCardLines(CCaseView& front);
