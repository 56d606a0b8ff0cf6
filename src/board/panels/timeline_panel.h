// The timeline panel (PanelId TIMELINE): the band along the bottom of the
// window that lays out every case bound to the timeline in index order,
// grouped by the day it was made, with curves from the selected case to the
// cases it links to. One object, made by the main view, reached through
// g_timelinePanel. Main (UI) thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/state/drag_event.h"
#include "platform/image.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/timeline.h"

struct InputState;

inline constexpr int32_t kTimelineHeight = 126;
inline constexpr int32_t kTimelineListCap = 10000;
inline constexpr int kTimelineCurveSamples = 75;

struct TimelineCurve {
  uint16_t attribute = 0;  // the link's closeness word (1: close)
  float x[kTimelineCurveSamples] = {};
  float y[kTimelineCurveSamples] = {};
};

class CTimelinePanel {
 public:
  CTimelinePanel();
  CTimelinePanel(const CTimelinePanel&) = delete;
  CTimelinePanel& operator=(const CTimelinePanel&) = delete;

  // Selects the case and rebuilds the list around it; nothing while a
  // board loads, without card views, or for the selected case.
  void SelectCase(int32_t kind, int32_t frame, int32_t board, int32_t slot);
  // Empties the list and the selection; nothing while a board loads.
  void Refresh();
  int32_t FindEntry(int32_t frame, int32_t board, int32_t slot) const;
  int32_t SetHighlight(float weight, const NodeRef& ref);
  // The weight of list entry `entry`; nothing for an index outside the list.
  void SetEntryHighlight(int32_t entry, float weight);
  void ClearHighlights();
  void BuildLinkCurves();
  void Layout();
  void Resize();
  void LoadImages();
  // The frame's drawing: the panel, then one step of its scroll and pulse.
  void Draw(PIMAGE target);
  // The panel as it stands, moving nothing (the backdrop's picture of it).
  void Paint(PIMAGE target);
  void OnHover(int32_t x, int32_t y);
  // Event 1 a drag step, 3 the release. True when the panel took it.
  bool OnDrag(InputState& input, int32_t x, int32_t y, int32_t dx, DragEvent event);
  void OnWheel(int32_t delta);

  uint8_t hoverEnabled = 1;
  uint8_t drawingEnabled = 1;
  int32_t x0 = 0, y0 = 0, width = 0, height = kTimelineHeight;
  int32_t scroll = 0;
  int32_t rowY[24] = {};
  // Width of the date label "2888.12.28" plus 10; measured at construction.
  int32_t labelWidth = 0;
  int32_t animStep = 0, animStepsLeft = 0;
  int32_t pulseAlpha = 49, pulseFalling = 0;

  std::vector<TimelineBinding> entries;
  std::vector<float> importance;
  std::vector<float> highlight;
  std::vector<int32_t> entryX, entryY;
  int32_t selected[4] = {-1, -1, -1, -1};
  int32_t selectedEntry = -1;
  int32_t hoveredEntry = -1;
  std::vector<TimelineCurve> curves;
  uint8_t dragActive = 0;
  int32_t dragState = 0;

 private:
  std::unique_ptr<IMAGE> band_, more_, tooltip_, actNull_, actBlack_;
  int loadedSkin_ = -1;
};

// Set by the main view's construction, cleared at its end.
extern CTimelinePanel* g_timelinePanel;

// Rebuilds the bindings of the month of `monthKey` after a case of it was
// deleted: every slot unbound, then every loaded case of that month on
// every frame's boards bound again under its own frame. A month without a
// binding array is left alone.
void RebindTimelineMonth(const ObjectKey& monthKey);

// The link curves of the timeline rebuilt, when it exists.
void BuildTimelineLinkCurves();
// The timeline, when it exists, selects the case / rebuilds itself.
void TimelineSelectCase(const NodeRef& ref);
void TimelineRefresh();
// After a case is deleted: the list is built again around the case even
// when it is the one already selected, since the list still holds the
// deleted case and the places of the cases after it.
void TimelineRebuildAround(const NodeRef& ref);
