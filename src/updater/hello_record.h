// HelloRecord: the 164 bytes the updater introduces itself with to the
// version server (after the uint16 message type 0x2009). Little-endian,
// zero wherever no field is named.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "updater/machine_probes.h"

static_assert(std::endian::native == std::endian::little);

constexpr size_t kHelloRecordSize = 164;
constexpr size_t kPublicAddressField = 80;

#pragma pack(push, 1)
struct HelloRecord {
  uint32_t physicalPackages;          // 0
  uint32_t logicalProcessors;         // 4
  uint32_t cpuMhz;                    // 8
  uint32_t memoryMb;                  // 12: total bytes / 1048576
  uint32_t zero16;                    // 16
  char publicAddress[kPublicAddressField];  // 20: "0.0.0.0" when unknown
  uint8_t kind;                       // 100: 2
  uint8_t zero101[3];
  uint8_t osMajor;                    // 104
  uint8_t osMinor;                    // 105
  uint8_t zero106[2];
  char programName[48];               // 108: "update"
  uint8_t productIndex;               // 156: t
  uint8_t productByte;                // 157: first byte of product record t
  uint8_t zero158[6];
};
#pragma pack(pop)

static_assert(offsetof(HelloRecord, physicalPackages) == 0);
static_assert(offsetof(HelloRecord, logicalProcessors) == 4);
static_assert(offsetof(HelloRecord, cpuMhz) == 8);
static_assert(offsetof(HelloRecord, memoryMb) == 12);
static_assert(offsetof(HelloRecord, zero16) == 16);
static_assert(offsetof(HelloRecord, publicAddress) == 20);
static_assert(offsetof(HelloRecord, kind) == 100);
static_assert(offsetof(HelloRecord, zero101) == 101);
static_assert(offsetof(HelloRecord, osMajor) == 104);
static_assert(offsetof(HelloRecord, osMinor) == 105);
static_assert(offsetof(HelloRecord, zero106) == 106);
static_assert(offsetof(HelloRecord, programName) == 108);
static_assert(offsetof(HelloRecord, productIndex) == 156);
static_assert(offsetof(HelloRecord, productByte) == 157);
static_assert(offsetof(HelloRecord, zero158) == 158);
static_assert(sizeof(HelloRecord) == kHelloRecordSize);

// Zeroes the record and fills the machine fields, the kind byte and the
// program name.
void FillHelloRecord(HelloRecord* hello, const MachineInfo& machine);

// The public address text, cut to 79 bytes on a character boundary.
void SetHelloAddress(HelloRecord* hello, const char* address);
