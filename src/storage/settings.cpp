#include "storage/settings.h"

#include <string_view>

#ifndef TESSALY_SCRAMBLE_KEY_HALF
#define TESSALY_SCRAMBLE_KEY_HALF "Tq7#sLw2"
#endif

#ifndef TESSALY_DEFAULT_ACCESS_CODE
#define TESSALY_DEFAULT_ACCESS_CODE "7316"
#endif

namespace {

constexpr std::string_view kScrambleKeyHalf = TESSALY_SCRAMBLE_KEY_HALF;
constexpr std::string_view kDefaultAccessCode = TESSALY_DEFAULT_ACCESS_CODE;

constexpr bool IsPrintableAscii(std::string_view s) {
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// An empty half leaves no fixed part and the container code refuses to work;
// anything past 16 characters would crowd out the seed-derived half.
static_assert(!kScrambleKeyHalf.empty() && kScrambleKeyHalf.size() <= 16 &&
              IsPrintableAscii(kScrambleKeyHalf));
// The access code field holds 12 characters and its terminator.
static_assert(kDefaultAccessCode.size() <= 12 && IsPrintableAscii(kDefaultAccessCode));

}  // namespace

const char* ScrambleKeyHalf() { return kScrambleKeyHalf.data(); }
const char* DefaultAccessCode() { return kDefaultAccessCode.data(); }
