#include "storage/record_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TESSALY_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TESSALY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// A poisoned page after every block, so that a write past a record's end is
// caught instead of landing in the next record.
constexpr size_t kGuardBytes = kRecordPageBytes;
#else
#define TESSALY_POISON(p, n) ((void)(p), (void)(n))
#define TESSALY_UNPOISON(p, n) ((void)(p), (void)(n))
constexpr size_t kGuardBytes = 0;
#endif

namespace {

// Blocks are carved from chunks mapped once and kept: a block given back
// returns its pages to the kernel and waits on the free list, so a workspace
// loaded again costs no new mappings.
constexpr size_t kBlocksPerChunk = 64;
constexpr size_t kStride = kRecordBlockBytes + kGuardBytes;

struct BlockPool {
  std::mutex lock;
  std::vector<void*> free;  // room for every block made, so a free never allocates
  size_t made = 0;
};

BlockPool& Pool() {
  static BlockPool* pool = new BlockPool;  // outlives every record freed at exit
  return *pool;
}

void AddChunkLocked(BlockPool& pool) {
  void* chunk = ::mmap(nullptr, kStride * kBlocksPerChunk, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (chunk == MAP_FAILED) throw std::bad_alloc();
  auto* base = static_cast<uint8_t*>(chunk);
  TESSALY_POISON(base, kStride * kBlocksPerChunk);
  pool.made += kBlocksPerChunk;
  pool.free.reserve(pool.made);
  // Handed out from the lowest address up.
  for (size_t i = kBlocksPerChunk; i-- > 0;) pool.free.push_back(base + i * kStride);
}

bool PageHoldsData(const uint8_t* page) {
  uint64_t any = 0;
  for (size_t i = 0; i < kRecordPageBytes; i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, page + i, sizeof word);
    any |= word;
  }
  return any != 0;
}

}  // namespace

void* AllocateRecordBlock() {
  BlockPool& pool = Pool();
  void* block;
  {
    std::lock_guard guard(pool.lock);
    if (pool.free.empty()) AddChunkLocked(pool);
    block = pool.free.back();
    pool.free.pop_back();
  }
  TESSALY_UNPOISON(block, kRecordBlockBytes);
  return block;
}

void FreeRecordBlock(void* block) noexcept {
  if (!block) return;
  // The pages go back to the kernel and read as zeros again: the next
  // record made in this block starts as a fresh one does.
  ::madvise(block, kRecordBlockBytes, MADV_DONTNEED);
  TESSALY_POISON(block, kRecordBlockBytes);
  BlockPool& pool = Pool();
  std::lock_guard guard(pool.lock);
  pool.free.push_back(block);
}

void CopyWrittenPages(void* dest, const void* src, size_t size) {
  auto* to = static_cast<uint8_t*>(dest);
  const auto* from = static_cast<const uint8_t*>(src);
  for (size_t at = 0; at + kRecordPageBytes <= size; at += kRecordPageBytes)
    if (PageHoldsData(from + at)) std::memcpy(to + at, from + at, kRecordPageBytes);
}
