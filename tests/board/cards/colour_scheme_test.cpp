// A card's colour scheme: the stored scheme paints the card when its board
// loads, in both skins, and a scheme set on a shown card repaints it and
// leaves the save to the autosave.
#include <string>

#include "board/cards/colour_scheme.h"
#include "board/cards/draw_order.h"
#include "board_fixture.h"
#include "shot_path.h"

namespace {

class ColourSchemeTest : public BoardTest {
 protected:
  // Every card bottom first, then the top card, as the frame loop draws them.
  void DrawCards() {
    for (int i = g_caseViewCount - 1; i >= 0; --i)
      if (CCaseView* v = g_caseViews[g_caseViewOrder[i]]) v->Draw(input_, 0);
  }
  // Pixels of `colour` inside the rectangle (x0, y0)..(x1, y1) of the canvas.
  int Count(int x0, int y0, int x1, int y1, color_t colour) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += canvas_.row(y)[x] == colour;
    return n;
  }
};

TEST_F(ColourSchemeTest, AStoredSchemePaintsTheCardInBothSkins) {
  MakeWorkspace();
  // Scheme 13 reads row 3; cards stand apart so the top card's status
  // circle crosses none of the others.
  struct Case {
    uint16_t scheme;
    color_t titleBar, body, titleText, pageText;
  };
  const Case cases[] = {
      {3, 0xFF2E4E2C, 0xFFC9F9C4, 0xFFFCFCFC, 0xFF0C0C0C},
      {13, 0xFF2E4E2C, 0xFFC9F9C4, 0xFFFCFCFC, 0xFF0C0C0C},
      {5, 0xFFD4CDF3, 0xFFDDD8FE, 0xFF0C0C0C, 0xFF0C0C0C},
      {9, 0xFF0B1319, 0xFF121E27, 0xFFFCFCFC, 0xFFBEC1C2},
  };
  const int plain = AddCase("默认");
  Record(plain)->x = 40;
  Record(plain)->y = 80;
  Store(plain);
  int slots[4];
  for (int i = 0; i < 4; ++i) {
    slots[i] = AddCase("配色卡片");
    CaseRecord* r = Record(slots[i]);
    r->colourScheme = cases[i].scheme;
    r->x = 400 + 300 * (i % 2) + 300 * (i / 2) * 2;
    r->y = 80 + 400 * (i % 2);
    Store(slots[i]);
  }
  for (int skin : {kSkinWhite, kSkinStars}) {
    SetSkin(skin);
    const CardPalette& own = PaletteOfSkin(skin);
    canvas_.Reset(1600, 900, 0xFF000000);
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
    FocusCaseView(plain);
    DrawCards();
    const std::string shot = ShotPath(skin == kSkinStars ? "schemes_stars.png" : "schemes_white.png");
    EXPECT_EQ(savepng(&canvas_, shot.c_str()), kImageOk);

    // The scheme-0 card keeps the skin's own colours.
    const CCaseView& p = *g_caseViews[plain];
    EXPECT_EQ(canvas_.row(p.y + 20)[p.x + 200], own.frameFill) << skin;
    EXPECT_EQ(canvas_.row(p.pageAreaTop + p.pageHeight - 4)[p.pageAreaLeft + 150], own.pageFill) << skin;

    for (int i = 0; i < 4; ++i) {
      const Case& c = cases[i];
      const CCaseView& v = *g_caseViews[slots[i]];
      SCOPED_TRACE("skin " + std::to_string(skin) + ", scheme " + std::to_string(c.scheme));
      EXPECT_EQ(v.record->colourScheme, c.scheme);
      EXPECT_EQ(canvas_.row(v.y + 20)[v.x + 200], c.titleBar);
      EXPECT_EQ(canvas_.row(v.y + 40)[v.x + 200], c.body);
      EXPECT_EQ(canvas_.row(v.pageAreaTop + v.pageHeight - 4)[v.pageAreaLeft + 150], c.body);
      EXPECT_EQ(canvas_.row(v.y + 100)[v.x], kSchemeOutline);
      // Its title and its properties rows in the scheme's text colours.
      EXPECT_GT(Count(v.x + 8, v.y + 4, v.x + 120, v.y + 28, c.titleText), 0);
      EXPECT_GT(Count(v.pageAreaLeft + 10, v.pageAreaTop + 5, v.pageAreaLeft + 100,
                      v.pageAreaTop + 60, c.pageText),
                0);
    }
    UnloadBoardViews(1, 0, 0);
  }
}

TEST_F(ColourSchemeTest, SettingASchemeRepaintsTheCardAndMarksItForTheAutosave) {
  MakeWorkspace();
  const int slot = AddCase("甲");
  Store(slot);
  CCaseView* card = Card(slot);
  ASSERT_EQ(card->frameImage->row(10)[100], PaletteOfSkin(kSkinWhite).frameFill);

  EXPECT_EQ(SetCaseColourScheme(slot, 14), kCaseViewOk);
  EXPECT_EQ(card->record->colourScheme, 14);
  EXPECT_EQ(card->colourScheme, 14);
  EXPECT_EQ(card->schemeColours[1], 0xFF0C0C0Cu);
  EXPECT_EQ(card->body.dirty.load(), kBodyDirtyRecord);
  EXPECT_EQ(StoredRecord(slot).colourScheme, 0);  // the autosave writes it
  const IMAGE& f = *card->frameImage;
  EXPECT_EQ(f.row(10)[100], 0xFF880015u);
  EXPECT_EQ(f.row(60)[1], 0xFFFFDFE4u);
  EXPECT_EQ(f.row(100)[0], kSchemeOutline);
  EXPECT_EQ(card->pageImage->row(card->pageHeight - 4)[150], 0xFFFFDFE4u);

  // Back to a row-0 scheme: the skin's own card again.
  EXPECT_EQ(SetCaseColourScheme(slot, 10), kCaseViewOk);
  EXPECT_EQ(card->frameImage->row(10)[100], PaletteOfSkin(kSkinWhite).frameFill);
  EXPECT_EQ(card->pageImage->row(card->pageHeight - 4)[150], PaletteOfSkin(kSkinWhite).pageFill);

  for (int32_t missing : {-1, slot + 1, kCaseSlots})
    EXPECT_EQ(SetCaseColourScheme(missing, 3), kCaseViewRefused) << missing;
}

}  // namespace
