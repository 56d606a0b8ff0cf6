// Card painting: frame pixels per skin, the status circle, the link-drag
// outline, the watch-pulse hand-over, scroll thumbs, and screenshots of a
// board of cards in every form in both skins.
#include <algorithm>
#include <utility>

#include "board/cards/draw_order.h"
#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board_fixture.h"
#include "platform/blit.h"
#include "shot_path.h"
#include "storage/product_config.h"

class DrawTest : public BoardTest {
 protected:
  // Draws every card and then every pulse in drawing order (bottom first,
  // the top card last), as the frame loop does.
  void DrawBoard() {
    for (int i = g_caseViewCount - 1; i >= 0; --i)
      if (CCaseView* v = g_caseViews[g_caseViewOrder[i]]) v->Draw(input_, 0);
    for (int i = g_caseViewCount - 1; i >= 0; --i)
      if (CCaseView* v = g_caseViews[g_caseViewOrder[i]]) v->DrawWatchPulse(i);
  }
};

TEST_F(DrawTest, FramePixelsFollowTheSkin) {
  MakeWorkspace();
  int slot = AddCase("甲");
  const struct { int skin; color_t fill, outline, page, track; } skins[] = {
      {kSkinStars, 0xFF172931, 0xFF356A8D, 0xFF0D1B22, 0xFF192C36},
      {kSkinWhite, 0xFFEAECED, 0xFFCAC9CD, 0xFFFCFCFC, 0xFFF5F5F5},
  };
  for (const auto& s : skins) {
    SetSkin(s.skin);
    CCaseView* view = Card(slot);
    const IMAGE& f = *view->frameImage;
    EXPECT_EQ(f.width(), 232);
    EXPECT_EQ(f.row(20)[100], s.fill) << s.skin;
    EXPECT_EQ(f.row(100)[0], s.outline) << s.skin;
    EXPECT_EQ(f.row(224)[100], s.outline) << s.skin;
    EXPECT_EQ(f.row(62)[3], s.page) << s.skin;
    EXPECT_EQ(f.row(62 + 129)[3 + 217], s.page) << s.skin;
    EXPECT_EQ(f.row(62)[232 - 11], s.track) << s.skin;  // the properties page's track
    EXPECT_EQ(view->highlightBar[0]->width(), 208);
    canvas_.Reset(1600, 900, 0xFF000000);
    view->MoveByForm(400 - view->x, 300 - view->y);
    view->Draw(input_, 0);
    EXPECT_EQ(canvas_.row(300 + 20)[400 + 100], s.fill) << s.skin;
  }
}

// Around its page a note shows its frame, copied or, while it fades in,
// blended; the page itself lies opaque on top. Checked against the whole
// frame put down first, also for a card hanging over the canvas's corner.
TEST_F(DrawTest, ANotesFrameAndPageMeetWhetherOpaqueOrFading) {
  MakeWorkspace();
  const int top = AddCase("甲"), slot = AddCase("乙");
  g_caseViewOrder[0] = top;
  CCaseView* view = Card(slot);
  const color_t background = 0xFF405060;
  for (const int fade : {255, 128}) {
    for (const auto& [px, py] : {std::pair{400, 300}, std::pair{-50, -80}}) {
      view->MoveByForm(px - view->x, py - view->y);
      view->fadeAlpha = fade;
      canvas_.Reset(1600, 900, background);
      view->Draw(input_, 0);

      IMAGE expected;
      expected.Reset(1600, 900, background);
      if (fade == 255) putimage(&expected, view->x, view->y, view->frameImage.get());
      else putimage_alphablend(&expected, view->frameImage.get(), view->x, view->y, fade);
      putimage(&expected, view->pageAreaLeft, view->pageAreaTop, view->pageImage.get());
      // The rows of the page and the strip below it, where nothing else is drawn.
      const int y0 = std::max(0, view->pageAreaTop), y1 = view->pageAreaTop + view->pageHeight + 6;
      const int x0 = std::max(0, view->x - 2), x1 = view->x + view->width + 2;
      int differing = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) differing += canvas_.row(y)[x] != expected.row(y)[x];
      EXPECT_EQ(differing, 0) << "fade " << fade << " at " << px << ", " << py;
    }
  }
  view->fadeAlpha = 255;
}

TEST_F(DrawTest, StatusCircleAroundTheTopCardButNotAMap) {
  MakeWorkspace();
  int slot = AddCase("甲");
  Record(slot)->status = STATUS_SERIOUS;
  CCaseView* view = Card(slot);
  g_caseViewOrder[0] = slot;
  view->MoveByForm(600 - view->x, 400 - view->y);
  view->Draw(input_, 0);
  const int radius = static_cast<int>(0.9 * 232);
  const int cx = 600 + 116, cy = 400 + 112;
  EXPECT_EQ(canvas_.row(cy)[cx + radius], 0xFFB9001Cu);

  canvas_.Reset(1600, 900, 0xFF000000);
  Record(slot)->form = FORM_MAP;
  SetImageSlot(Record(slot), 0, MakeImage("m.png", 200, 100, 0xFF406040));
  CCaseView* map = Card(slot);
  map->MoveByForm(600 - map->x, 400 - map->y);
  map->Draw(input_, 0);
  EXPECT_EQ(canvas_.row(450)[700 + static_cast<int>(0.9 * 200)], 0xFF000000u);
}

// The top map card's caption adds the zoom only while a card holds the
// board's focus; with the focus on a panel the title stands alone.
TEST_F(DrawTest, AMapCaptionShowsTheZoomOnlyWithTheBoardsFocus) {
  MakeWorkspace();
  const int slot = AddCase("甲");
  Record(slot)->form = FORM_MAP;
  SetImageSlot(Record(slot), 0, MakeImage("m.png", 300, 100, 0xFF406040));
  CCaseView* map = Card(slot);
  g_caseViewOrder[0] = slot;
  map->MoveByForm(600 - map->x, 400 - map->y);
  const int32_t saved = input_.focusRegion;
  auto captionPixels = [&](int32_t focus) {
    input_.focusRegion = focus;
    canvas_.Reset(1600, 900, 0xFF000000);
    map->Draw(input_, 0);
    int n = 0;
    for (int y = 400; y < 400 + 32; ++y)
      for (int x = 600; x < 600 + 300; ++x) n += canvas_.row(y)[x] == 0xFFFCFC54u;
    return n;
  };
  const int withFocus = captionPixels(kRegionCardBase + slot);
  const int onPanel = captionPixels(SEARCH);
  input_.focusRegion = saved;
  EXPECT_GT(onPanel, 0);
  EXPECT_GT(withFocus, onPanel);
}

TEST_F(DrawTest, LinkDragOutlinesOnlyTheCardUnderTheMouse) {
  MakeWorkspace();
  int a = AddCase("甲"), b = AddCase("乙");
  CCaseView* first = Card(a);
  CCaseView* second = Card(b);
  first->MoveByForm(100 - first->x, 100 - first->y);
  second->MoveByForm(500 - second->x, 100 - second->y);
  const color_t outline = PaletteOfSkin(kSkinWhite).hoverOutline;
  input_.hoverRegion = 100 + b;
  first->Draw(input_, 0);
  second->Draw(input_, 0);
  EXPECT_NE(canvas_.row(99)[520], outline);  // no drag under way

  BeginLinkDrag(kDragFromCard, first->ref, 0, 0);
  first->Draw(input_, 0);
  second->Draw(input_, 0);
  EXPECT_EQ(canvas_.row(99)[520], outline);
  EXPECT_NE(canvas_.row(99)[120], outline);
  CancelLinkDrag();
}

TEST_F(DrawTest, WatchPulsesTakeTurns) {
  MakeWorkspace();
  int a = AddCase("甲"), b = AddCase("乙");
  CCaseView* first = Card(a);
  CCaseView* second = Card(b);
  g_caseViewOrder[0] = a;
  g_caseViewOrder[1] = b;
  first->watched = second->watched = 1;
  g_window.width = 400;
  g_frameRate = 0;  // not paced yet: the colour still steps
  DrawBoard();
  EXPECT_EQ(g_pulseOwner, 1);  // the bottom card is drawn first
  int frames = 1;
  while (g_pulseOwner == 1 && frames < 1000) {
    DrawBoard();
    ++frames;
  }
  // 8.6 px a frame until past half the window + 300; the next watched card
  // in drawing order takes the ring over in the same frame.
  EXPECT_EQ(frames, 60);
  EXPECT_EQ(g_pulseOwner, 0);
  EXPECT_GE(second->pulseRadius, 500.0f);
  EXPECT_FLOAT_EQ(first->pulseRadius, 1.0f + 8.6f);
  while (g_pulseOwner == 0 && frames < 1000) {
    DrawBoard();
    ++frames;
  }
  // The top card is drawn last: its ring is given up, and the bottom card
  // starts again on the next frame.
  EXPECT_EQ(g_pulseOwner, -1);
  DrawBoard();
  EXPECT_EQ(g_pulseOwner, 1);
  EXPECT_FLOAT_EQ(second->pulseRadius, 1.0f + 8.6f);
}

TEST_F(DrawTest, APageWhoseRowsFitShowsNoThumb) {
  MakeWorkspace();
  int slot = AddCase("甲");
  CaseRecord* r = Record(slot);
  r->page = kPageValues;
  r->valueCount = 2;
  std::strcpy(r->valueNames[0], "预算");
  CCaseView* view = Card(slot);
  view->LoadLinks();
  view->RenderPage(0);
  const color_t track = PaletteOfSkin(kSkinWhite).scrollTrack;
  for (int y = 62; y < 62 + view->pageHeight; ++y) ASSERT_EQ(view->frameImage->row(y)[221], track);

  r->valueCount = 20;
  view->LoadLinks();
  view->RenderPage(0);
  EXPECT_EQ(view->frameImage->row(63)[222], PaletteOfSkin(kSkinWhite).thumbIdle);
}

namespace {

// A board of cards in every form: notes on each page, titles in every
// status, a photo and a map with markers, pinned, person and task cases.
void BuildShowcase(int* photoSlot, int* mapSlot) {
  auto add = [](const char* title, uint16_t kind) { return BoardTest::AddCase(title, 0, kind); };
  const int props = add("供应商交付延迟", kKindCaseObject);
  const int linksCard = add("张经理", kKindCasePerson);
  const int values = add("季度预算", kKindCaseObject);
  const int task = add("整理合同条款", kKindCaseTask);
  const int titles[4] = {add("无状态标题", kKindCaseObject), add("进展良好", kKindCaseObject),
                         add("严重问题", kKindCaseEvent), add("需要警惕", kKindCaseObject)};
  *photoSlot = add("现场照片", kKindCaseObject);
  *mapSlot = add("厂区地图", kKindCaseObject);

  auto place = [](int slot, int x, int y) {
    BoardTest::Record(slot)->x = x;
    BoardTest::Record(slot)->y = y;
  };
  CaseRecord* r = BoardTest::Record(props);
  place(props, 40, 90);
  r->status = STATUS_SERIOUS;
  r->importance = 3;
  r->difficulty = 2;
  r->cognition = 1;
  r->pinned = 1;

  r = BoardTest::Record(linksCard);
  place(linksCard, 320, 90);
  r->page = kPageLinks;
  r->status = STATUS_GOOD;
  r->pictureHeight = 300;
  const int targets[] = {props, values, task, titles[1], titles[2], titles[3], *photoSlot};
  for (int t : targets) {
    const uint32_t i = r->linkCount++;
    r->links.keys[i] = BoardTest::Record(t)->ownKey;
    r->links.targets[i] = NodeRef{0, 0, 0, t};
    r->links.attributes[i].closeness = i % 2;
  }
  BoardTest::Record(titles[2])->nodeType = NODE_EVENT;

  r = BoardTest::Record(values);
  place(values, 600, 90);
  r->page = kPageValues;
  r->status = STATUS_WARNING;
  r->pictureWidth = 260;
  const char* names[] = {"预算", "已用", "人数", "风险", "天数", "批次", "库存"};
  for (const char* n : names) {
    const int i = r->valueCount++;
    std::strcpy(r->valueNames[i], n);
    r->values[i] = 1000 * (i + 1);
  }
  r->overlayValues[1].amount = 250;

  r = BoardTest::Record(task);
  place(task, 40, 420);
  r->nodeType = NODE_TASK;
  r->page = kPageLinks;

  for (int i = 0; i < 4; ++i) {
    place(titles[i], 330, 440 + 60 * i);
    BoardTest::Record(titles[i])->form = FORM_TITLE;
    BoardTest::Record(titles[i])->status = static_cast<uint8_t>(i);
  }
  BoardTest::Record(titles[1])->pinned = 1;
  BoardTest::Record(linksCard)->nodeType = NODE_PERSON;

  r = BoardTest::Record(*photoSlot);
  place(*photoSlot, 900, 100);
  r->form = FORM_PHOTO;
  r->status = STATUS_GOOD;
  BoardTest::SetImageSlot(r, 2, BoardTest::MakeImage("1\\img\\photo.png", 300, 200, 0xFF5A8FB8));
  r->pictureSlot = 2;

  r = BoardTest::Record(*mapSlot);
  place(*mapSlot, 900, 420);
  r->form = FORM_MAP;
  r->pinned = 1;
  r->markerCount = 2;
  BoardTest::SetImageSlot(r, 1, BoardTest::MakeImage("1\\img\\map.png", 360, 240, 0xFF8FAF7A));
  r->pictureSlot = 1;
  r->pictureZoom = 90;

  for (int i = 0; i < 10; ++i) BoardTest::Store(i);
}

}  // namespace

TEST_F(DrawTest, ScreenshotsOfEveryFormInBothSkins) {
  MakeWorkspace();
  int photo = 0, map = 0;
  BuildShowcase(&photo, &map);
  for (int skin : {kSkinWhite, kSkinStars}) {
    SetSkin(skin);
    canvas_.Reset(1600, 900, skin == kSkinStars ? 0xFF0B151B : 0xFFF3F4F5);
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
    // What the marker layout would give the map card.
    CCaseView* m = g_caseViews[map];
    m->markerBoxCount = 2;
    m->markerBoxes[0] = {60 - 5, 80 - 5, 60 + 5, 80 + 5};
    m->markerBoxes[1] = {200 - 5, 150 - 5, 200 + 5, 150 + 5};
    g_caseViews[1]->selectedRow[1] = 1;
    g_caseViews[2]->selectedRow[2] = 1;
    g_caseViews[2]->RenderPage(0);
    g_caseViews[1]->RenderPage(0);
    g_caseViews[3]->watched = 1;
    g_pulseOwner = -1;
    FocusCaseView(photo);
    FocusCaseView(0);
    for (int frame = 0; frame < 20; ++frame) DrawBoard();
    canvas_.Reset(1600, 900, skin == kSkinStars ? 0xFF0B151B : 0xFFF3F4F5);
    DrawBoard();
    const std::string path = ShotPath(skin == kSkinStars ? "board_stars.png" : "board_white.png");
    EXPECT_EQ(savepng(&canvas_, path.c_str()), kImageOk);
    EXPECT_EQ(canvas_.row(100 + 20)[40 + 100], PaletteOfSkin(skin).frameFill);
    UnloadBoardViews(1, 0, 0);
  }
}
