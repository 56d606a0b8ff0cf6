// The cards of the shown board and their lines, and the per-frame step that
// creates the card views of a board still loading.
#pragma once

#include <cstdint>

class CCaseView;

// The lines a card draws come with the card's line drawing; each call is
// set by it, an unset one draws nothing.
struct BoardDrawCalls {
  // The front card's element, problem-label, link (mode 0) and timeline lines.
  void (*drawFrontCardLines)(CCaseView& front) = nullptr;
  // A map card's link lines (mode 1), drawn right after the map card.
  void (*drawMapLinkLines)(CCaseView& map) = nullptr;
  // The connector from a card to one of its link targets: start x, start y,
  // elbow depth, end x, end y; false when there is none to draw.
  bool (*connectorGeometry)(CCaseView& from, CCaseView& to, int32_t out[5]) = nullptr;
  // The right bar's selected sentry marks the cards of a newly shown board.
  void (*applySentryHighlights)() = nullptr;
};
extern BoardDrawCalls g_boardDrawCalls;

// The cards with their pulses, lines and (with Ctrl over a card) its
// connectors; only while the board is complete and has cards. Map cards
// lie beneath the others.
void DrawBoard(int ctrl);

// While 50 <= progress < 100: up to five steps a frame, each creating one
// card view, the last making the board complete (progress 100, focus,
// links, pages, timeline).
void CreatePendingCardViews();
