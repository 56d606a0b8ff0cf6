// The copies of a save's bytes that the store's writer holds until it has
// made the file. Their buffers are used again by later saves: a buffer
// freshly taken from the system costs the saving thread a page fault for
// every page it fills (a month of the timeline is 65 pages), and under some
// hypervisors each such fault costs tens of microseconds, while a buffer
// filled before costs only the copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// A copy of size bytes of data. The buffer goes back to be used again once
// the last holder lets it go (on whatever thread).
std::shared_ptr<const std::string> CopyStoreBytes(const void* data, size_t size);
