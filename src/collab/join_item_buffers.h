// The buffers a join receives stream items into. Each goes to the writers
// with its item and comes back once the last file cut from it is written,
// so a whole copy passes through a few megabytes touched once: a fresh
// buffer per item cost a page fault for every 4 KiB of the copy, more time
// than receiving those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class JoinItemBuffers {
 public:
  // Items up to this size (a case, a board, a month) take a kept buffer;
  // a larger one (an image) takes a buffer of its own.
  static constexpr size_t kKeptSize = 263104;

  JoinItemBuffers();

  // A buffer of at least size bytes, contents unspecified. Safe to drop on
  // any thread, before or after this object is gone.
  std::shared_ptr<std::vector<uint8_t>> Take(size_t size);

 private:
  struct Shelf {
    std::mutex lock;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> free;  // guarded by lock
  };
  std::shared_ptr<Shelf> shelf_;
};
