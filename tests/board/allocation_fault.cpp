// The test program's operator new: the one it would have had (the
// sanitizer's or the library's, found after this program), unless the
// calling thread is the one named to fail. Deletes are left as they are:
// every block still comes from the allocator they belong to.
#include "allocation_fault.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace {

std::atomic<std::thread::id> g_failingThread{};

using NewCall = void* (*)(std::size_t);

NewCall NextNew(const char* symbol) { return reinterpret_cast<NewCall>(::dlsym(RTLD_NEXT, symbol)); }

bool ThisThreadFails() {
  const std::thread::id failing = g_failingThread.load(std::memory_order_relaxed);
  return failing != std::thread::id{} && failing == std::this_thread::get_id();
}

}  // namespace

void FailAllocationsOn(std::thread::id thread) { g_failingThread.store(thread); }

void* operator new(std::size_t size) {
  static const NewCall next = NextNew("_Znwm");
  if (ThisThreadFails()) throw std::bad_alloc();
  return next(size);
}

void* operator new[](std::size_t size) {
  static const NewCall next = NextNew("_Znam");
  if (ThisThreadFails()) throw std::bad_alloc();
  return next(size);
}
