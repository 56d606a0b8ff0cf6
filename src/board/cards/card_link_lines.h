// The lines drawn from a card to the cards it links to: the orthogonal
// connector between two cards, the straight line from a map marker, and
// the pass that draws a card's links on the board canvas.
#pragma once

#include <cstdint>

class CCaseView;

// The connector scratch of a card (CCaseView::connector) after a geometry
// call: drawn as the first vertical leg from the start, the horizontal run
// to the end x, and the vertical to the end y.
enum ConnectorField : int32_t {
  kConnStartX = 0,
  kConnStartY = 1,
  kConnEndX = 2,
  kConnEndY = 3,
  kConnFirstLeg = 4,
  kConnRun = 5,
  kConnLastLeg = 6,
};

// From a's top centre to b's top centre, or to b's bottom centre when b
// lies wholly above a.
void GetConnectorGeometry(CCaseView& a, const CCaseView& b);
// From the map marker link i of a is anchored at to b's centre.
void GetMarkerConnector(CCaseView& a, const CCaseView& b, int32_t i);

// Mode 0: the connectors of the card's ordinary links (close links in
// their own colour); mode 1: a map card's straight lines from its markers
// to targets that are not maps. Only targets with a card on the shown
// board, a created record and a status the filter shows. Dashed 1 px.
void DrawLinkLines(CCaseView& card, int32_t mode);
// The card's links as dashed 2 px connectors in dark red, shown while Ctrl
// is held over it: every target with a card on the shown board whose status
// the filter shows; a link anchored at a map marker only to a map.
void DrawAllLinkLines(CCaseView& card);
