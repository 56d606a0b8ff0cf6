#include "collab/join_item_buffers.h"

#include <utility>

namespace {

// More than the writers' queue ever holds: a buffer beyond it is freed.
constexpr size_t kMostKept = 64;

}  // namespace

JoinItemBuffers::JoinItemBuffers() : shelf_(std::make_shared<Shelf>()) {}

std::shared_ptr<std::vector<uint8_t>> JoinItemBuffers::Take(size_t size) {
  if (size > kKeptSize) return std::make_shared<std::vector<uint8_t>>(size);
  std::unique_ptr<std::vector<uint8_t>> buffer;
  {
    std::lock_guard<std::mutex> guard(shelf_->lock);
    if (!shelf_->free.empty()) {
      buffer = std::move(shelf_->free.back());
      shelf_->free.pop_back();
    }
  }
  // A kept buffer grows to the largest item it met, and only once.
  if (!buffer)
    buffer = std::make_unique<std::vector<uint8_t>>(size);
  else if (buffer->size() < size)
    buffer->resize(size);
  // The shelf outlives every buffer taken from it: each holds a share.
  return std::shared_ptr<std::vector<uint8_t>>(
      buffer.release(), [shelf = shelf_](std::vector<uint8_t>* returned) {
        std::unique_ptr<std::vector<uint8_t>> owned(returned);
        std::lock_guard<std::mutex> guard(shelf->lock);
        if (shelf->free.size() < kMostKept) shelf->free.push_back(std::move(owned));
      });
}
