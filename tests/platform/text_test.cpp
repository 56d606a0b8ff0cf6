#include "platform/text.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/font_faces.h"
#include "platform/image_test_util.h"

namespace {

constexpr color_t kPaper = 0xFF000000;
constexpr color_t kInk = 0xFFFCFCFC;

// The box of every pixel that is no longer the paper colour.
struct InkBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // x1, y1 exclusive
  bool Empty() const { return x1 < 0; }
};

InkBox Ink(const IMAGE& img, color_t paper = kPaper) {
  InkBox b;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (At(img, x, y) != paper) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
  return b;
}

ImageHolder Canvas(int w, int h) {
  ImageHolder img = FilledImage(w, h, kPaper);
  setbkmode(TRANSPARENT, img.get());
  setcolor(kInk, img.get());
  return img;
}

struct FaceCase {
  const char* face;
  const char* fileStem;  // part of the font file's name
};
const FaceCase kFaces[] = {
    {"微软雅黑", "wqy-microhei"},
    {"宋体", "uming"},
    {"Consolas", "DejaVuSansMono"},
    {"Tahoma", "DejaVuSans."},
};

TEST(TextTest, FaceMapResolvesToTheDebianFonts) {
  for (const FaceCase& f : kFaces) {
    FontFaceFile file;
    ASSERT_TRUE(ResolveFontFile(FontFamilyFor(f.face), false, &file)) << f.fileStem;
    EXPECT_NE(file.path.find(f.fileStem), std::string::npos) << file.path;
  }
}

// Every mapped face: the two height conventions, and the drawn ink of a
// mixed ASCII and GBK text stays inside the measured box.
TEST(TextTest, MetricsOfEachFaceAgreeWithDrawing) {
  const std::string text = "Ag中文";
  for (const FaceCase& f : kFaces) {
    SCOPED_TRACE(f.face);
    ImageHolder img = Canvas(200, 60);
    setfont(20, 0, f.face, img.get());
    EXPECT_EQ(textheight(text, img.get()), 20);  // positive: the cell height
    setfont(-20, 0, f.face, img.get());
    const int cell = textheight(text, img.get());
    EXPECT_GE(cell, 20);  // negative: the character height, the cell is larger
    EXPECT_LE(cell, 32);
    const int width = textwidth(text, img.get());
    EXPECT_GT(width, 40);
    outtextxy(10, 10, text, img.get());
    InkBox ink = Ink(*img);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.x0, 10);
    EXPECT_LE(ink.x1, 10 + width + 1);  // a glyph may overhang its advance by a pixel
    EXPECT_GE(ink.y0, 10);
    EXPECT_LE(ink.y1, 10 + cell);
    // The two CJK characters drew: ink reaches the last fifth of the text.
    EXPECT_GT(ink.x1, 10 + width * 4 / 5);
  }
}

TEST(TextTest, ForcedWidthGivesOneCellPerByte) {
  ImageHolder img = Canvas(100, 30);
  setfont(16, 7, "Consolas", img.get());
  EXPECT_EQ(textwidth("abc", img.get()), 21);
  EXPECT_EQ(textwidth("中文", img.get()), 28);     // a GBK pair takes two cells
  EXPECT_EQ(textwidth("a中b", img.get()), 28);
  EXPECT_EQ(textwidth("a\n", img.get()), 14);     // a line feed takes its cell, draws nothing
  EXPECT_EQ(textwidth(std::string_view("ab\0cd", 5), img.get()), 14);  // ends at NUL
  // A lone lead byte at the end counts as one byte.
  EXPECT_EQ(textwidth("a\xD6", img.get()), 14);

  // Drawing advances exactly as measured: the second of two 'W's starts
  // where the first cell ends.
  outtextxy(0, 0, "W", img.get());
  InkBox one = Ink(*img);
  ImageHolder two = Canvas(100, 30);
  setfont(16, 7, "Consolas", two.get());
  outtextxy(0, 0, "WW", two.get());
  InkBox both = Ink(*two);
  EXPECT_EQ(both.x1 - one.x1, 7);
  EXPECT_LE(one.x1, 7 + 1);  // squeezed into its cell
}

TEST(TextTest, NaturalWidthsIgnoreControlCharacters) {
  ImageHolder img = Canvas(10, 10);
  setfont(-13, 0, "微软雅黑", img.get());
  EXPECT_EQ(textwidth("ab\ncd", img.get()), textwidth("abcd", img.get()));
  EXPECT_EQ(textwidth("ab", img.get()) + textwidth("中", img.get()), textwidth("ab中", img.get()));
}

TEST(TextTest, OpaqueModeFillsTheCellBox) {
  ImageHolder img = Canvas(120, 40);
  setbkmode(OPAQUE, img.get());
  setbkcolor(0xFF2E6092, img.get());
  setfont(-12, 0, "宋体", img.get());
  outtextxy(5, 6, "选中", img.get());
  InkBox box = Ink(*img);
  EXPECT_EQ(box.x0, 5);
  EXPECT_EQ(box.y0, 6);
  EXPECT_EQ(box.x1, 5 + textwidth("选中", img.get()));
  EXPECT_EQ(box.y1, 6 + textheight("选中", img.get()));
  EXPECT_EQ(At(*img, 5, 6), 0xFF2E6092u);
}

// The box outside which a text writes nothing: for faces of natural and
// forced widths, two-byte and single-byte text, a glyph-less space, both
// background modes, positions off the image's corner and a moved origin.
TEST(TextTest, TheInkBoxHoldsEveryPixelTheTextWrites) {
  struct Case {
    const char* name;
    int height, width;
    const char* face;
    const char* text;
    int x, y, mode;
    bool moved;
  };
  const Case cases[] = {
      {"natural", -13, 0, "微软雅黑", "案例 07 供应链", 20, 15, TRANSPARENT, false},
      {"forced width", 16, 7, "Consolas", "案例 07 | 100%", 20, 15, TRANSPARENT, false},
      {"opaque cell", 16, 7, "Consolas", "Ag 中", 20, 15, OPAQUE, false},
      {"off the corner", -30, 0, "宋体", "黑jg", -9, -12, TRANSPARENT, false},
      {"moved origin", -13, 0, "Tahoma", "Wjy", 4, 3, TRANSPARENT, true},
      {"spaces only", -13, 0, "微软雅黑", "   ", 20, 15, TRANSPARENT, false},
  };
  for (const Case& c : cases) {
    ImageHolder img = Canvas(260, 70);
    setbkmode(c.mode, img.get());
    setbkcolor(0xFF2E6092, img.get());
    setfont(c.height, c.width, c.face, img.get());
    if (c.moved) setviewport(30, 20, 260, 70, 1, img.get());
    const TextBox box = textinkbox(c.x, c.y, c.text, img.get());
    outtextxy(c.x, c.y, c.text, img.get());
    const InkBox ink = Ink(*img);
    if (std::string(c.text) == "   ") {
      EXPECT_TRUE(ink.Empty()) << c.name;
      EXPECT_LE(box.right, box.left) << c.name;
      continue;
    }
    ASSERT_FALSE(ink.Empty()) << c.name;
    const int ox = c.moved ? 30 : 0, oy = c.moved ? 20 : 0;
    EXPECT_LE(box.left + ox, ink.x0) << c.name;
    EXPECT_LE(box.top + oy, ink.y0) << c.name;
    EXPECT_GE(box.right + ox, ink.x1) << c.name;
    EXPECT_GE(box.bottom + oy, ink.y1) << c.name;
    if (c.mode == OPAQUE) {
      // The cell box is written whole, and the box is no larger.
      EXPECT_EQ(box.left, c.x) << c.name;
      EXPECT_EQ(box.right, c.x + textwidth(c.text, img.get())) << c.name;
    }
  }
}

TEST(TextTest, ColourAndClipping) {
  ImageHolder img = Canvas(100, 40);
  setfont(-30, 0, "微软雅黑", img.get());
  setcolor(0xFF22B14C, img.get());
  setviewport(10, 0, 30, 40, 1, img.get());
  outtextxy(0, 0, "黑黑黑", img.get());
  InkBox ink = Ink(*img);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.x0, 10);
  EXPECT_LE(ink.x1, 30);
  // Fully covered pixels carry the text colour exactly.
  bool exact = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 10; x < 30; ++x) exact |= At(*img, x, y) == 0xFF22B14Cu;
  EXPECT_TRUE(exact);
}

TEST(TextTest, BoldIsHeavier) {
  // Total ink: the sum of one channel over the picture.
  auto ink = [](bool bold, const char* face) {
    ImageHolder img = Canvas(200, 40);
    setfont(-16, 0, face, FontStyle{bold}, img.get());
    outtextxy(0, 0, "等待标题 Web", img.get());
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) n += At(*img, x, y) & 0xFF;
    return n;
  };
  // A face without a bold design (emboldened) and one with it.
  for (const char* face : {"微软雅黑", "Tahoma"}) {
    EXPECT_GT(ink(true, face), ink(false, face) * 11 / 10) << face;
  }
}

}  // namespace
