// Removing one entry from a fixed array of record entries (case keys of a
// board, the four link arrays of a case, the key lists of the problem and
// sentry roots, the sentry records) the way every stored list closes its gap,
// and reading a stored count back against the entries that are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Removes entry i of the first count entries: the entries after it move down
// one place and the freed last entry is zeroed, so nothing stale stays
// behind the count in the record image. The caller keeps i < count <= N.
template <class T, size_t N>
void RemoveEntryAt(T (&entries)[N], uint32_t count, uint32_t i) {
  static_assert(std::is_trivially_copyable_v<T>, "record entries are byte images");
  std::memmove(&entries[i], &entries[i + 1], sizeof(T) * (count - 1 - i));
  std::memset(&entries[count - 1], 0, sizeof(T));
}

// A count read from a file, cut to cap and then to the last entry that holds
// anything. Every entry a list is given holds a key, and the entries past a
// list's end stay all zero, so a count that runs into zeros was damaged:
// counting those never-written entries would leave the list full for good.
// The caller keeps cap <= N.
template <class T, size_t N>
uint32_t CountOfStoredEntries(const T (&entries)[N], uint32_t count, uint32_t cap) {
  static_assert(std::is_trivially_copyable_v<T>, "record entries are byte images");
  static const T kBlank{};
  if (count > cap) count = cap;
  while (count > 0 && std::memcmp(&entries[count - 1], &kBlank, sizeof(T)) == 0) --count;
  return count;
}
