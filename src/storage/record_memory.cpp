#include "storage/record_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/threads.h"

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
// returns its pages to the kernel and waits to be handed out again, so a
// workspace loaded again costs no new mappings. Pages go back in batches:
// every return makes the kernel flush the TLBs of the process, and on some
// machines that costs more than the file reads of a case, so neighbouring
// blocks go back in one call.
constexpr size_t kBlocksPerChunk = 64;
constexpr size_t kStride = kRecordBlockBytes + kGuardBytes;
constexpr size_t kReturnBatch = 512;

struct BlockPool {
  std::mutex lock;
  std::vector<void*> clean;     // zero pages, ready to hand out
  std::vector<void*> returned;  // given back, their pages not yet returned
  size_t made = 0;              // both have room for every block made, so a free never allocates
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
  pool.clean.reserve(pool.made);
  pool.returned.reserve(pool.made);
  // Handed out from the lowest address up.
  for (size_t i = kBlocksPerChunk; i-- > 0;) pool.clean.push_back(base + i * kStride);
}

// Gives the pages of the returned blocks back to the kernel, one call per
// run of neighbouring blocks; they read as zeros afterwards.
void ReturnPagesLocked(BlockPool& pool) {
  std::vector<void*>& blocks = pool.returned;
  std::sort(blocks.begin(), blocks.end(), std::greater<>());
  size_t i = 0;
  while (i < blocks.size()) {
    // blocks[i] is the highest of a run going down.
    size_t j = i + 1;
    while (j < blocks.size() && static_cast<uint8_t*>(blocks[j]) + kStride ==
                                    static_cast<uint8_t*>(blocks[j - 1]))
      ++j;
    auto* low = static_cast<uint8_t*>(blocks[j - 1]);
    ::madvise(low, (j - i - 1) * kStride + kRecordBlockBytes, MADV_DONTNEED);
    i = j;
  }
  // Highest first, so the lowest is handed out first.
  pool.clean.insert(pool.clean.end(), blocks.rbegin(), blocks.rend());
  blocks.clear();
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
    if (pool.clean.empty() && !pool.returned.empty()) ReturnPagesLocked(pool);
    if (pool.clean.empty()) AddChunkLocked(pool);
    block = pool.clean.back();
    pool.clean.pop_back();
  }
  TESSALY_UNPOISON(block, kRecordBlockBytes);
  return block;
}

namespace {

// Blocks whose pages a thread of their own has written once, kept ready for
// the saving thread. The first touch of a page costs a fault, and under a
// hypervisor that keeps shadow page tables, a second one on the first touch
// from user code even after the kernel has mapped it: only a touch, made on
// any thread, makes it cheap for all of them.
constexpr size_t kResidentBlocksReady = 8;  // four new cases in a burst

struct ResidentBlocks {
  std::mutex lock;
  std::condition_variable wake;  // one was taken, or the first was asked for
  std::vector<void*> ready;
  bool started = false;
};

ResidentBlocks& Resident() {
  static ResidentBlocks* blocks = new ResidentBlocks;  // its thread outlives statics
  return *blocks;
}

void KeepResidentBlocksReady() {
  ResidentBlocks& r = Resident();
  std::unique_lock guard(r.lock);
  for (;;) {
    r.wake.wait(guard, [&] { return r.ready.size() < kResidentBlocksReady; });
    guard.unlock();
    void* block = nullptr;
    try {
      block = AllocateRecordBlock();
    } catch (const std::bad_alloc&) {
      // The system has no memory to spare: the saving thread takes fresh
      // blocks (and meets the failure where it can refuse the save), and the
      // next one it asks for starts this thread again.
      guard.lock();
      r.started = false;
      return;
    }
    std::memset(block, 0, kRecordBlockBytes);
    guard.lock();
    r.ready.push_back(block);
  }
}

void StartResidentBlocksLocked(ResidentBlocks& r) {
  if (r.started) return;
  r.started = true;
  StartDetachedThread(KeepResidentBlocksReady);
}

}  // namespace

void* AllocateResidentRecordBlock() {
  ResidentBlocks& r = Resident();
  {
    std::lock_guard guard(r.lock);
    StartResidentBlocksLocked(r);
    r.wake.notify_one();
    if (!r.ready.empty()) {
      void* block = r.ready.back();
      r.ready.pop_back();
      return block;
    }
  }
  // None ready yet: its pages come in as they are touched.
  return AllocateRecordBlock();
}

void PrepareResidentRecordBlocks() {
  ResidentBlocks& r = Resident();
  std::lock_guard guard(r.lock);
  StartResidentBlocksLocked(r);
}

void FreeRecordBlock(void* block) noexcept {
  if (!block) return;
  TESSALY_POISON(block, kRecordBlockBytes);
  BlockPool& pool = Pool();
  std::lock_guard guard(pool.lock);
  pool.returned.push_back(block);
  if (pool.returned.size() >= kReturnBatch) ReturnPagesLocked(pool);
}

void ReturnFreedRecordPages() noexcept {
  BlockPool& pool = Pool();
  std::lock_guard guard(pool.lock);
  if (!pool.returned.empty()) ReturnPagesLocked(pool);
}

void CopyWrittenPages(void* dest, const void* src, size_t size) {
  auto* to = static_cast<uint8_t*>(dest);
  const auto* from = static_cast<const uint8_t*>(src);
  for (size_t at = 0; at + kRecordPageBytes <= size; at += kRecordPageBytes)
    if (PageHoldsData(from + at)) std::memcpy(to + at, from + at, kRecordPageBytes);
}

void CopyPagesOver(void* dest, const void* src, size_t size) {
  auto* to = static_cast<uint8_t*>(dest);
  const auto* from = static_cast<const uint8_t*>(src);
  for (size_t at = 0; at + kRecordPageBytes <= size; at += kRecordPageBytes)
    if (PageHoldsData(from + at) || PageHoldsData(to + at))
      std::memcpy(to + at, from + at, kRecordPageBytes);
}
