// The board fixture for the case operations, whose state (the link drag,
// the problem picker, the drop targets, the zoom, the problem table) the
// board fixture's reset lets go of; and the events queued for peers, taken
// in order.
#pragma once

#include <vector>

#include "board/cards/card_reference_lines.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/panels/problem_picker.h"
#include "board/state/input_state.h"
#include "board_fixture.h"
#include "queued_events.h"
#include "storage/problem_store.h"
#include "storage/related_nodes.h"

class CaseOpsTest : public BoardTest {
 protected:
  static NodeRef Ref(int slot, int board = 0, int frame = 0) { return NodeRef{0, frame, board, slot}; }

  static CCaseView* Placed(int slot, int x, int y) {
    CCaseView* card = Card(slot);
    card->MoveBy(x - card->x, y - card->y);
    return card;
  }

  // Every event queued so far, oldest first; the queue is emptied.
  static std::vector<ChangeEvent> TakeEvents() { return TakeQueuedEvents(); }

  // A loaded problem at `index` with named elements.
  static ProblemRecord* AddProblem(int index, const char* name) {
    g_problemTable.records[index] = std::make_unique<ProblemRecord>();
    ProblemRecord* p = g_problemTable.records[index].get();
    std::snprintf(p->name, sizeof p->name, "%s", name);
    MakeObjectKey(kKindProblem, &p->ownKey);
    p->ownKey.serial = static_cast<uint16_t>(100 + index);
    for (int e = 0; e < kProblemElements; ++e) std::snprintf(p->elements[e].name, 40, "要素%d", e);
    return p;
  }
};
