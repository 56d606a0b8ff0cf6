#include "platform/codec.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/coding.h"
#include "platform/files.h"
#include "platform/image_test_util.h"
#include "temp_folder.h"

namespace {

// Pixels with different values in every channel, alpha included.
ImageHolder Pattern(int w, int h) {
  ImageHolder img(newimage(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->row(y)[x] = ArgbColor(static_cast<uint8_t>(255 - 9 * x), static_cast<uint8_t>(40 * x + y),
                                 static_cast<uint8_t>(70 * y), static_cast<uint8_t>(x * y * 13));
  return img;
}

ImageHolder Decode(const std::vector<uint8_t>& bytes) {
  ImageHolder img(newimage());
  if (!DecodeImage(bytes.data(), bytes.size(), img.get())) img.reset();
  return img;
}

// A scratch folder removed with the test.
class CodecFileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_ / name; }
  TempFolder folder_{"tessaly-codec"};
};

TEST(CodecTest, PngRoundTripKeepsEveryChannel) {
  ImageHolder src = Pattern(7, 5);
  ImageHolder back = Decode(EncodeImage(*src, ImageFileFormat::kPng));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 7);
  ASSERT_EQ(back->height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(At(*back, x, y), At(*src, x, y)) << x << "," << y;
}

TEST(CodecTest, BmpRoundTripsForOddWidths) {
  for (int w : {1, 2, 3, 5}) {
    ImageHolder src = Pattern(w, 3);
    ImageHolder b32 = Decode(EncodeImage(*src, ImageFileFormat::kBmp32));
    ImageHolder b24 = Decode(EncodeImage(*src, ImageFileFormat::kBmp24));
    ASSERT_TRUE(b32 && b24);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) {
        EXPECT_EQ(At(*b32, x, y), At(*src, x, y));
        EXPECT_EQ(At(*b24, x, y), At(*src, x, y) | 0xFF000000) << "24-bit has no alpha";
      }
  }
}

// The bytes of a 3 x 2 24-bit file, one by one: headers, bottom-up rows,
// each 9 pixel bytes padded to 12 with zeros.
TEST(CodecTest, BmpByteLayout) {
  ImageHolder img(newimage(3, 2));
  const color_t px[2][3] = {{0xFF010203, 0xFF040506, 0xFF070809}, {0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) img->row(y)[x] = px[y][x];
  std::vector<uint8_t> f = EncodeImage(*img, ImageFileFormat::kBmp24);
  ASSERT_EQ(f.size(), 54u + 24u);
  using namespace coding;
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(GetU32(&f[2]), 78u);   // file size
  EXPECT_EQ(GetU32(&f[10]), 54u);  // pixel offset
  EXPECT_EQ(GetU32(&f[14]), 40u);  // information header size
  EXPECT_EQ(GetI32(&f[18]), 3);
  EXPECT_EQ(GetI32(&f[22]), 2);    // positive: bottom-up
  EXPECT_EQ(GetU16(&f[26]), 1u);
  EXPECT_EQ(GetU16(&f[28]), 24u);
  EXPECT_EQ(GetU32(&f[30]), 0u);   // uncompressed
  EXPECT_EQ(GetU32(&f[34]), 24u);  // image bytes
  const std::vector<uint8_t> rows = {
      0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0,  // bottom row first
      0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0,
  };
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 54, f.end()), rows);
}

// Hand-made 32-bit files of other writers: top-down, zero fourth bytes,
// bit-field masks in another order.
TEST(CodecTest, BmpVariantsOfOtherWriters) {
  using namespace coding;
  auto header = [](int w, int h, uint32_t compression, size_t pixelOffset, size_t total) {
    std::vector<uint8_t> f(total, 0);
    f[0] = 'B';
    f[1] = 'M';
    PutU32(&f[2], static_cast<uint32_t>(total));
    PutU32(&f[10], static_cast<uint32_t>(pixelOffset));
    PutU32(&f[14], 40);
    PutI32(&f[18], w);
    PutI32(&f[22], h);
    PutU16(&f[26], 1);
    PutU16(&f[28], 32);
    PutU32(&f[30], compression);
    return f;
  };
  // Top-down 1 x 2, fourth bytes zero: opaque, first row first.
  std::vector<uint8_t> topDown = header(1, -2, 0, 54, 62);
  PutU32(&topDown[54], 0x00112233);
  PutU32(&topDown[58], 0x00445566);
  ImageHolder a = Decode(topDown);
  ASSERT_TRUE(a);
  EXPECT_EQ(At(*a, 0, 0), 0xFF112233u);
  EXPECT_EQ(At(*a, 0, 1), 0xFF445566u);

  // Bit fields: red in the low byte, blue in the third; no alpha mask.
  std::vector<uint8_t> fields = header(1, 1, 3, 66, 70);
  PutU32(&fields[54], 0x000000FF);
  PutU32(&fields[58], 0x0000FF00);
  PutU32(&fields[62], 0x00FF0000);
  PutU32(&fields[66], 0x00332211);
  ImageHolder b = Decode(fields);
  ASSERT_TRUE(b);
  EXPECT_EQ(At(*b, 0, 0), 0xFF112233u);

  // Truncated rows and absurd sizes are refused before anything is read.
  std::vector<uint8_t> shortFile = header(2, 2, 0, 54, 60);
  EXPECT_FALSE(Decode(shortFile));
  std::vector<uint8_t> huge = header(1 << 30, 1 << 30, 0, 54, 62);
  EXPECT_FALSE(Decode(huge));
}

TEST(CodecTest, JpegRoundTripIsClose) {
  ImageHolder src(newimage(16, 16));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) src->row(y)[x] = ArgbColor(0x40, 16 * x, 16 * y, 128);
  ImageHolder back = Decode(EncodeImage(*src, ImageFileFormat::kJpeg, 95));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 16);
  ASSERT_EQ(back->height(), 16);
  int worst = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      color_t a = At(*src, x, y), b = At(*back, x, y);
      EXPECT_EQ(b >> 24, 0xFFu);  // JPEG has no alpha
      for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    }
  EXPECT_LE(worst, 12);
  // Damaged data is refused, without a crash or a message.
  std::vector<uint8_t> bytes = EncodeImage(*src, ImageFileFormat::kJpeg);
  bytes.resize(20);
  EXPECT_FALSE(Decode(bytes));
}

// A GIF made with giflib's writer: a 4 x 9 screen, the first frame 2 x 9 at
// column 1, interlaced, palette index 3 transparent; one colour per row.
std::vector<uint8_t> MakeGif() {
  std::vector<uint8_t> out;
  auto write = [](GifFileType* gif, const GifByteType* data, int n) {
    auto* v = static_cast<std::vector<uint8_t>*>(gif->UserData);
    v->insert(v->end(), data, data + n);
    return n;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  GifColorType colors[4] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, 4, 9, 2, 0, map);
  const GifByteType control[4] = {0x01, 0, 0, 3};  // transparent index 3
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  EGifPutImageDesc(gif, 1, 0, 2, 9, true, nullptr);
  for (int row : {0, 8, 4, 2, 6, 1, 3, 5, 7}) {  // the four interlace passes
    GifPixelType line[2] = {static_cast<GifPixelType>(row % 3), 3};
    EGifPutLine(gif, line, 2);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(CodecTest, GifFirstFrameInterlacedWithTransparency) {
  ImageHolder img = Decode(MakeGif());
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width(), 4);
  ASSERT_EQ(img->height(), 9);
  const color_t rowColour[3] = {0xFF0A141E, 0xFF28323C, 0xFF46505A};
  for (int y = 0; y < 9; ++y) {
    EXPECT_EQ(At(*img, 0, y), 0u) << "outside the frame";
    EXPECT_EQ(At(*img, 1, y), rowColour[y % 3]) << "row " << y;
    EXPECT_EQ(At(*img, 2, y), 0u) << "transparent index";
  }
}

// Cut files of every format: refused, or (a JPEG cut inside its scan data,
// which the library fills in) a whole image of the right size; never a
// crash, and a refused file leaves the image as it was.
TEST(CodecTest, CutFilesAreHandledSafely) {
  ImageHolder src = Pattern(9, 7);
  const std::vector<std::vector<uint8_t>> files = {
      EncodeImage(*src, ImageFileFormat::kPng), EncodeImage(*src, ImageFileFormat::kJpeg),
      EncodeImage(*src, ImageFileFormat::kBmp24), EncodeImage(*src, ImageFileFormat::kBmp32), MakeGif()};
  for (size_t f = 0; f < files.size(); ++f) {
    for (size_t keep : {size_t{1}, size_t{8}, size_t{30}, files[f].size() / 2, files[f].size() - 1}) {
      std::vector<uint8_t> cut(files[f].begin(), files[f].begin() + keep);
      ImageHolder img = FilledImage(2, 2, 0xFF123456);
      if (DecodeImage(cut.data(), cut.size(), img.get())) {
        EXPECT_EQ(img->width() * img->height(), f == 4 ? 36 : 63) << "file " << f << " cut to " << keep;
      } else {
        EXPECT_EQ(img->width(), 2) << "file " << f << " cut to " << keep;
        EXPECT_EQ(At(*img, 1, 1), 0xFF123456u);
      }
    }
  }
}

TEST_F(CodecFileTest, GetimageAndSaveFunctions) {
  ImageHolder src = Pattern(5, 4);
  ASSERT_EQ(savepng(src.get(), Path("a.png").c_str()), kImageOk);
  ASSERT_EQ(savejpeg(src.get(), Path("a.jpg").c_str()), kImageOk);
  // saveimage writes BMP whatever the name says, and getimage reads by content.
  ASSERT_EQ(saveimage(src.get(), Path("b.jpg").c_str()), kImageOk);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path("b.jpg"), &bytes));
  EXPECT_EQ(bytes.substr(0, 2), "BM");

  for (const char* name : {"a.png", "a.jpg", "b.jpg"}) {
    ImageHolder img(newimage());
    EXPECT_EQ(getimage(img.get(), Path(name).c_str()), kImageOk) << name;
    EXPECT_EQ(img->width(), 5);
    EXPECT_EQ(img->height(), 4);
  }

  // Failures leave the image as it was.
  ImageHolder keep = FilledImage(2, 2, 0xFF123456);
  EXPECT_EQ(getimage(keep.get(), Path("missing.png").c_str()), kImageIoError);
  ASSERT_TRUE(ReplaceFileContents(Path("junk.png"), "not an image", 12));
  EXPECT_EQ(getimage(keep.get(), Path("junk.png").c_str()), kImageFormatError);
  EXPECT_EQ(keep->width(), 2);
  EXPECT_EQ(At(*keep, 1, 1), 0xFF123456u);
  EXPECT_EQ(savepng(src.get(), Path("no/such/folder/x.png").c_str()), kImageIoError);
}

}  // namespace
