// Map markers and the links anchored at them: hitting a marker, finding and
// removing its links, deleting a marker on a stored or a shown map card.
#pragma once

#include <cstdint>

#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

// Half the side of the square around a marker that hits it (half-open:
// mx - 5 <= x < mx + 5).
inline constexpr int32_t kMarkerReach = 5;
// Passes of link removal when a marker goes: more than a case can hold.
inline constexpr int32_t kMarkerLinkPasses = 210;

// The marker last hit and the map case it belongs to, and the key copy of
// the last link removed there. Read by the marker-link removals.
struct MarkerPick {
  int32_t x = 0;
  int32_t y = 0;
  ObjectKey mapKey{};
  ObjectKey removedLinkKey{};
};
extern MarkerPick g_markerPick;
// No marker picked.
void ForgetMarkerPick();

enum MarkerResult : int32_t { kMarkerOk = 0, kMarkerNone = -1 };

// True when (x, y) lies in the half-open square around (mx, my).
bool NearMarker(int32_t mx, int32_t my, int32_t x, int32_t y);

// Index of the first marker of a map case whose square holds
// (x, y) (relative to the card), or -1. A hit fills g_markerPick with the
// marker's position and the case's key. Serves shown cards and stored cases
// alike, since a card's marker boxes are the same squares.
int32_t HitMarkerAt(const CaseRecord& record, int32_t x, int32_t y);

// The id of a marker made here: after every id of the case's markers, so
// that it appends (the same clock as the content stamps).
uint64_t NewMarkerId(const CaseRecord& record);

// Where a marker with `id` at (x, y) goes among the case's first `count`
// markers: before the first one that orders after it (a greater id; between
// equal ids, made on two copies at one moment, the greater point), so that
// every copy holds markers added at once in one order. Id 0 (an older
// peer's) goes last, as every marker did before the ids.
uint32_t MarkerInsertIndex(const CaseRecord& record, uint32_t count, uint64_t id, int32_t x, int32_t y);

// Index of the marker with this id (not 0) among the case's markers, or -1.
int32_t FindMarkerById(const CaseRecord& record, uint64_t id);

// Deletes the marker under (x, y) of a map case with up to 210 of its own
// links anchored there, and saves it (the shown card's list and marker
// boxes follow when it is shown). kMarkerNone when no marker is there.
MarkerResult DeleteMapMarkerAt(int32_t x, int32_t y, const NodeRef& ref);
MarkerResult DeleteShownMapMarker(int32_t x, int32_t y, const NodeRef& ref);
// Deletes the marker with this id (not 0) in the same way, shown or not,
// filling g_markerPick as a hit would. kMarkerNone when the case holds no
// such marker (a copy that deleted it already): nothing else goes in its
// place, as a point might hit a neighbour.
MarkerResult DeleteMapMarkerById(uint64_t id, const NodeRef& ref);
// A peer's marker with `id` (not 0) at (x, y) reaching a case that holds 50
// markers: when it orders before the last marker (MarkerInsertIndex), the
// last one is deleted as DeleteMapMarkerById deletes it, so that every
// copy keeps the markers that order first whatever order adds arrive in;
// the links of other cases to it are then the caller's to remove, as after
// a delete. kMarkerNone, with nothing changed, when the case has room or
// the marker orders after the last one (or has no id or a point no marker
// has): the add then appends or is refused as before.
MarkerResult MakeRoomForMarker(uint64_t id, int32_t x, int32_t y, const NodeRef& ref);

// Removes, in every case of the shown board, the links to the picked map
// case anchored exactly at the picked marker, saving each changed case.
MarkerResult RemoveMarkerLinksOnShownBoard(const MarkerPick& pick);
// The same for every case of a stored board (frame and board of ref).
MarkerResult RemoveMarkerLinksOnBoard(const NodeRef& ref);
