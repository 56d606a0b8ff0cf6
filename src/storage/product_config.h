// "config.cfg": the product configuration shared with the updater. A
// scrambled 4096-byte image: byte 0 is the index t of the current product
// record, records of 300 bytes follow from offset 1. The main program uses
// only the nine option switches of record t (bytes 149..157); the other
// bytes (versions and the like) belong to the updater and are written back
// as they were read.
//
// Read once at start-up on the main thread, before the main view and the
// discovery threads exist; written whole after each toggle. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kProductConfigSize = 4096;
constexpr size_t kProductRecordOffset = 1;
constexpr size_t kProductRecordSize = 300;
constexpr size_t kOptionSwitchOffset = 149;  // in a product record
constexpr int kOptionSwitchCount = 9;
// Records that lie whole inside the image: t = 0..12.
constexpr int kProductRecordCount =
    static_cast<int>((kProductConfigSize - kProductRecordOffset) / kProductRecordSize);

// Byte 149 + i of the current product record; 1 = on, anything else = off.
enum class OptionSwitch : int {
  GRID_AND_RULER = 0,
  SCAN_LIST = 1,
  HIGH_PERFORMANCE = 2,
  GLOBAL_COORDINATES = 3,
  QUICK_NOTE = 4,
  INTELLIGENCE_MODE = 5,
  DEPTH_EFFECT = 6,  // cleared in memory at every read: off after each start
  COLOUR_BOX_TITLES = 7,
  REMAINING_COUNTS = 8,
};

// The plain image. Set by LoadProductConfig, changed by SetOptionSwitch.
extern uint8_t g_productConfig[kProductConfigSize];
// "%s\config.cfg" of the program folder; formed by main at start-up.
extern std::string g_productConfigPath;

// Results of the product configuration operations. Nothing stores or sends
// these numbers; callers compare names.
enum ProductConfigResult : int32_t {
  kProductConfigOk = 0,
  kProductConfigDefaults = -1,    // file damaged, unreadable or not creatable: defaults in use
  kProductConfigNotWritten = -2,  // the file could not be written (the old one stays)
  kProductConfigNoRecord = -3,    // byte 0 names no record inside the image: nothing changes
};

// Reads the file into g_productConfig. A missing file is created with the
// defaults (in every record: grid 0, scan 0, high performance 1, global
// coordinates 1, quick note 0, intelligence 0, depth 0, colour boxes 1,
// remaining counts 0). A file that cannot be read or unscrambled leaves the
// defaults in memory and is not touched. Then DEPTH_EFFECT of the current
// record is cleared in memory.
// kProductConfigOk read or created; kProductConfigDefaults.
ProductConfigResult LoadProductConfig();

// Rewrites the whole file from g_productConfig (a crash keeps the old file).
// kProductConfigOk or kProductConfigNotWritten.
ProductConfigResult SaveProductConfig();

// Record t of the image, or nullptr when byte 0 names a record that does not
// lie whole inside the image.
uint8_t* CurrentProductRecord();

// The option byte of the current record; 0 (off) when there is no current
// record.
uint8_t OptionSwitchByte(OptionSwitch option);
bool IsOptionOn(OptionSwitch option);

// Stores the byte in the current record and rewrites the file.
// kProductConfigOk; kProductConfigNoRecord (also for an option outside the
// nine); kProductConfigNotWritten (the image holds the new byte).
ProductConfigResult SetOptionSwitch(OptionSwitch option, uint8_t value);
