/*
 * Writes held changes as an 8-byte header of magic and count, followed by each event's raw bytes,
 * and reads such a section back; serials are not written, so a parse numbers the events afresh.
 */
#include "board/cases/held_changes_bytes.h"

#include <cstring>

namespace {

constexpr char kMagic[4] = {'T', 'Q', 'H', 'C'};

}  // namespace

std::string HeldChangesBytes(const std::vector<HeldChange>& changes) {
  HeldChangesSection section{};
  std::memcpy(section.magic, kMagic, sizeof kMagic);
  section.count = static_cast<uint32_t>(changes.size());
  std::string out(reinterpret_cast<const char*>(&section), sizeof section);
  for (const HeldChange& change : changes)
    out.append(reinterpret_cast<const char*>(&change.event), sizeof change.event);
  return out;
}

bool ParseHeldChanges(std::string_view bytes, HeldCardChanges* held) {
  HeldChangesSection section{};
  if (bytes.size() < sizeof section) return false;
  std::memcpy(&section, bytes.data(), sizeof section);
  bytes.remove_prefix(sizeof section);
  // The rest must be exactly count events long: a count of 2 needs 2 * sizeof(ChangeEvent) bytes.
  // On any mismatch, nothing has been added to held.
  if (std::memcmp(section.magic, kMagic, sizeof kMagic) != 0 ||
      bytes.size() != size_t{section.count} * sizeof(ChangeEvent))
    return false;
  for (uint32_t i = 0; i < section.count; ++i) {
    ChangeEvent event{};
    std::memcpy(&event, bytes.data() + size_t{i} * sizeof event, sizeof event);
    // Appended after what held already has, numbered on from its nextSerial.
    held->changes.push_back(HeldChange{held->nextSerial++, event});
  }
  return true;
}
