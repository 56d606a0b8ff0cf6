#include "platform/canvas_window.h"

#include "platform/window.h"

namespace {

// Read at every shown frame, so that a resized or re-created frame image is
// what the window shows next.
FramePixels WindowImagePixels() {
  const IMAGE* frame = GetWindowImage();
  if (!frame) return {};
  return {frame->pixels(), frame->width(), frame->height(), frame->width()};
}

}  // namespace

void SetFrameImage(PIMAGE frame) {
  SetWindowImage(frame);
  SetWindowFrameSource(&WindowImagePixels);
}
