/*
 * Checks named image resources: entries of type, name, data pointer and size, registered with
 * RegisterImageResources and looked up by getimage and FindImageResource. The fixture encodes a 3
 * x 2 single-colour image as PNG into png_ and registers it beside a four-byte entry that cannot
 * decode. The table points into the fixture's own members, so they must outlive the registration,
 * which TearDown drops by registering an empty table.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include "platform/codec.h"
#include "platform/image_test_util.h"

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageHolder img = FilledImage(3, 2, 0xFF22B14C);
    // Encoding an in-memory image gives real PNG bytes without any file.
    png_ = EncodeImage(*img, ImageFileFormat::kPng);
    table_[0] = {"IMGS", "STARS_T_ADD_BOARD_0", png_.data(), png_.size()};
    table_[1] = {"IMGS", "BROKEN", junk_, sizeof junk_};
    RegisterImageResources(table_, 2);
  }
  void TearDown() override { RegisterImageResources(nullptr, 0); }

  std::vector<uint8_t> png_;
  const uint8_t junk_[4] = {1, 2, 3, 4};
  ImageResource table_[2];
};

TEST_F(ResourcesTest, LoadsByTypeAndName) {
  ImageHolder img(newimage());
  // The target is resized to the decoded 3 x 2, and pixel (2, 1) carries the fill colour.
  EXPECT_EQ(getimage(img.get(), "IMGS", "STARS_T_ADD_BOARD_0"), kImageOk);
  EXPECT_EQ(img->width(), 3);
  EXPECT_EQ(img->height(), 2);
  EXPECT_EQ(At(*img, 2, 1), 0xFF22B14Cu);
}

// A name the set lacks, another type, or undecodable data: the blank 1 x 1
// image, whatever the image held before.
TEST_F(ResourcesTest, MissingOrBrokenGivesTheBlankImage) {
  struct Case {
    const char* type;
    const char* name;
  };
  // Unknown name, wrong type, undecodable data, and the right name in lower case, which fails
  // because names match with case.
  for (const Case& c : {Case{"IMGS", "WORKDAY_T_ADD_BOARD_0"}, Case{"PNGS", "STARS_T_ADD_BOARD_0"},
                        Case{"IMGS", "BROKEN"}, Case{"IMGS", "stars_t_add_board_0"}}) {
    // A filled 4 x 4 start shows that a failure replaces the content with the blank 1 x 1 image.
    ImageHolder img = FilledImage(4, 4, 0xFFFFFFFF);
    EXPECT_NE(getimage(img.get(), c.type, c.name), kImageOk) << c.name;
    EXPECT_EQ(img->width(), 1);
    EXPECT_EQ(img->height(), 1);
    EXPECT_EQ(At(*img, 0, 0), 0x00000000u);
  }
  // Once the empty table is registered, even the good name is no longer found.
  RegisterImageResources(nullptr, 0);
  ImageHolder img(newimage());
  EXPECT_EQ(FindImageResource("IMGS", "STARS_T_ADD_BOARD_0"), nullptr);
  EXPECT_NE(getimage(img.get(), "IMGS", "STARS_T_ADD_BOARD_0"), kImageOk);
}

}  // namespace
