// Map markers on a shown map card: the hit boxes the card keeps around its
// markers, and adding or deleting a marker at a screen point, as the
// marker modes of the card do on a click (told to the peers).
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

class CCaseView;
struct InputState;

// Box i := marker i's position +-5 (map cards only; other cards get none).
void RebuildCardMarkerBoxes(CCaseView& view);

// Adds marker n := the count at the screen point (nothing at 50 markers);
// saved, ADD_MARKER queued. The new index, or -1 when none was added.
int32_t AddMarker(CCaseView& view, int32_t x, int32_t y);

// Deletes the marker under the screen point with the card's links anchored
// in it; saved, DELETE_MARKER queued. The marker's index, or -1 when no
// marker is there.
int32_t DeleteMarkerAt(CCaseView& view, int32_t x, int32_t y);

// A left release while the marker mode is on: only over the marked card,
// adds or deletes a marker there (a deleted marker also takes the other
// cases' links anchored at it).
void MarkerClick(const InputState& input, int32_t x, int32_t y);
