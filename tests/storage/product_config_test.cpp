/*
 * Checks the product configuration image kept in a scrambled file. Byte 0 selects the current
 * record, 13 records of 300 bytes start at byte 1, and each record's nine option switches begin at
 * its offset 149. LoadProductConfig reads the file into g_productConfig. It writes a default file
 * when none exists and falls back to defaults without touching a file it cannot read. IsOptionOn
 * and SetOptionSwitch act on the current record, and each change rewrites the whole file.
 */
#include "storage/product_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "storage/scrambled_file.h"
#include "temp_folder.h"

namespace {

class ProductConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    folder_.Clear();  // set up again within a test: afresh
    g_productConfigPath = dir_ + "\\config.cfg";
    // The 0xEE fill makes sure no value can pass only because an earlier test left it in memory.
    std::memset(g_productConfig, 0xEE, sizeof g_productConfig);
  }

  static size_t OptionAt(int t, OptionSwitch o) {
    // Offset of a switch: 1 for the index byte, 300 per record, then 149 to the switches. Record
    // 2's first switch is therefore at byte 750.
    return 1 + 300 * static_cast<size_t>(t) + 149 + static_cast<size_t>(o);
  }
  std::string FileBytes() {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(g_productConfigPath, &s));
    return s;
  }

  TempFolder folder_{"tessaly-product-config"};
  std::string dir_;
};

TEST_F(ProductConfigTest, MissingFileIsCreatedWithTheDefaultsInEveryRecord) {
  EXPECT_EQ(LoadProductConfig(), kProductConfigOk);
  EXPECT_EQ(FileLength(g_productConfigPath), 4376);
  // Default switch bytes in OptionSwitch order; all 13 records get the same nine.
  const uint8_t defaults[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
  for (int t = 0; t < 13; ++t)
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(g_productConfig[OptionAt(t, static_cast<OptionSwitch>(i))], defaults[i])
          << "record " << t << " switch " << i;
  EXPECT_EQ(g_productConfig[0], 0);
  EXPECT_TRUE(IsOptionOn(OptionSwitch::HIGH_PERFORMANCE));
  EXPECT_TRUE(IsOptionOn(OptionSwitch::GLOBAL_COORDINATES));
  EXPECT_TRUE(IsOptionOn(OptionSwitch::COLOUR_BOX_TITLES));
  EXPECT_FALSE(IsOptionOn(OptionSwitch::QUICK_NOTE));

  uint8_t onDisk[kProductConfigSize];
  ASSERT_EQ(ReadScrambledFile(g_productConfigPath, onDisk, sizeof onDisk), kScrambledFileOk);
  EXPECT_EQ(std::memcmp(onDisk, g_productConfig, sizeof onDisk), 0);
}

TEST_F(ProductConfigTest, ToggleRewritesTheWholeFileAndKeepsTheUpdatersBytes) {
  // As the updater leaves it: record 2 current, versions in it, depth on.
  uint8_t image[kProductConfigSize] = {};
  image[0] = 2;
  uint8_t* record = image + 1 + 600;
  record[0] = 7;
  record[1] = 4;   // major
  record[5] = 1;   // minor
  record[9] = 33;  // build
  record[149 + 6] = 1;
  record[149 + 2] = 1;
  record[149 + 0] = 2;  // only 1 means on
  ASSERT_TRUE(WriteScrambledFile(g_productConfigPath, image, sizeof image));

  ASSERT_EQ(LoadProductConfig(), kProductConfigOk);
  EXPECT_EQ(CurrentProductRecord(), g_productConfig + 601);
  EXPECT_FALSE(IsOptionOn(OptionSwitch::DEPTH_EFFECT));  // off after every start
  EXPECT_TRUE(IsOptionOn(OptionSwitch::HIGH_PERFORMANCE));
  EXPECT_FALSE(IsOptionOn(OptionSwitch::QUICK_NOTE));
  EXPECT_FALSE(IsOptionOn(OptionSwitch::GRID_AND_RULER));
  // The raw byte 2 is kept and can be read through OptionSwitchByte, even though IsOptionOn counts
  // it as off.
  EXPECT_EQ(OptionSwitchByte(OptionSwitch::GRID_AND_RULER), 2);

  // The rewrite keeps the index byte and the version bytes at 601..610. The depth switch is saved
  // as the 0 the load left, not the 1 the image held.
  EXPECT_EQ(SetOptionSwitch(OptionSwitch::QUICK_NOTE, 1), kProductConfigOk);
  uint8_t onDisk[kProductConfigSize];
  ASSERT_EQ(ReadScrambledFile(g_productConfigPath, onDisk, sizeof onDisk), kScrambledFileOk);
  EXPECT_EQ(onDisk[OptionAt(2, OptionSwitch::QUICK_NOTE)], 1);
  EXPECT_EQ(onDisk[0], 2);
  EXPECT_EQ(onDisk[601], 7);
  EXPECT_EQ(onDisk[602], 4);
  EXPECT_EQ(onDisk[606], 1);
  EXPECT_EQ(onDisk[610], 33);
  EXPECT_EQ(onDisk[OptionAt(2, OptionSwitch::DEPTH_EFFECT)], 0);
}

TEST_F(ProductConfigTest, RecordIndexOutsideTheImageHasNoOptions) {
  // Record 13's option bytes would still fit (4050..4058), the record does not.
  for (uint8_t t : {13, 255}) {
    SCOPED_TRACE(static_cast<int>(t));
    uint8_t image[kProductConfigSize];
    std::memset(image, 1, sizeof image);
    image[0] = t;
    ASSERT_TRUE(WriteScrambledFile(g_productConfigPath, image, sizeof image));
    ASSERT_EQ(LoadProductConfig(), kProductConfigOk);
    // Index 13 or above gives no current record. Every switch then reads off, SetOptionSwitch
    // returns kProductConfigNoRecord, and neither the file nor the memory image changes.
    EXPECT_EQ(CurrentProductRecord(), nullptr);
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(IsOptionOn(static_cast<OptionSwitch>(i)));
    std::string before = FileBytes();
    EXPECT_EQ(SetOptionSwitch(OptionSwitch::QUICK_NOTE, 0), kProductConfigNoRecord);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(std::memcmp(g_productConfig, image, sizeof image), 0);
  }
  // The last record that lies whole inside the image is usable.
  uint8_t image[kProductConfigSize] = {};
  // Record 12 ends at 1 + 13·300 = 3901, which is inside the image.
  image[0] = 12;
  image[OptionAt(12, OptionSwitch::SCAN_LIST)] = 1;
  ASSERT_TRUE(WriteScrambledFile(g_productConfigPath, image, sizeof image));
  ASSERT_EQ(LoadProductConfig(), kProductConfigOk);
  EXPECT_TRUE(IsOptionOn(OptionSwitch::SCAN_LIST));
}

TEST_F(ProductConfigTest, DamagedFileLeavesTheDefaultsAndIsNotOverwritten) {
  std::string junk(4376, 'x');
  ASSERT_TRUE(ReplaceFileContents(g_productConfigPath, junk.data(), junk.size()));
  // The file cannot be decoded, so the defaults go into memory and the file keeps its junk bytes.
  EXPECT_EQ(LoadProductConfig(), kProductConfigDefaults);
  EXPECT_EQ(FileBytes(), junk);
  EXPECT_EQ(g_productConfig[0], 0);
  EXPECT_TRUE(IsOptionOn(OptionSwitch::HIGH_PERFORMANCE));
  // The image tail is zeroed too, replacing the 0xEE fill from SetUp.
  EXPECT_EQ(g_productConfig[4095], 0);
}

}  // namespace
