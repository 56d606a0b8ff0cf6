#include "storage/store_bytes.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

// Enough for a new case's files twice over (record, body, month, board, the
// record again); past these, buffers go back to the system.
constexpr size_t kKeptBuffers = 16;
constexpr size_t kKeptBytes = size_t{4} << 20;

struct BufferPool {
  std::mutex lock;
  std::vector<std::string*> kept;
  size_t keptBytes = 0;
};

BufferPool& Pool() {
  static BufferPool* pool = new BufferPool;  // buffers come back after statics end
  return *pool;
}

// The smallest kept buffer that holds size bytes, or a new one.
std::string* TakeBuffer(size_t size) {
  BufferPool& pool = Pool();
  {
    std::lock_guard guard(pool.lock);
    size_t best = pool.kept.size();
    for (size_t i = 0; i < pool.kept.size(); ++i)
      if (pool.kept[i]->capacity() >= size &&
          (best == pool.kept.size() || pool.kept[i]->capacity() < pool.kept[best]->capacity()))
        best = i;
    if (best < pool.kept.size()) {
      std::string* buffer = pool.kept[best];
      pool.kept[best] = pool.kept.back();
      pool.kept.pop_back();
      pool.keptBytes -= buffer->capacity();
      return buffer;
    }
  }
  return new std::string;
}

void GiveBack(const std::string* given) {
  auto* buffer = const_cast<std::string*>(given);  // a buffer only the pool holds now
  BufferPool& pool = Pool();
  {
    std::lock_guard guard(pool.lock);
    if (pool.kept.size() < kKeptBuffers && pool.keptBytes + buffer->capacity() <= kKeptBytes) {
      pool.keptBytes += buffer->capacity();
      pool.kept.push_back(buffer);
      return;
    }
  }
  delete buffer;
}

}  // namespace

std::shared_ptr<const std::string> CopyStoreBytes(const void* data, size_t size) {
  std::string* buffer = TakeBuffer(size);
  try {
    buffer->assign(static_cast<const char*>(data), size);
  } catch (...) {
    delete buffer;
    throw;
  }
  // Should it throw, this constructor hands the buffer back itself.
  return std::shared_ptr<const std::string>(buffer, GiveBack);
}
