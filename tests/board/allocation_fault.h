// Memory running out on one thread, for the tests of what a thread does
// then: while a thread is named, every operator new it calls throws
// std::bad_alloc, as when no memory is left. Other threads allocate as ever.
#pragma once

#include <thread>

// std::thread::id{}: no thread.
void FailAllocationsOn(std::thread::id thread);

// The same only while `when()` holds: memory running out at one point of
// what a thread does, found by the state it has reached there. `when` is
// called inside operator new on that thread, so it must not allocate. With
// `once`, only the first such allocation throws and the thread is let go:
// memory that ran out for one request and is back once it unwound.
void FailAllocationsOnWhen(std::thread::id thread, bool (*when)(), bool once);
