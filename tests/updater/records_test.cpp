// The hello record's bytes, the product table and the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "updater/hello_record.h"
#include "updater/machine_probes.h"
#include "updater/product_table.h"
#include "updater/updater_settings.h"

namespace {

// FillHelloRecord and the setters must put every field at a fixed offset of the 164-byte record.
// Multi-byte values are stored low byte first: 3000 is 0x0BB8, so 0xB8 goes to offset 8 and 0x0B
// to offset 9, and 0x01020304 becomes 04 03 02 01 at offsets 12 to 15.
TEST(HelloRecord, BytesAtTheirOffsets) {
  MachineInfo m;
  m.physicalPackages = 2;
  m.logicalProcessors = 0x10;
  m.cpuMhz = 3000;
  m.memoryMb = 0x01020304;
  m.osMajor = 6;
  m.osMinor = 12;
  HelloRecord hello;
  std::memset(&hello, 0xEE, sizeof hello);  // every byte not named must come out 0
  FillHelloRecord(&hello, m);
  SetHelloAddress(&hello, "203.0.113.9");
  hello.productIndex = 2;
  hello.productByte = 0x5A;

  // Offsets not set below stay 0, and the 0xEE fill above makes any byte that the code leaves
  // unwritten fail the compare.
  uint8_t expected[164] = {};
  expected[0] = 2;
  expected[4] = 0x10;
  expected[8] = 3000 & 0xFF;
  expected[9] = 3000 >> 8;
  expected[12] = 0x04, expected[13] = 0x03, expected[14] = 0x02, expected[15] = 0x01;
  std::memcpy(expected + 20, "203.0.113.9", 11);
  // Offset 100 is the kind byte, which sits just after the address field that starts at 20.
  // FillHelloRecord sets it to 2 without the test asking.
  expected[100] = 2;
  expected[104] = 6;
  expected[105] = 12;
  std::memcpy(expected + 108, "update", 6);
  expected[156] = 2;
  expected[157] = 0x5A;
  EXPECT_EQ(0, std::memcmp(&hello, expected, sizeof expected));
}

// The 120-character text is cut to 79 characters plus a terminator, so the text starting at offset
// 20 ends before offset 100.
TEST(HelloRecord, AddressCutTo79Bytes) {
  HelloRecord hello;
  FillHelloRecord(&hello, MachineInfo{});
  std::string longText(120, '7');
  SetHelloAddress(&hello, longText.c_str());
  EXPECT_EQ(std::strlen(hello.publicAddress), 79u);
  EXPECT_EQ(hello.kind, 2);  // the byte after the field is untouched
}

// Records 0 and 2 share their window title and executable, but each has its own backup name. Both
// build the same package path from version 4.1.5.
TEST(ProductTable, RecordsZeroAndTwo) {
  const ProductEntry* p0 = FindProduct(0);
  const ProductEntry* p2 = FindProduct(2);
  ASSERT_NE(p0, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_STREQ(p0->windowTitle, "Tessaly Update...");
  EXPECT_STREQ(p2->windowTitle, "Tessaly Update...");
  EXPECT_STREQ(p0->backupName, "prev_tq");
  EXPECT_STREQ(p2->backupName, "prev_tq4");
  EXPECT_STREQ(p0->executableName, p2->executableName);
  EXPECT_EQ(ProgramFilePath("/opt/t", p2->backupName), "/opt/t/prev_tq4");
  EXPECT_EQ(FormatPackagePath(*p0, 4, 1, 5), "tq/4/1.5.BIN");
  EXPECT_EQ(FormatPackagePath(*p2, 4, 1, 5), "tq/4/1.5.BIN");
  // Index 1 also finds no product, though it lies between the two known records; the streamed
  // index names the one that failed.
  for (int t : {1, 3, 12, 255}) EXPECT_EQ(FindProduct(t), nullptr) << t;
}

// All eight variables are cleared before and after each test, so neither the outer environment nor
// an earlier test leaks values into LoadUpdaterSettings.
class SettingsEnv : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {
      "TESSALY_VERSION_HOST", "TESSALY_VERSION_PORT", "TESSALY_DOWNLOAD_HOST",
      "TESSALY_DOWNLOAD_PORT", "TESSALY_UPDATE_KEY",  "TESSALY_ADDRESS_URL",
      "TESSALY_ADDRESS_URL2", "TESSALY_ADDRESS_URL3"};
  void SetUp() override {
    for (auto n : kNames) ::unsetenv(n);
  }
  void TearDown() override { SetUp(); }
};

// With nothing set, hosts and page URLs are empty and the ports keep 9910 and 9921. There is also
// no key, so MissingUpdateSource names something.
TEST_F(SettingsEnv, DefaultsTurnEveryContactOff) {
  UpdaterSettings s = LoadUpdaterSettings();
  EXPECT_TRUE(s.versionHost.empty());
  EXPECT_TRUE(s.downloadHost.empty());
  EXPECT_TRUE(s.addressPageUrl.empty() && s.addressPageUrl2.empty() && s.addressPageUrl3.empty());
  EXPECT_EQ(s.versionPort, 9910);
  EXPECT_EQ(s.downloadPort, 9921);
  EXPECT_FALSE(s.hasPackageKey);
  EXPECT_NE(MissingUpdateSource(s), nullptr);
}

TEST_F(SettingsEnv, EnvironmentSetsTheSource) {
  // The key is 64 hex digits for 32 bytes, two per byte, in either case. "Fa" gives 0xFA for the
  // first byte and "aa" gives 0xAA for the last.
  std::string key(64, 'a');
  key[0] = 'F';
  ::setenv("TESSALY_VERSION_HOST", "127.0.0.1", 1);
  ::setenv("TESSALY_VERSION_PORT", "40001", 1);
  ::setenv("TESSALY_DOWNLOAD_HOST", "localhost", 1);
  ::setenv("TESSALY_DOWNLOAD_PORT", "99999", 1);  // not a port: the default stays
  ::setenv("TESSALY_UPDATE_KEY", key.c_str(), 1);
  UpdaterSettings s = LoadUpdaterSettings();
  EXPECT_EQ(s.versionHost, "127.0.0.1");
  EXPECT_EQ(s.versionPort, 40001);
  EXPECT_EQ(s.downloadHost, "localhost");
  // 99999 does not fit a port, so the default 9921 stays rather than a cut-down value.
  EXPECT_EQ(s.downloadPort, 9921);
  ASSERT_TRUE(s.hasPackageKey);
  EXPECT_EQ(s.packageKey[0], 0xFA);
  EXPECT_EQ(s.packageKey[31], 0xAA);
  EXPECT_EQ(MissingUpdateSource(s), nullptr);
}

// The full settings keep the default ports. Clearing either host or dropping the key, one at a
// time, makes the source count as missing.
TEST(Settings, EachPartOfTheSourceIsRequired) {
  UpdaterSettings full;
  full.versionHost = "127.0.0.1";
  full.downloadHost = "127.0.0.1";
  full.hasPackageKey = true;
  ASSERT_EQ(MissingUpdateSource(full), nullptr);
  UpdaterSettings s = full;
  s.versionHost.clear();
  EXPECT_NE(MissingUpdateSource(s), nullptr);
  s = full;
  s.downloadHost.clear();
  EXPECT_NE(MissingUpdateSource(s), nullptr);
  s = full;
  s.hasPackageKey = false;
  EXPECT_NE(MissingUpdateSource(s), nullptr);

  // Only exactly 64 hex digits parse: 63 digits fail, and a 'g' in the last place fails.
  std::array<uint8_t, 32> key{};
  EXPECT_FALSE(ParsePackageKey(std::string(63, '0'), &key));
  EXPECT_FALSE(ParsePackageKey(std::string(62, '0') + "0g", &key));
  EXPECT_TRUE(ParsePackageKey(std::string(64, '0'), &key));
}

// Only loose bounds are checked on the live machine: at least one package, and no more packages
// than logical processors or 24.
TEST(MachineProbes, ReadWhatTheSystemPublishes) {
  MachineInfo m = ProbeMachine();
  EXPECT_GE(m.logicalProcessors, 1u);
  EXPECT_GE(m.physicalPackages, 1u);
  EXPECT_LE(m.physicalPackages, std::min<uint32_t>(m.logicalProcessors, 24));
  EXPECT_GT(m.memoryMb, 0u);
  EXPECT_GE(m.osMajor, 2);  // a Linux kernel number
}

}  // namespace
