// The copies of saves' bytes the writer holds: a buffer used again by a
// later save holds that save's bytes, of its own length, and a copy still
// held is never handed to another save.
#include "storage/store_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(StoreBytes, EachCopyHoldsItsOwnBytesWhicheverBufferItReuses) {
  const auto held = CopyStoreBytes("held", 4);
  {
    const std::string month(263104, 'M');
    std::vector<std::shared_ptr<const std::string>> earlier;
    for (int i = 0; i < 20; ++i) earlier.push_back(CopyStoreBytes(month.data(), month.size()));
  }
  // Shorter and longer than the buffers given back, and none at all.
  for (size_t size : {size_t{3}, size_t{65536}, size_t{0}, size_t{263104}, size_t{400000}}) {
    const std::string bytes(size, static_cast<char>('a' + size % 26));
    const auto copy = CopyStoreBytes(bytes.data(), bytes.size());
    EXPECT_EQ(*copy, bytes) << size;
    EXPECT_EQ(*held, "held") << size;
  }
}

}  // namespace
