/*
 * Computes and draws the lines from a card to the cards its links point at, on the board canvas.
 * Each geometry function writes into the source card's connector array, and DrawConnector or a
 * plain line call then reads it, so the geometry is recomputed right before each draw.
 * DrawLinkLines chooses a marker line or an elbow connector for each link according to the mode.
 * DrawAllLinkLines draws every eligible link in one colour. Both restore a solid 1 px line style
 * when they finish.
 */
#include "board/cards/card_link_lines.h"

#include "board/cards/card_palette.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/cases/case_links.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/draw.h"
#include "storage/capacities.h"

namespace {

struct LinkColours {
  color_t link;
  color_t close;
  color_t marker;
};

// The stars skin has its own colours, and every other skin uses the white set.
const LinkColours& CurrentLinkColours() {
  static constexpr LinkColours kStars{0xFF7F7F7F, 0xFF366B8F, 0xFF6B4D94};
  static constexpr LinkColours kWhite{0xFF505050, 0xFF1E84D2, 0xFF6B4D94};
  return CurrentSkin() == kSkinStars ? kStars : kWhite;
}

constexpr color_t kAllLinksColour = ArgbColor(255, 168, 0, 0);

// The card of link i's target when its line may be drawn, else null.
const CCaseView* DrawableTarget(const CCaseView& card, int32_t i) {
  const NodeRef& t = card.links.targets[i];
  if (t.kind != kNodeCase || !IsShownBoard(t.frame, t.board)) return nullptr;
  if (t.slot < 0 || t.slot >= kCaseSlots) return nullptr;
  const CCaseView* target = g_caseViews[t.slot];
  // Unlike DrawAllLinkLines, this check also requires the target record's formatByte to be 1.
  if (!target || !target->record || target->record->formatByte != 1) return nullptr;
  return StatusShown(target->record->status) ? target : nullptr;
}

// Draws three segments: the first leg from the start, across to the end x at the elbow, then to
// the end y. For example, a start of (100,50) with a first leg of 30 puts the elbow at y 80.
void DrawConnector(const int32_t* c) {
  const int32_t elbowY = c[kConnStartY] + c[kConnFirstLeg];
  line(c[kConnStartX], c[kConnStartY], c[kConnStartX], elbowY, g_boardCanvas);
  line(c[kConnStartX], elbowY, c[kConnEndX], elbowY, g_boardCanvas);
  line(c[kConnEndX], elbowY, c[kConnEndX], c[kConnEndY], g_boardCanvas);
}

// Clamps the stored count to the range 0 to kLinkSlots before it is used to index the link arrays.
int32_t LinkCountOf(const CCaseView& card) {
  const int32_t n = card.links.count;
  return n < 0 ? 0 : (n > kLinkSlots ? kLinkSlots : n);
}

}  // namespace

void GetConnectorGeometry(CCaseView& a, const CCaseView& b) {
  const int32_t wa = a.FormWidth(), wb = b.FormWidth(), hb = b.FormHeight();
  int32_t* c = a.connector;
  c[kConnStartX] = a.x + wa / 2;
  c[kConnStartY] = a.y;
  c[kConnEndX] = b.x + wb / 2;
  // b's bottom is used only when b lies wholly above a's top. For example, with a.y 300, b.y 100
  // and hb 80, 180 is less than 300, so the end y is 180.
  c[kConnEndY] = b.y + hb < a.y ? b.y + hb : b.y;
  const int32_t dx = b.x - a.x, dy = b.y - a.y;
  // DrawConnector reads only the first leg, and half the vertical distance puts the elbow midway.
  // For example, dy 200 puts the elbow 100 px from the start.
  c[kConnFirstLeg] = dy / 2;
  c[kConnRun] = dx;
  c[kConnLastLeg] = dy / 2;
}

void GetMarkerConnector(CCaseView& a, const CCaseView& b, int32_t i) {
  int32_t* c = a.connector;
  // The anchor is an offset from the card's top-left corner.
  const LinkAnchor& anchor = a.record->links.anchors[i];
  c[kConnStartX] = a.x + anchor.x;
  c[kConnStartY] = a.y + anchor.y;
  c[kConnEndX] = b.x + b.FormWidth() / 2;
  c[kConnEndY] = b.y + b.FormHeight() / 2;
  const int32_t dx = b.x - c[kConnStartX], dy = b.y - c[kConnStartY];
  c[kConnFirstLeg] = dy / 2;
  c[kConnRun] = dx;
  c[kConnLastLeg] = dy / 2;
}

void DrawLinkLines(CCaseView& card, int32_t mode) {
  if (!card.record || !g_boardCanvas) return;
  const LinkColours& colours = CurrentLinkColours();
  const bool isMap = card.Form() == FORM_MAP;
  setlinestyle(CENTER_LINE, 1, g_boardCanvas);
  const int32_t n = LinkCountOf(card);
  for (int32_t i = 0; i < n; ++i) {
    const CCaseView* target = DrawableTarget(card, i);
    if (!target) continue;
    // Marker-anchored links count as anchored only on map cards. On other forms, mode 0 draws them
    // as ordinary connectors.
    const bool anchored = isMap && card.record->links.keys[i].anchorKind == kAnchorMarker;
    if (anchored) {
      // Marker lines are drawn only in mode 1 and never to a target that is itself a map.
      if (mode != 1 || target->Form() == FORM_MAP) continue;
      GetMarkerConnector(card, *target, i);
      setcolor(colours.marker, g_boardCanvas);
      line(card.connector[kConnStartX], card.connector[kConnStartY], card.connector[kConnEndX],
           card.connector[kConnEndY], g_boardCanvas);
    } else if (mode == 0) {
      GetConnectorGeometry(card, *target);
      setcolor(card.record->links.attributes[i].closeness != 0 ? colours.close : colours.link,
               g_boardCanvas);
      DrawConnector(card.connector);
    }
  }
  setlinestyle(SOLID_LINE, 1, g_boardCanvas);
}

void DrawAllLinkLines(CCaseView& card) {
  if (!card.record || !g_boardCanvas) return;
  setlinestyle(CENTER_LINE, 2, g_boardCanvas);
  setcolor(kAllLinksColour, g_boardCanvas);
  const int32_t n = LinkCountOf(card);
  for (int32_t i = 0; i < n; ++i) {
    const NodeRef& t = card.links.targets[i];
    if (t.kind != kNodeCase || !IsShownBoard(t.frame, t.board)) continue;
    if (t.slot < 0 || t.slot >= kCaseSlots) continue;
    const CCaseView* target = g_caseViews[t.slot];
    if (!target || !target->record || !StatusShown(target->record->status)) continue;
    // A link made at a map marker belongs to the map it points at.
    if (card.record->links.keys[i].anchorKind == kAnchorMarker && target->Form() != FORM_MAP) continue;
    GetConnectorGeometry(card, *target);
    DrawConnector(card.connector);
  }
  setlinestyle(SOLID_LINE, 1, g_boardCanvas);
}
