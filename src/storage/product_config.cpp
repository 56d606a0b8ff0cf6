/*
 * Holds the configuration image in g_productConfig, loaded and saved whole through the
 * scrambled-file reader and writer. LoadProductConfig must run before the option accessors. Those
 * accessors locate the current record from byte 0 via CurrentProductRecord, and give 0 or
 * kProductConfigNoRecord when that byte is out of range. SetOptionSwitch changes one byte and then
 * rewrites the whole image.
 */
#include "storage/product_config.h"

#include <cstring>

#include "platform/files.h"
#include "storage/scrambled_file.h"

uint8_t g_productConfig[kProductConfigSize];
std::string g_productConfigPath;

namespace {

// Switches 0..8 of a configuration created new.
constexpr uint8_t kDefaultOptions[kOptionSwitchCount] = {0, 0, 1, 1, 0, 0, 0, 1, 0};

// Zeroes the image, so byte 0 selects record 0, then copies the nine defaults into every record.
// Record t's switches start at 1 + 300t + 149, for example 750 for t = 2.
void FillDefaults(uint8_t* image) {
  std::memset(image, 0, kProductConfigSize);
  for (int t = 0; t < kProductRecordCount; ++t)
    std::memcpy(image + kProductRecordOffset + kProductRecordSize * static_cast<size_t>(t) +
                    kOptionSwitchOffset,
                kDefaultOptions, kOptionSwitchCount);
}

bool ValidOption(OptionSwitch option) {
  int i = static_cast<int>(option);
  return i >= 0 && i < kOptionSwitchCount;
}

}  // namespace

uint8_t* CurrentProductRecord() {
  size_t t = g_productConfig[0];
  // The index comes from a file the updater also writes: record t must lie
  // whole inside the image.
  if (t >= static_cast<size_t>(kProductRecordCount)) return nullptr;
  return g_productConfig + kProductRecordOffset + kProductRecordSize * t;
}

ProductConfigResult LoadProductConfig() {
  ProductConfigResult result = kProductConfigOk;
  if (!PathExists(g_productConfigPath)) {
    FillDefaults(g_productConfig);
    // The defaults stay in memory even when the first save fails; only the result reports it.
    if (SaveProductConfig() != kProductConfigOk) result = kProductConfigDefaults;
  } else {
    // Read aside: a damaged file must leave the defaults, not half a record.
    uint8_t image[kProductConfigSize];
    if (ReadScrambledFile(g_productConfigPath, image, sizeof image) == kScrambledFileOk) {
      std::memcpy(g_productConfig, image, sizeof image);
    } else {
      FillDefaults(g_productConfig);
      result = kProductConfigDefaults;
    }
  }
  if (uint8_t* record = CurrentProductRecord())
    record[kOptionSwitchOffset + static_cast<int>(OptionSwitch::DEPTH_EFFECT)] = 0;
  return result;
}

ProductConfigResult SaveProductConfig() {
  return WriteScrambledFile(g_productConfigPath, g_productConfig, kProductConfigSize)
             ? kProductConfigOk
             : kProductConfigNotWritten;
}

uint8_t OptionSwitchByte(OptionSwitch option) {
  const uint8_t* record = CurrentProductRecord();
  if (record == nullptr || !ValidOption(option)) return 0;
  return record[kOptionSwitchOffset + static_cast<int>(option)];
}

bool IsOptionOn(OptionSwitch option) { return OptionSwitchByte(option) == 1; }

ProductConfigResult SetOptionSwitch(OptionSwitch option, uint8_t value) {
  uint8_t* record = CurrentProductRecord();
  if (record == nullptr || !ValidOption(option)) return kProductConfigNoRecord;
  record[kOptionSwitchOffset + static_cast<int>(option)] = value;
  return SaveProductConfig();
}
