/*
 * Reads and writes the user's identity record as a scrambled file in the program folder, named
 * after the nickname. IdentityNickname cuts the nickname to the field's 31 bytes and checks it
 * byte by byte before it becomes a path. LoadUserIdentity reads the file into g_ownIdentity, first
 * making and saving a new identity when the file is missing. SaveUserIdentity writes g_ownIdentity
 * back under the name held in its own userName.
 */
#include "storage/user_identity.h"

#include <cstring>

#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/scrambled_file.h"

UserIdentity g_ownIdentity;

void ForgetOwnIdentity() { std::memset(&g_ownIdentity, 0, sizeof g_ownIdentity); }

namespace {

constexpr size_t kNameLimit = sizeof(UserIdentity::userName) - 1;

std::string IdentityPath(const std::string& nickname) {
  return g_programDir + "\\" + nickname + ".id";
}

bool SafeNameBytes(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (size_t i = 0; i < name.size();) {
    size_t n = GbkCharLength(name, i);
    uint8_t b = static_cast<uint8_t>(name[i]);
    if (n == 1) {
      // A lone lead byte at the end is half a character; the rest are
      // single-byte characters, among them the separators and controls.
      if (IsGbkLeadByte(b) || b < 0x20 || b == 0x7F || b == '/' || b == '\\' || b == 0x80 ||
          b == 0xFF)
        return false;
    } else {
      // In a two-byte character, the trail byte must lie in 0x40..0xFE and must not be 0x7F.
      uint8_t trail = static_cast<uint8_t>(name[i + 1]);
      if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    i += n;
  }
  return true;
}

void NewIdentity(const std::string& name, UserIdentity* identity) {
  std::memset(identity, 0, sizeof *identity);
  GbkCopyToField(identity->userName, sizeof identity->userName, name);
  MakeObjectKey(kKindDateStamp, &identity->createdStamp);
}

}  // namespace

std::optional<std::string> IdentityNickname(std::string_view nickname) {
  std::string cut(nickname.substr(0, GbkCutLength(nickname, kNameLimit)));
  if (!SafeNameBytes(cut)) return std::nullopt;
  return cut;
}

IdentityResult LoadUserIdentity(std::string_view nickname) {
  std::optional<std::string> name = IdentityNickname(nickname);
  if (!name) return kIdentityBadName;
  std::string path = IdentityPath(*name);
  if (!PathExists(path)) {
    NewIdentity(*name, &g_ownIdentity);
    // After saving, the fresh file is read back below, so g_ownIdentity ends up as read from disk.
    if (SaveUserIdentity() != kIdentityOk) return kIdentityNotStored;
  }
  UserIdentity identity;
  if (ReadScrambledFile(path, &identity, sizeof identity) != kScrambledFileOk) {
    // A read failure replaces any identity made just above with another new one, which gets its
    // own new stamp.
    NewIdentity(*name, &g_ownIdentity);
    return kIdentityNotStored;
  }
  // Forcing the terminator and zeroing the tail keep a damaged file from leaving userName
  // unterminated or carrying bytes 48..159 into memory.
  identity.userName[sizeof identity.userName - 1] = '\0';
  std::memset(identity.zero, 0, sizeof identity.zero);
  g_ownIdentity = identity;
  return kIdentityOk;
}

IdentityResult SaveUserIdentity() {
  std::optional<std::string> name =
      IdentityNickname(FieldText(g_ownIdentity.userName, sizeof g_ownIdentity.userName));
  if (!name) return kIdentityBadName;
  UserIdentity stored = g_ownIdentity;
  std::memset(stored.zero, 0, sizeof stored.zero);
  return WriteScrambledFile(IdentityPath(*name), &stored, sizeof stored) ? kIdentityOk
                                                                          : kIdentityNotStored;
}
