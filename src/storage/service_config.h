// "service.cfg": the collaboration access code and the local user's nickname.
// A scrambled 2048-byte record in the program folder; main thread only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little);

#pragma pack(push, 1)
struct ServiceConfig {
  char accessCode[13];  // up to 12 characters, NUL-terminated
  uint8_t reserved[3];
  char userName[2032];  // the nickname; empty = none set yet
};
#pragma pack(pop)
static_assert(offsetof(ServiceConfig, accessCode) == 0);
static_assert(offsetof(ServiceConfig, reserved) == 13);
static_assert(offsetof(ServiceConfig, userName) == 16);
static_assert(sizeof(ServiceConfig) == 2048);

// Read at start-up and again when the main view is built; changed by the
// nickname prompt (userName), read by the collaboration server (accessCode).
extern ServiceConfig g_serviceConfig;
// Zeroes the copy in memory (the file is untouched): no access code, no
// nickname, as before the first load.
void ForgetServiceConfig();

// Results of the two operations. Nothing stores or sends these numbers;
// callers compare names.
enum ServiceConfigResult : int32_t {
  kServiceConfigOk = 0,
  kServiceConfigDefaults = -1,    // file cannot be read, unscrambled or created: defaults in use
  kServiceConfigNotWritten = -2,  // the file could not be written (the old one stays)
};

// Creates "service.cfg" with the defaults when it is missing (access code
// from DefaultAccessCode(), no nickname), then reads it. A file that cannot
// be read or unscrambled leaves the defaults in g_serviceConfig and is not
// overwritten. kServiceConfigOk when read or created, else
// kServiceConfigDefaults.
ServiceConfigResult LoadServiceConfig();

// Rewrites "service.cfg" whole from g_serviceConfig. kServiceConfigOk or
// kServiceConfigNotWritten.
ServiceConfigResult SaveServiceConfig();
