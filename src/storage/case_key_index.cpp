#include "storage/case_key_index.h"

#include "storage/frame_board.h"

namespace {

// A time key is below 3 * 10^13, so with the serial beside it the pair fits
// 64 bits.
uint64_t IndexKey(const ObjectKey& key) {
  return static_cast<uint64_t>(ObjectTimeKey(key)) << 16 | key.serial;
}

}  // namespace

CaseKeyIndex CaseKeyIndex::OfLoadedCases() {
  CaseKeyIndex index;
  ForEachLoadedCase([&index](const NodeRef& ref, const CaseRecord* record) {
    index.where_.emplace(IndexKey(record->ownKey), ref);
  });
  return index;
}

const NodeRef* CaseKeyIndex::Find(const ObjectKey& key) const {
  auto it = where_.find(IndexKey(key));
  return it == where_.end() ? nullptr : &it->second;
}
