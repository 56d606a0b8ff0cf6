// The encoder's window: hash chains keyed by the exact two-byte pair, so
// every candidate on a chain already matches two bytes.
#include <algorithm>

#include "zip/lz77.h"
#include "zip/lz77_keys.h"

// Left uninitialised: Reset clears the heads before every compression, and
// nodes and links are written before anything points at them.
CCompressLZ77::CCompressLZ77()
    : heads(std::make_unique_for_overwrite<uint16_t[]>(65536)),
      nodes(std::make_unique_for_overwrite<Node[]>(65536)),
      keyHeads(std::make_unique_for_overwrite<uint16_t[]>(kKeyHeadCount)),
      keyNext(std::make_unique_for_overwrite<uint16_t[]>(kKeyLevels * 65536)) {}

CCompressLZ77::~CCompressLZ77() = default;

// Only the heads need clearing: nodes are reached through heads alone and
// each is written before it is linked.
void CCompressLZ77::Reset() {
  std::fill_n(heads.get(), 65536, uint16_t{0});
  std::fill_n(keyHeads.get(), kKeyHeadCount, uint16_t{0});
  windowFill = 0;
  nextNode = 1;
}

void CCompressLZ77::ScrollWindow(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    windowFill += 1;
    // The pair starting two bytes back has just become complete.
    if (windowFill >= 2) InsertPosition(windowFill - 2);
  }
}

void CCompressLZ77::InsertPosition(int32_t position) {
  const uint8_t a = window[position];
  const uint8_t b = window[position + 1];
  uint16_t& head = heads[a * 256 + b];
  const uint32_t h = head;
  // Continuing a run: the run's node keeps its first position and only
  // moves its end.
  if (a == b && h != 0 && nodes[h].runEnd == position - 1) {
    nodes[h].runEnd = static_cast<uint16_t>(position);
    return;
  }
  // A block of at most 65536 bytes enters at most 65535 positions, so the
  // index stays within 1..65535.
  const uint32_t n = static_cast<uint32_t>(nextNode++);
  nodes[n].position = static_cast<uint16_t>(position);
  nodes[n].runEnd = a == b ? static_cast<uint16_t>(position) : 0;
  nodes[n].next = static_cast<uint16_t>(h);
  head = static_cast<uint16_t>(n);
  LinkLongerKeys(n, position);
}

template <int32_t level>
void CCompressLZ77::LinkKey(uint32_t node, int32_t position) {
  if (position + kKeyWidths[level] > windowLength) return;
  uint16_t& head = keyHeads[kKeyHeadStart[level] + KeyOf<level>(window + position)];
  keyNext[level * 65536 + node] = head;
  head = static_cast<uint16_t>(node);
}

// The encoder has the whole block, so the bytes after the pair are known
// although they have not entered the window yet.
void CCompressLZ77::LinkLongerKeys(uint32_t node, int32_t position) {
  static_assert(kKeyLevels == 5);
  LinkKey<0>(node, position);
  LinkKey<1>(node, position);
  LinkKey<2>(node, position);
  LinkKey<3>(node, position);
  LinkKey<4>(node, position);
}
