// The X display driven and looked at as a user does, over a connection of
// the test's own, kept apart from the program's headers (Xlib's names
// collide with ours).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TempFolder;

// The pointer moved and pressed through XTest, and the screen read back.
class XHand {
 public:
  XHand();
  ~XHand();
  XHand(const XHand&) = delete;
  XHand& operator=(const XHand&) = delete;

  bool ok() const { return display_ != nullptr; }
  // To (x, y) on the screen; returns once the server has taken it.
  void MoveTo(int x, int y);
  // The same by a warp of the pointer, as remote desktops and some tools
  // move it.
  void WarpTo(int x, int y);
  void LeftButton(bool down);
  // The screen's pixels (0xRRGGBB) in a rectangle, row by row.
  std::vector<uint32_t> Look(int x, int y, int width, int height);

 private:
  void* display_ = nullptr;
};

// A window manager that is slow to place windows: it takes the configure
// requests of the screen's windows and, while it holds, grants none of
// them; released, it grants them all in their order, and those that come
// later at once. It runs on a thread of its own until the object goes.
class SlowWindowManager {
 public:
  SlowWindowManager();
  ~SlowWindowManager();
  SlowWindowManager(const SlowWindowManager&) = delete;
  SlowWindowManager& operator=(const SlowWindowManager&) = delete;

  bool ok() const;
  void Hold(bool hold);

 private:
  struct State;
  State* state_;
};

// Openbox, a window manager that frames windows with a title bar of its
// own, started on the display for as long as the object lives (stopped by
// its process id). Not running when openbox is not installed.
class FramingWindowManager {
 public:
  static bool Installed();
  FramingWindowManager();
  ~FramingWindowManager();
  FramingWindowManager(const FramingWindowManager&) = delete;
  FramingWindowManager& operator=(const FramingWindowManager&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether it has taken the screen over and framed a window (it marks
  // the windows it manages).
  bool FramesAWindow() const;
  // Whether its log went to its own home, as it would have gone to the
  // user's.
  bool LogsInItsOwnHome() const;

 private:
  // Its home and cache (its log goes there): the user's home is not the
  // test's to write.
  std::unique_ptr<TempFolder> home_;
  int pid_ = -1;
};
