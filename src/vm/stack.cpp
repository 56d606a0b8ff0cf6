/*
 * Push and Pop on a core's segmented stack. Push opens a new segment only when there is none or
 * the last one is full, up to the segment cap. Pop drops an emptied last segment and reads from
 * the full one before it, but never drops the first segment.
 */
#include "vm/stack.h"

#include <new>

#include "vm/core.h"

bool VmStack::Push(int64_t v) {
  if (segments_.empty() || segments_.back()->count == kVmStackSegmentValues) {
    if (segments_.size() >= kVmMaxStackSegments) return false;
    std::unique_ptr<VmStackSegment> segment(new (std::nothrow) VmStackSegment());
    if (!segment) return false;
    segments_.push_back(std::move(segment));
  }
  VmStackSegment& current = *segments_.back();
  current.values[current.count++] = v;
  return true;
}

bool VmStack::Pop(int64_t* v) {
  if (segments_.empty()) return false;
  if (segments_.back()->count == 0) {
    if (segments_.size() == 1) return false;
    segments_.pop_back();  // step back into the previous (full) segment
  }
  VmStackSegment& current = *segments_.back();
  *v = current.values[--current.count];
  return true;
}

void PushValue(VmCore& core, int64_t v) { core.stack.Push(v); }

bool PopValue(VmCore& core, int64_t* v) { return core.stack.Pop(v); }
