// Card geometry: minimum size, page normalisation, board <-> screen at a
// zoom, the board clamp after a drag, anchors.
#include "board_fixture.h"

class CaseViewTest : public BoardTest {};

TEST_F(CaseViewTest, SizeNeverFallsBelowTheMinimum) {
  MakeWorkspace();
  int slot = AddCase("甲");
  // With no picture size, the card falls back to its minimum of 232 by 225, with a page of 218 by
  // 130.
  Record(slot)->pictureWidth = 0;
  Record(slot)->pictureHeight = 0;
  CCaseView view(0, 0, 0, NodeRef{0, 0, 0, slot});
  EXPECT_EQ(view.width, 232);
  EXPECT_EQ(view.height, 225);
  EXPECT_EQ(view.pageWidth, 218);
  EXPECT_EQ(view.pageHeight, 130);
  // Resize returns 0 and clamps any shrink to the minimum.
  EXPECT_EQ(view.Resize(-1000, -1000), 0);
  EXPECT_EQ(view.width, 232);
  EXPECT_EQ(view.height, 225);
  EXPECT_EQ(view.Resize(100, 50), 0);
  EXPECT_EQ(view.width, 332);
  // The width is 232 + 100 = 332, and the resize handle sits 10 px inside the right edge.
  EXPECT_EQ(view.resizeHandleX, view.x + 322);
  // 180 is the page height of 130 grown by the 50 px of the resize.
  EXPECT_EQ(view.toolTop[0], view.y + 62 + 180 + 6);
}

TEST_F(CaseViewTest, ACardNeverOpensOnTheBodyPage) {
  MakeWorkspace();
  int slot = AddCase("甲");
  // Stored pages 0 to 2 open as they are. Page 3 opens as page 0, and the record is rewritten to
  // match.
  const struct { uint8_t stored, opened; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}};
  for (const auto& c : cases) {
    Record(slot)->page = c.stored;
    // 6 keeps 2 in its low two bits, which the check expects to read as FORM_PHOTO.
    Record(slot)->form = 6;  // low two bits only
    CCaseView view(0, 0, 0, NodeRef{0, 0, 0, slot});
    // Unary plus prints the uint8_t values as numbers.
    EXPECT_EQ(+Record(slot)->page, +c.opened) << +c.stored;
    EXPECT_EQ(view.tabStates[c.opened], 1);
    EXPECT_EQ(view.Form(), FORM_PHOTO);
    Record(slot)->form = 0;
  }
}

TEST_F(CaseViewTest, BoardAndScreenPositionsAtZoomTwo) {
  MakeWorkspace();
  int slot = AddCase("甲");
  Record(slot)->x = 400;
  Record(slot)->y = 200;
  g_boardView.originX = 100;
  g_boardView.originY = 80;
  g_boardZoom = 2.0f;
  CCaseView* view = Card(slot);
  // Screen position is board / zoom + origin: 400 / 2 + 100 = 300 and 200 / 2 + 80 = 180.
  EXPECT_EQ(view->x, 300);
  EXPECT_EQ(view->y, 180);
  view->MoveByForm(1, 1);
  view->CommitDragPosition(0, 0);
  // The screen position (301, 181) maps back as (301 - 100) * 2 = 402 and (181 - 80) * 2 = 202.
  // The commit also marks the record dirty.
  EXPECT_EQ(Record(slot)->x, 402);
  EXPECT_EQ(Record(slot)->y, 202);
  EXPECT_EQ(view->body.dirty, kBodyDirtyRecord);
  const CaseViewRect& r = g_caseViewRects[slot];
  EXPECT_EQ(r.x0, 301);
  EXPECT_EQ(r.x1, 301 + view->width);
}

TEST_F(CaseViewTest, CommitKeepsTheCardOnTheBoard) {
  MakeWorkspace();
  int slot = AddCase("甲");
  g_boardView.originX = 100;
  g_boardView.originY = 80;
  CCaseView* view = Card(slot);
  const int w = view->width;
  // Screen offsets from the origin before and after the clamp.
  const struct { int dx, dy, x, y; } cases[] = {
      {3760, 0, 3760, 0},           // exactly at the right limit: stays
      {5000, 0, 3760, 0},           // further right: put back
      {-3840 - w + 79, 0, -w - 3760, 0},  // right edge past the left limit
      {-3840 - w + 81, 0, -3840 - w + 81, 0},
      {0, -2161, 0, 65 - 2095},     // above the board
      {0, -2160, 0, -2160},
      {0, 2070, 0, 2070},           // its top 90 px above the lower edge
      {0, 3000, 0, 2070},
  };
  for (const auto& c : cases) {
    // At zoom 1 the record's x and y equal the screen offsets from the origin (100, 80).
    // MoveByForm takes deltas from the current position.
    view->MoveByForm(c.dx + 100 - view->x, c.dy + 80 - view->y);
    view->CommitDragPosition(0, 0);
    EXPECT_EQ(view->x - 100, c.x) << c.dx << "," << c.dy;
    EXPECT_EQ(view->y - 80, c.y) << c.dx << "," << c.dy;
    EXPECT_EQ(Record(slot)->x, c.x);
    EXPECT_EQ(Record(slot)->y, c.y);
    EXPECT_EQ(view->tabLeft[0], view->x + 3);
    EXPECT_EQ(g_caseViewRects[slot].x0, view->x);
  }
}

TEST_F(CaseViewTest, TitleCardAnchorsOnTheBoardAndAsPreview) {
  MakeWorkspace();
  int slot = AddCase("标题卡");
  Record(slot)->form = FORM_TITLE;
  CCaseView* board = Card(slot);
  // On the board, a title card's link anchor is its left edge, 29 px below its top.
  EXPECT_EQ(board->body.linkAnchorX, board->x);
  EXPECT_EQ(board->body.linkAnchorY, board->y + 29);
  // "标题卡" is 6 bytes of 7 px each, plus 14.
  EXPECT_EQ(board->titleWidth, 6 * 7 + 14);
  EXPECT_EQ(g_caseViewRects[slot].x1, board->x + board->titleWidth);

  // A preview built at (500, 300) anchors at its horizontal centre, 10 px below its top.
  CCaseView preview(1, 500, 300, NodeRef{0, 0, 0, slot});
  EXPECT_EQ(preview.body.linkAnchorX, 500 + preview.width / 2);
  EXPECT_EQ(preview.body.linkAnchorY, 310);
  EXPECT_EQ(preview.previewRect.x0, 500);
}

TEST_F(CaseViewTest, TextSizeCodeIsTakenModuloTen) {
  MakeWorkspace();
  int slot = AddCase("甲");
  // 13 modulo 10 gives size code 3, which yields a font height of 18. ApplyTextSize rereads the
  // code from the record.
  Record(slot)->textSizeCode = 13;
  CCaseView view(0, 0, 0, NodeRef{0, 0, 0, slot});
  EXPECT_EQ(view.bodyFontHeight, 18);
  Record(slot)->textSizeCode = 9;
  view.ApplyTextSize();
  EXPECT_EQ(view.bodyFontHeight, 50);
}

