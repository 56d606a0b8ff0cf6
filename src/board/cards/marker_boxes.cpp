#include "board/cards/marker_boxes.h"

#include <memory>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/map_markers.h"
#include "board/cases/stored_case_changes.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/coding.h"
#include "storage/capacities.h"

namespace {

// The marker's id goes with it: a peer places a new marker where the id
// orders it, and deletes the very marker (markers may lie close enough for
// a point to hit another).
void QueueMarkerEvent(ChangeEventCode code, const CCaseView& view, int32_t index, int32_t x, int32_t y,
                      uint64_t id) {
  auto event = NewCaseEvent(code, view.ref, view.record->ownKey);
  if (!event) return;
  event->value = index;
  event->x = x;
  event->y = y;
  coding::PutU64(event->move + kChangeMarkerIdAt, id);
  QueueChangeEvent(std::move(event));
}

}  // namespace

void RebuildCardMarkerBoxes(CCaseView& view) {
  view.markerBoxCount = 0;
  if (!view.record || (view.record->form & 3) != FORM_MAP) return;
  // A stored count above the record's 50 markers reads as 50.
  const uint16_t count = CapAt<uint16_t>(view.record->markerCount, kMapMarkers);
  for (uint16_t i = 0; i < count; ++i) {
    const int32_t mx = view.record->markers[i].x, my = view.record->markers[i].y;
    view.markerBoxes[i] = MapMarkerBox{mx - kMarkerReach, my - kMarkerReach, mx + kMarkerReach, my + kMarkerReach};
  }
  view.markerBoxCount = count;
}

int32_t AddMarker(CCaseView& view, int32_t x, int32_t y) {
  if (!view.record) return -1;
  const int32_t n = view.record->markerCount;
  if (n >= kMapMarkers) return -1;
  const int32_t dx = x - view.x, dy = y - view.y;
  const uint64_t id = NewMarkerId(*view.record);
  if (AddMapMarker(dx, dy, view.ref, id, n) != kStoredChangeOk || view.record->markerCount != n + 1) return -1;
  QueueMarkerEvent(ADD_MARKER, view, n, dx, dy, id);
  return n;
}

int32_t DeleteMarkerAt(CCaseView& view, int32_t x, int32_t y) {
  if (!view.record) return -1;
  const int32_t dx = x - view.x, dy = y - view.y;
  const int32_t m = HitMarkerAt(*view.record, dx, dy);
  if (m < 0) return -1;
  const uint64_t id = view.record->markerIds[m];
  if (DeleteShownMapMarker(dx, dy, view.ref) != kMarkerOk) return -1;
  QueueMarkerEvent(DELETE_MARKER, view, m, dx, dy, id);
  return m;
}

void MarkerClick(const InputState& input, int32_t x, int32_t y) {
  const int32_t slot = input.markerMode.slot;
  if (input.hoverRegion - kRegionCardBase != slot || slot < 0 || slot >= kCaseSlots) return;
  CCaseView* view = g_caseViews[slot];
  if (!view) return;
  if (input.markerMode.operation == kMarkerAdd) {
    AddMarker(*view, x, y);
  } else if (input.markerMode.operation == kMarkerDelete) {
    // The pick the delete filled names the marker the other cases' links are anchored at.
    if (DeleteMarkerAt(*view, x, y) >= 0) RemoveMarkerLinksOnShownBoard(g_markerPick);
  }
}
