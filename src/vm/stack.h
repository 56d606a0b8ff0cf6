// A core's private stack of eight-byte values, grown in segments of 100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr uint32_t kVmStackSegmentValues = 100;
// A script may not hold more than this many segments (a million values);
// a push beyond it is dropped like a push whose segment could not be had.
constexpr size_t kVmMaxStackSegments = 10000;

struct VmStackSegment {
  uint32_t count = 0;  // values held, 0..100
  int64_t values[kVmStackSegmentValues] = {};  // integers, or a double's bits
};

// The segments of one core, oldest first; the last one is the current
// segment. No segment at all after a reset.
class VmStack {
 public:
  void Clear() { segments_.clear(); }
  // One empty first segment, as a load gives core 0.
  void Fresh() {
    segments_.clear();
    segments_.push_back(std::make_unique<VmStackSegment>());
  }
  // False when the value was dropped.
  bool Push(int64_t v);
  // False, with nothing popped, when the stack is empty.
  bool Pop(int64_t* v);
  // The current segment has no previous one and holds no value.
  bool Empty() const { return segments_.size() <= 1 && (segments_.empty() || segments_[0]->count == 0); }
  size_t SegmentCount() const { return segments_.size(); }

 private:
  std::vector<std::unique_ptr<VmStackSegment>> segments_;
};

struct VmCore;

// On a core's stack: a push the stack cannot take is dropped; a pop from an
// empty stack is false and leaves *v.
void PushValue(VmCore& core, int64_t v);
bool PopValue(VmCore& core, int64_t* v);
