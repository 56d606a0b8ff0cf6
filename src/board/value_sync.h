// The association walk and value sync: a card's visited list filled with
// every case reachable through links (or every other case of its board),
// and the case's named values copied to the cases of that list.
//
// The visited list holds kVisitedCapacity entries: a walk or collection
// stops adding once it is full, the same way on every peer. Cases that are
// not loaded are neither walked nor listed.
//
// Main (UI) thread only; copies are saved under g_caseStoreLock.
#pragma once

#include <cstdint>

#include "storage/node_ref.h"

class CCaseView;

// visited := root and every case reachable from it, depth-first in link
// order, each once. 0.
int32_t WalkLinks(CCaseView& view, const NodeRef& root);
// Appends `node` and walks on; 1 + the largest depth of its unvisited
// targets (1 without any).
int32_t WalkFrom(CCaseView& view, const NodeRef& root, const NodeRef& node);
// visited := the other loaded cases of the case's own board (its frame). 0.
int32_t CollectBoardCases(CCaseView& view, const NodeRef& ref);
// 0 when the case is in the visited list, else -1.
int32_t IsVisited(const CCaseView& view, const NodeRef& ref);

// Copies the card's value names and stacked amounts (and its value count)
// to every visited case after the root / to every visited case, saving
// each; the targets' own values stay.
void SyncValuesToLinked(CCaseView& view);
void SyncValuesToBoard(CCaseView& view);
