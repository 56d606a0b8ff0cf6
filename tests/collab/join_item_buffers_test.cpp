#include "collab/join_item_buffers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A buffer is handed out again only once every holder dropped it, holds at
// least what is asked however it was used before, and may be dropped on
// another thread after the join that took it is gone.
TEST(JoinItemBuffers, ABufferComesBackOnlyOnceDroppedAndOutlivesItsJoin) {
  std::shared_ptr<std::vector<uint8_t>> late;
  {
    JoinItemBuffers buffers;
    auto first = buffers.Take(24864);
    auto held = first;  // a writer's share of the same item
    const uint8_t* firstBytes = first->data();
    auto second = buffers.Take(131072);
    EXPECT_NE(second->data(), firstBytes);
    first.reset();
    EXPECT_NE(buffers.Take(131072)->data(), firstBytes);  // a writer still holds it
    held.reset();
    auto again = buffers.Take(24864);
    EXPECT_EQ(again->data(), firstBytes);
    again.reset();

    auto grown = buffers.Take(JoinItemBuffers::kKeptSize);  // the same one, grown
    EXPECT_GE(grown->size(), JoinItemBuffers::kKeptSize);
    grown->back() = 1;
    auto image = buffers.Take(JoinItemBuffers::kKeptSize + 1);
    EXPECT_GE(image->size(), JoinItemBuffers::kKeptSize + 1);
    late = std::move(second);
  }
  std::thread writer([held = std::move(late)]() mutable { held.reset(); });
  writer.join();
}

}  // namespace
