// The card views of the shown board: creating them when a board is shown
// and freeing them when it is left, keeping the view origin, the cards'
// positions and the draw order in the stored records; creating and deleting
// boards of the current frame.
#pragma once

#include <cstdint>

#include "board/cards/case_view.h"
#include "storage/node_ref.h"

enum BoardViewsResult : int32_t {
  kBoardViewsLoaded = 0,
  kBoardViewsEmpty = 1,     // LoadBoardViews: the board has no cases
  kBoardViewsRefused = -1,  // not a stored board, no BoardRecord, or a count past 110
};

// 1 the board has no cases, 0 loaded, -1 refused. With loadViews set every
// card is created and rendered; without, only the records are read (the
// frame loop then creates the cards, CreateCaseViewAt).
int32_t LoadBoardViews(int32_t loadViews, const NodeRef& board);

// The two halves of LoadBoardViews without cards, for a board switch that
// reads on a worker and shows on the main thread (results as above):
// ReadBoardRecords reads the board's cases again from disk and mends their
// order numbers (g_caseStoreLock, any thread); ShowBoardRecord makes the
// board's origin and count the shown ones (main thread).
int32_t ReadBoardRecords(const NodeRef& board);
int32_t ShowBoardRecord(const NodeRef& board);

// Mode 1 only frees the cards (1); mode 0 stores the origin, every moved or
// changed card with its body and the draw order, then frees the cards (0);
// other modes -1.
int32_t UnloadBoardViews(int32_t mode, int32_t frame, int32_t board);

// Creates the card of case `slot` of (frame, board), renders its page
// (unless told not to) and puts it into g_caseViews and into
// g_caseViewOrder by its key's order number. Under g_caseStoreLock. Null
// when the case is not loaded.
CCaseView* CreateCaseViewAt(int32_t frame, int32_t board, int32_t slot, bool renderPage = true);

// 0, or -1 when CreateBoard refuses.
int32_t NewBoard(const char* name, int32_t slot);

// Deletes a board of the current frame. The shown board is left for the
// first live board of the frame, through the load steps of a board switch.
void DeleteFrameBoard(int32_t board);
