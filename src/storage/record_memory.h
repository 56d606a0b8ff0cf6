// Memory for the 64 KB case records and bodies. Blocks come from the kernel
// as zero pages, so a page that nothing writes is never made resident: a
// loaded case with a short body and a few slots holds a few pages of its
// 128 KB, while every reader still sees whole records at fixed offsets.
#pragma once

#include <cstddef>

inline constexpr size_t kRecordBlockBytes = 65536;
// The unit the kernel makes resident; copies that keep pages untouched work
// in steps of it.
inline constexpr size_t kRecordPageBytes = 4096;

// A block of kRecordBlockBytes, all zero, aligned to a page. Throws
// std::bad_alloc when the system has no memory left.
void* AllocateRecordBlock();

// The same, its pages resident and touched already: for a record filled
// and copied whole at once on the main thread (a new case's record and
// body). A fresh block's pages each fault at their first touch, which under
// some hypervisors costs tens of microseconds a page, 16 pages a block. A
// thread of its own keeps a few such blocks ready; while none is, this
// gives a fresh one.
void* AllocateResidentRecordBlock();

// Starts making resident blocks ready (the first new case need not find
// none): at a workspace's open.
void PrepareResidentRecordBlocks();
// Asks a record type's `new` for such a block: `new (kResidentBlock) T`.
struct ResidentBlock {};
inline constexpr ResidentBlock kResidentBlock{};

// Gives a block back. Its pages stop being resident in batches (see
// ReturnFreedRecordPages), at the latest before it is handed out again.
// Null does nothing.
void FreeRecordBlock(void* block) noexcept;

// Makes the pages of every block given back stop being resident now; done
// after a whole workspace is let go.
void ReturnFreedRecordPages() noexcept;

// Copies the pages of src (size bytes, a multiple of kRecordPageBytes) that
// hold a byte other than 0 into dest, which holds zeros: the pages of dest
// that would only receive zeros are not touched.
void CopyWrittenPages(void* dest, const void* src, size_t size);

// Makes dest (size bytes, a multiple of kRecordPageBytes) equal to src,
// writing only the pages where either holds a byte other than 0: a record
// read again in place stays as sparse as its new content.
void CopyPagesOver(void* dest, const void* src, size_t size);
