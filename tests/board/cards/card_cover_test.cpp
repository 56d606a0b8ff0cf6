// Cards drawn under the covers of the cards after them: the shown part of a
// box, and whole boards that must come out pixel for pixel as if every card
// were drawn whole.
#include "board/cards/card_cover.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "board/cards/card_link_lines.h"

namespace {

bool Covered(int x, int y, const std::vector<CoverBox>& later) {
  return std::any_of(later.begin(), later.end(),
                     [&](const CoverBox& c) { return x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1; });
}

}  // namespace

// Against every pixel: the shown part holds every pixel of the box asked
// that no later box covers. Asked for the card's own box under up to three
// later boxes it is exactly their bounds; under forty small boxes the cut
// outgrows what is kept, and the answer may be larger, never smaller.
TEST(CardCoverTest, TheShownPartHoldsWhatNoLaterBoxCovers) {
  std::mt19937 random(8276);
  const auto box = [&](int span, int most) {
    std::uniform_int_distribution<int> at(-4, span), size(0, most);
    const int x = at(random), y = at(random);
    return CoverBox{x, y, x + size(random), y + size(random)};
  };
  for (int round = 0; round < 400; ++round) {
    const bool many = round >= 300;
    std::vector<CoverBox> later;
    const int count = many ? 40 : round % 4;
    for (int i = 0; i < count; ++i) later.push_back(many ? box(40, 6) : box(40, 30));
    const CoverBox own = box(30, 40);
    const bool askOwn = round % 2 == 1;
    const CoverBox asked = askOwn ? own : box(30, 40);
    const CoverBox shown = CardCover(later, own).Shown(asked);

    CoverBox want{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = asked.y0; y < asked.y1; ++y)
      for (int x = asked.x0; x < asked.x1; ++x)
        if (!Covered(x, y, later))
          want = {std::min(want.x0, x), std::min(want.y0, y), std::max(want.x1, x + 1), std::max(want.y1, y + 1)};
    SCOPED_TRACE("round " + std::to_string(round));
    if (want.Empty()) {
      if (askOwn && !many) {
        EXPECT_TRUE(shown.Empty());
      }
      continue;
    }
    ASSERT_FALSE(shown.Empty());
    EXPECT_TRUE(shown.x0 <= want.x0 && shown.y0 <= want.y0 && shown.x1 >= want.x1 && shown.y1 >= want.y1);
    EXPECT_TRUE(shown.x0 >= asked.x0 && shown.y0 >= asked.y0 && shown.x1 <= asked.x1 && shown.y1 <= asked.y1);
    if (askOwn && !many) {
      EXPECT_TRUE(shown.x0 == want.x0 && shown.y0 == want.y0 && shown.x1 == want.x1 && shown.y1 == want.y1);
    }
  }
}

class CardStackTest : public BoardTest {
 protected:
  // The stack drawn with covers, and each card drawn whole in the same
  // order (map cards with their link lines); the pixels that differ.
  int DifferingPixels(const std::vector<CCaseView*>& stack, size_t maps, color_t ground) {
    IMAGE& canvas = canvas_;
    const IMAGE::Viewport viewport = canvas.viewport;
    const IMAGE::Limit limit = canvas.limit;
    canvas.Reset(1200, 800, ground);
    canvas.viewport = viewport;
    canvas.limit = limit;
    DrawCardStack(input_, stack, maps);
    IMAGE covered(1200, 800);
    std::copy_n(canvas.pixels(), 1200 * 800, covered.pixels());

    canvas.Reset(1200, 800, ground);
    canvas.viewport = viewport;
    canvas.limit = limit;
    for (size_t i = 0; i < stack.size(); ++i) {
      stack[i]->Draw(input_, 0);
      if (i < maps) DrawLinkLines(*stack[i], 1);
    }
    int differing = 0;
    for (int i = 0; i < 1200 * 800; ++i) differing += covered.pixels()[i] != canvas.pixels()[i];
    return differing;
  }
};

// Notes in a grid overlapping as on a crowded board (the top card with its
// status circle and grip), a note fading in among them, titles, a photo
// and a map, cards hanging over the
// canvas's edges, and a canvas with a moved viewport and a drawing limit:
// in both skins the covered drawing equals the whole one.
TEST_F(CardStackTest, AStackDrawnUnderCoversEqualsEveryCardDrawnWhole) {
  MakeWorkspace();
  std::vector<int> notes;
  // Titles long enough to run under the next card to the right.
  for (int i = 0; i < 9; ++i) notes.push_back(AddCase(("便签" + std::to_string(i) + "：一段足够长的标题文字").c_str()));
  const int title = AddCase("标题卡片"), photo = AddCase("照片"), map = AddCase("地图");
  for (int i = 0; i < 9; ++i) {
    Record(notes[i])->x = (i % 3) * 155 - 20;
    Record(notes[i])->y = 40 + (i / 3) * 100;
    Record(notes[i])->page = static_cast<uint8_t>(i % 3);
    Record(notes[i])->status = static_cast<uint8_t>(i % 4);
  }
  Record(notes[4])->pinned = 1;
  Record(title)->form = FORM_TITLE;
  Record(title)->x = 200;
  Record(title)->y = 150;
  Record(photo)->form = FORM_PHOTO;
  SetImageSlot(Record(photo), 0, MakeImage("1\\img\\p.png", 220, 150, 0xFF5A8FB8));
  Record(photo)->x = 380;
  Record(photo)->y = 300;
  Record(map)->form = FORM_MAP;
  SetImageSlot(Record(map), 0, MakeImage("1\\img\\m.png", 300, 200, 0xFF8FAF7A));
  Record(map)->x = 100;
  Record(map)->y = 200;

  struct Row {
    const char* name;
    int fading;        // index into the stack of a note fading in, or -1
    int dx, dy;        // every card moved by this
    bool moved;        // viewport origin moved and a drawing limit set
  };
  const Row rows[] = {
      {"crowded notes", -1, 0, 0, false},
      {"a note fading in the middle", 5, 0, 0, false},
      {"the top note fading", 9, 0, 0, false},
      {"over the top left edge", -1, -90, -120, false},
      {"moved viewport and a limit", 2, 30, 10, true},
  };
  for (int skin : {kSkinWhite, kSkinStars}) {
    SetSkin(skin);
    std::vector<CCaseView*> stack;
    stack.push_back(Card(map));
    for (int slot : notes) stack.push_back(Card(slot));
    stack.push_back(Card(title));
    stack.push_back(Card(photo));
    g_caseViewOrder[0] = notes[8];  // the top card: circle and grip
    for (const Row& row : rows) {
      for (CCaseView* v : stack) v->MoveByForm(row.dx, row.dy);
      if (row.moved) {
        canvas_.viewport = {40, 25, 1100, 700, true};
        canvas_.limit = {true, 100, 60, 1000, 640};
      }
      if (row.fading >= 0) stack[static_cast<size_t>(row.fading)]->fadeAlpha = 128;
      EXPECT_EQ(DifferingPixels(stack, 1, skin == kSkinStars ? 0xFF0B151B : 0xFFF3F4F5), 0)
          << row.name << ", skin " << skin;
      if (row.fading >= 0) stack[static_cast<size_t>(row.fading)]->fadeAlpha = 255;
      canvas_.viewport = {0, 0, 1200, 800, true};
      canvas_.limit = {};
      for (CCaseView* v : stack) v->MoveByForm(-row.dx, -row.dy);
    }
  }
}
