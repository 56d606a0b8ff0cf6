// The seam between the window calls of window.h and the desktop (or its
// headless stand-in). Used by window.cpp only.
#pragma once

#include <memory>
#include <string>

#include "platform/window.h"

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual bool Create(int x, int y, int width, int height, const std::string& gbkCaption) = 0;
  virtual void Destroy() = 0;
  virtual bool IsOpen() = 0;
  virtual void CancelClose() = 0;  // a close the user asked for is taken back
  virtual void SetCaption(const std::string& gbkCaption) = 0;
  virtual void Present(const FramePixels& frame) = 0;
  virtual void PumpEvents() = 0;  // into the input queues; each raises RequestRedraw
  virtual void Move(int x, int y) = 0;
  virtual void Resize(int width, int height) = 0;
  virtual void Position(int* x, int* y) = 0;
  virtual void PointerOnScreen(int* x, int* y) = 0;  // where the pointer is now
  virtual void Minimize() = 0;
  virtual void Maximize() = 0;
  virtual void Restore() = 0;
  virtual void Activate() = 0;
  virtual bool IsForeground() = 0;
  virtual bool IsMinimized() = 0;
  virtual bool IsMaximized() = 0;
  virtual ScreenRect WorkArea() = 0;
  virtual void ScreenSize(int* width, int* height) = 0;
  // Milliseconds of a clock that never wraps in a program's life.
  virtual uint64_t NowMs() = 0;
  // Waits until the clock reads ms, queueing the events that arrive. A
  // resting frame (nothing composed) is one the loop could have slept
  // through: its wait ends with the first event. False when the desktop's
  // queue was read to its end while waiting and nothing came.
  virtual bool WaitUntil(uint64_t ms, bool resting) = 0;
};

std::unique_ptr<WindowBackend> MakeSdlWindowBackend();
std::unique_ptr<WindowBackend> MakeHeadlessWindowBackend();
