// What a drag handler is told besides the pointer: a step, or the end. Every
// owner of a left drag (panels, boxes, cards, the explorer, the assistant's
// windows) takes it.
#pragma once

#include <cstdint>

// A drag step with the movement since the last one, or the end (the left
// button came up).
enum DragEvent : int32_t {
  kDragStep = 1,
  kDragEnd = 3,
};
