// Memory running out on one thread, for the tests of what a thread does
// then: while a thread is named, every operator new it calls throws
// std::bad_alloc, as when no memory is left. Other threads allocate as ever.
#pragma once

#include <thread>

// std::thread::id{}: no thread.
void FailAllocationsOn(std::thread::id thread);
