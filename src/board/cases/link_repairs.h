// Re-pointing links after case slots of a board have shifted (a case was
// deleted or moved): each link's target slot is found again by the
// target's key.
#pragma once

#include <cstdint>

#include "board/cases/case_links.h"
#include "storage/node_ref.h"

// For every link of x into x's own board, the slot of the board key that
// names the target; saves x when any slot changed. Takes g_caseStoreLock.
void RepairBoardLinkSlots(const NodeRef& x);

// For every link of x, finds the target by its key on the target's board,
// taking the first case there that links back to x, and points both links
// at each other's place; saves what changed and then x. Takes
// g_caseStoreLock. kLinkRefused when x has no links.
LinkResult RepairLinkTargets(const NodeRef& x);

// Both repairs for every case of a board whose slots shifted.
void RepairLinksOfBoard(int32_t frame, int32_t board);
