// The user identity file "%s\%s.id" (program folder, nickname): who this
// instance is to collaboration peers. A scrambled 160-byte record; one file
// per nickname ever used. Main thread only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/object_key.h"

static_assert(std::endian::native == std::endian::little);

#pragma pack(push, 1)
struct UserIdentity {
  char userName[32];       // at most 31 bytes, NUL-terminated
  ObjectKey createdStamp;  // a date stamp (kind 0xFFFF) of the creation time
  uint8_t zero[112];       // zero on disk (the wire copy carries the access code at 48)
};
#pragma pack(pop)
static_assert(offsetof(UserIdentity, userName) == 0);
static_assert(offsetof(UserIdentity, createdStamp) == 32);
static_assert(offsetof(UserIdentity, zero) == 48);
static_assert(sizeof(UserIdentity) == 160);

// Copied into the own peer entry and sent in the collaboration announcements.
extern UserIdentity g_ownIdentity;
// Zeroes the copy in memory (the file is untouched), as before the first
// load.
void ForgetOwnIdentity();

// The nickname as it names the identity file and fills userName: cut to 31
// bytes on a character boundary. Empty (unusable) when the cut name is empty
// or holds a path separator, "..", a control byte or a broken two-byte
// character, any of which could make the file name point elsewhere.
std::optional<std::string> IdentityNickname(std::string_view nickname);

// Results of the two operations. Nothing stores or sends these numbers;
// callers compare names.
enum IdentityResult : int32_t {
  kIdentityOk = 0,
  kIdentityBadName = -1,    // the nickname cannot name a file (g_ownIdentity unchanged)
  kIdentityNotStored = -2,  // the identity in memory is not the one in the file
};

// Loads the identity of a nickname into g_ownIdentity. A missing file is
// created: userName := the (cut) nickname, createdStamp := now. So a nickname
// keeps its stamp across restarts, and a new nickname gets a new file. A file
// that cannot be read or unscrambled gives a new identity in memory and is
// not overwritten. kIdentityOk read or created; kIdentityBadName;
// kIdentityNotStored (a new identity in memory, the file unreadable or not
// written).
IdentityResult LoadUserIdentity(std::string_view nickname);

// Writes g_ownIdentity to the file named after its own userName (bytes 48..159
// written as zero). kIdentityOk; kIdentityBadName; kIdentityNotStored (not
// written).
IdentityResult SaveUserIdentity();
