#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/resources.h"
#include "res/generator/dialog_layouts.h"
#include "res/skin_image_data.h"
#include "res/skin_image_table.h"
#include "res/skin_images.h"

namespace {

struct Image {
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() { delimage(img); }
  PIMAGE img = newimage();
};

class SkinImagesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSkinImages(); }
  void TearDown() override { RegisterImageResources(nullptr, 0); }

  // Loads a name; the image stays the blank 1 x 1 one when it is missing.
  static int Load(Image& image, const std::string& name) {
    return getimage(image.img, "IMGS", name.c_str());
  }
};

TEST_F(SkinImagesTest, EveryNameOfTheTableLoadsAtItsSize) {
  const std::vector<SkinImageName> names = ExpandSkinImageNames();
  ASSERT_EQ(names.size(), kSkinImageResourceCount);
  std::set<std::string> unique;
  for (const SkinImageName& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_TRUE(unique.insert(n.name).second) << "named twice";
    Image image;
    ASSERT_EQ(Load(image, n.name), kImageOk);
    EXPECT_EQ(image.img->width(), n.row->width);
    EXPECT_EQ(image.img->height(), n.row->height);
  }
}

// Names as the program spells them, under both skins where the set has both.
TEST_F(SkinImagesTest, NamesTheProgramAsksForHaveTheirSizes) {
  const struct {
    const char* name;
    int width, height;
  } cases[] = {
      {"STARS_T_ADD_BOARD_0", 60, 50}, {"WHITE_T_ADD_BOARD_1", 60, 50},
      {"STARS_T_PIN_2", 30, 24},       {"WHITE_T_PIN_REM", 110, 28},
      {"STARS_TOP_MAX_5", 45, 29},     {"WHITE_TOP_CLOSE_2", 45, 29},
      {"TOP_CLOSE_0", 45, 29},         {"STARS_NEWBOX_SENTRY", 616, 343},
      {"WHITE_NEWBOX_ID", 363, 175},   {"WHITE_NEWBOX_THEME_3", 26, 15},
      {"STARS_CASE_MAR_00", 8, 8},     {"WHITE_CASE_MAR_03", 8, 8},
      {"STARS_CASE_TAB_TARGET_1", 40, 25}, {"WHITE_CASE_YELLOW_3", 5, 30},
      {"START_OK_0", 100, 32},         {"START_CLOSE_2", 45, 29},
      {"BLACK_MAP_MARK", 11, 11},      {"WHITE_MAP_POS", 11, 11},
      {"BLACK_CASE_PULL", 11, 11},     {"BLACK_RESIZE", 16, 16},
      {"BLACK_LIST_PULL", 15, 15},     {"BLACK_RULER_MIDDLE", 25, 25},
      {"AUTOMENU_STAR4", 50, 10},
      {"PICK_STATUS_13", 8, 8},        {"PICK_SELECT_BOX_31", 14, 14},
      {"PICK_CLOSE_03", 45, 29},       {"PICK_CLOSE_99", 45, 29},
      {"PICK_PCON_BACK_3", 100, 100},  {"STARS_SLOT_MERGE_03", 8, 8},
      {"WHITE_SLOT_MERGE_1", 64, 39},  {"STARS_SLOT_01", 17, 17},
      {"WHITE_ASK_SEND_2", 63, 32},    {"WHITE_LEFT_U_POINT", 8, 8},
      {"CNT_01", 24, 16},              {"STARS_CASE_AUTO", 14, 14},
      {"WHITE_CASE_AUTO_CEL_1", 62, 21}, {"STARS_LEFT_SW_YELLOW_1", 35, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    ASSERT_EQ(Load(image, c.name), kImageOk);
    EXPECT_EQ(image.img->width(), c.width);
    EXPECT_EQ(image.img->height(), c.height);
  }
}

// Names outside the set: other skins' prefixes for skin-prefixed stems,
// WHITE-only stems under STARS_, and plain typos.
TEST_F(SkinImagesTest, AMissingNameLeavesTheBlankImage) {
  const char* missing[] = {"BLACK_CASE_TAB_BASE_0", "WORKDAY_CASE_TAB_BASE_0",
                           "WORKDAY_RULER_MIDDLE",  "STARS_MAP_MARK",
                           "STARS_T_PIN_REM",       "STARS_NEWBOX_THEME_2",
                           "STARS_T_ADD_BOARD_3",   "T_ADD_BOARD_0",
                           "stars_t_add_board_0",   ""};
  for (const char* name : missing) {
    SCOPED_TRACE(name);
    Image image;
    ASSERT_EQ(Load(image, "STARS_T_ADD_BOARD_0"), kImageOk);  // a real image first
    EXPECT_EQ(Load(image, name), kImageFormatError);
    EXPECT_EQ(image.img->width(), 1);
    EXPECT_EQ(image.img->height(), 1);
    EXPECT_EQ(image.img->pixels()[0], 0x00000000u);
  }
}

// The program draws the images with black as the transparent colour or with
// their own alpha: clear pixels must be black and fully transparent, and
// every other pixel opaque, except in the pieces made for alpha blits.
TEST_F(SkinImagesTest, PixelsAreClearBlackOrOpaque) {
  for (const SkinImageName& n : ExpandSkinImageNames()) {
    if (n.row->look == Look::Pad || n.row->look == Look::Ball) continue;
    SCOPED_TRACE(n.name);
    Image image;
    ASSERT_EQ(Load(image, n.name), kImageOk);
    int visible = 0;
    const int count = image.img->width() * image.img->height();
    for (int i = 0; i < count; ++i) {
      color_t px = image.img->pixels()[i];
      if (px >> 24 == 0) {
        ASSERT_EQ(px, 0x00000000u);
      } else {
        ASSERT_EQ(px >> 24, 0xFFu);
        ++visible;
      }
    }
    EXPECT_GT(visible, 0) << "draws nothing";
  }
}

// The boxes are drawn with black as the transparent colour: their text
// fields must be opaque, or what lies behind a box shows through them.
TEST_F(SkinImagesTest, BoxFieldsAreOpaque) {
  int fields = 0;
  for (const SkinImageName& n : ExpandSkinImageNames()) {
    if (n.row->look != Look::Dialog) continue;
    SCOPED_TRACE(n.name);
    Image image;
    ASSERT_EQ(Load(image, n.name), kImageOk);
    for (const DialogRect& f : DialogLayoutFor(n.row->stem).fields) {
      ++fields;
      for (int y = f.y + 3; y < f.y + f.h - 3; ++y)
        for (int x = f.x + 3; x < f.x + f.w - 3; ++x)
          ASSERT_EQ(image.img->row(y)[x] >> 24, 0xFFu) << "field at " << f.x << "," << f.y;
    }
  }
  EXPECT_GT(fields, 0);
}

bool SamePixels(PCIMAGE a, PCIMAGE b) {
  if (a->width() != b->width() || a->height() != b->height()) return false;
  const int count = a->width() * a->height();
  return std::equal(a->pixels(), a->pixels() + count, b->pixels());
}

// Hover, pressed and other states of one stem must look different, and so
// must the two skins' versions of a stem (except for status colours and the
// red of a hovered close button, which every skin shares).
TEST_F(SkinImagesTest, StatesAndSkinsOfAStemDiffer) {
  std::map<std::pair<const SkinImageRow*, ImageSkin>, std::vector<std::string>> states;
  std::map<std::pair<const SkinImageRow*, int>, std::vector<std::string>> skins;
  for (const SkinImageName& n : ExpandSkinImageNames()) {
    states[{n.row, n.skin}].push_back(n.name);
    const bool shared = n.row->look == Look::StatusCap || (n.row->look == Look::CloseButton && n.state > 0);
    if ((n.skin == ImageSkin::Stars || n.skin == ImageSkin::White) && !shared)
      skins[{n.row, n.state}].push_back(n.name);
  }
  auto expectAllDiffer = [](const std::vector<std::string>& names) {
    std::vector<Image> images(names.size());
    for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(Load(images[i], names[i]), kImageOk);
    for (size_t i = 0; i < names.size(); ++i)
      for (size_t k = i + 1; k < names.size(); ++k)
        EXPECT_FALSE(SamePixels(images[i].img, images[k].img)) << names[i] << " and " << names[k];
  };
  for (const auto& [key, names] : states) expectAllDiffer(names);
  for (const auto& [key, names] : skins) expectAllDiffer(names);
}

TEST_F(SkinImagesTest, ContactSheetsAreWritten) {
  for (const char* skin : {"STARS", "WHITE"}) {
    SCOPED_TRACE(skin);
    std::string path = std::string(TESSALY_SKIN_SHEET_DIR) + "/skin_images_" + skin + ".png";
    Image sheet;
    ASSERT_EQ(getimage(sheet.img, path.c_str()), kImageOk);
    EXPECT_EQ(sheet.img->width(), 1600);
    EXPECT_GT(sheet.img->height(), 1000);
  }
}

}  // namespace
