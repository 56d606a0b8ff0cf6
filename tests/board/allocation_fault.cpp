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
std::atomic<bool (*)()> g_failWhen{nullptr};
std::atomic<bool> g_failOnce{false};

using NewCall = void* (*)(std::size_t);

NewCall NextNew(const char* symbol) { return reinterpret_cast<NewCall>(::dlsym(RTLD_NEXT, symbol)); }

bool ThisThreadFails() {
  const std::thread::id failing = g_failingThread.load(std::memory_order_relaxed);
  if (failing == std::thread::id{} || failing != std::this_thread::get_id()) return false;
  if (bool (*when)() = g_failWhen.load(); when && !when()) return false;
  if (g_failOnce.load()) g_failingThread.store(std::thread::id{});
  return true;
}

}  // namespace

void FailAllocationsOn(std::thread::id thread) { FailAllocationsOnWhen(thread, nullptr, false); }

void FailAllocationsOnWhen(std::thread::id thread, bool (*when)(), bool once) {
  g_failingThread.store(std::thread::id{});
  g_failWhen.store(when);
  g_failOnce.store(once);
  g_failingThread.store(thread);
}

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
