/*
 * Stands in for a user and window managers on the X server, each over its own display connection.
 * XHand sends pointer motion, warps and left-button events through XTest and reads back
 * root-window pixels. SlowWindowManager takes substructure redirect on the root and, on a worker
 * thread, maps windows at once but queues their configure requests until Hold(false) lets them
 * through. FramingWindowManager runs openbox with its home and XDG folders in a temporary folder
 * and reports whether some top-level frame holds a client carrying WM_STATE.
 */
#include "x_hand.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/process.h"
#include "temp_folder.h"

// After the standard headers: Xlib defines macros (None, Bool, Status).
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {
Display* D(void* d) { return static_cast<Display*>(d); }
}  // namespace

XHand::XHand() {
  Display* x = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  // display_ ends null both when no server answers and when the server lacks the XTest extension.
  if (x && !XTestQueryExtension(x, &event, &error, &major, &minor)) {
    XCloseDisplay(x);
    x = nullptr;
  }
  display_ = x;
}

XHand::~XHand() {
  if (display_) XCloseDisplay(D(display_));
}

void XHand::MoveTo(int x, int y) {
  // Screen -1 targets the pointer's current screen; XSync waits until the server has handled the
  // event, so the next frame already sees it.
  XTestFakeMotionEvent(D(display_), -1, x, y, CurrentTime);
  XSync(D(display_), False);
}

void XHand::WarpTo(int x, int y) {
  Display* d = D(display_);
  // With no source window and the root as destination, the pointer jumps to absolute root
  // coordinates instead of arriving as XTest motion.
  XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  XSync(d, False);
}

void XHand::LeftButton(bool down) {
  XTestFakeButtonEvent(D(display_), 1, down ? True : False, CurrentTime);
  XSync(D(display_), False);
}

std::vector<uint32_t> XHand::Look(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(D(display_), DefaultRootWindow(D(display_)), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

// waiting is read and written only on the worker thread; stop and hold are atomics set from the
// owner's thread.
struct SlowWindowManager::State {
  Display* display = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<bool> hold{true};
  std::thread thread;
  std::vector<XConfigureRequestEvent> waiting;

  void Grant() {
    for (const XConfigureRequestEvent& r : waiting) {
      XWindowChanges c{};
      c.x = r.x;
      c.y = r.y;
      c.width = r.width;
      c.height = r.height;
      // Only position and size are applied, and only the fields the request's value_mask names;
      // stacking and border changes are dropped.
      XConfigureWindow(display, r.window, static_cast<unsigned>(r.value_mask) & (CWX | CWY | CWWidth | CWHeight),
                       &c);
    }
    waiting.clear();
    XFlush(display);
  }

  void Run() {
    while (!stop) {
      while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == ConfigureRequest) waiting.push_back(e.xconfigurerequest);
        // Maps pass through at once, so windows appear while their moves stay held.
        if (e.type == MapRequest) XMapWindow(display, e.xmaprequest.window);
      }
      // Once hold is false, each 2 ms pass grants everything queued so far, including requests
      // that arrive later.
      if (!hold) Grant();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

SlowWindowManager::SlowWindowManager() : state_(new State) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return;
  state_->display = x;
  // With this mask, configure and map requests for root children reach this client as events
  // instead of taking effect.
  XSelectInput(x, DefaultRootWindow(x), SubstructureRedirectMask);
  XSync(x, False);
  state_->thread = std::thread([s = state_] { s->Run(); });
}

SlowWindowManager::~SlowWindowManager() {
  // The thread holds the raw State pointer, so it must be stopped and joined before the display is
  // closed and State deleted.
  state_->stop = true;
  if (state_->thread.joinable()) state_->thread.join();
  if (state_->display) XCloseDisplay(state_->display);
  delete state_;
}

bool SlowWindowManager::ok() const { return state_->display != nullptr; }

void SlowWindowManager::Hold(bool hold) { state_->hold = hold; }

namespace {
constexpr const char* kOpenbox = "/usr/bin/openbox";
}  // namespace

bool FramingWindowManager::Installed() { return ::access(kOpenbox, X_OK) == 0; }

FramingWindowManager::FramingWindowManager() {
  if (!Installed()) return;
  home_ = std::make_unique<TempFolder>("tessaly-wm");
  // The env program sets the variables and then runs openbox, keeping its log and config out of
  // the user's home, as LogsInItsOwnHome checks.
  pid_ = SpawnProcess("/usr/bin/env", {"HOME=" + home_->path(), "XDG_CACHE_HOME=" + *home_ / ".cache",
                                       "XDG_CONFIG_HOME=" + *home_ / ".config",
                                       "XDG_DATA_HOME=" + *home_ / ".local/share", kOpenbox, "--sm-disable"});
}

FramingWindowManager::~FramingWindowManager() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  WaitProcess(pid_);
}

bool FramingWindowManager::LogsInItsOwnHome() const {
  return home_ && ::access((*home_ / ".cache/openbox/openbox.log").c_str(), F_OK) == 0;
}

bool FramingWindowManager::FramesAWindow() const {
  if (pid_ <= 0) return false;
  Display* x = XOpenDisplay(nullptr);
  if (!x) return false;
  // A managed window carries WM_STATE; its frame is a child of the root.
  const Atom state = XInternAtom(x, "WM_STATE", False);
  bool framed = false;
  Window root = 0, parent = 0, *frames = nullptr;
  unsigned int frameCount = 0;
  // Only one level below the root is searched: a frame, then its direct children as clients.
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &frames, &frameCount)) {
    for (unsigned int i = 0; i < frameCount && !framed; ++i) {
      Window* clients = nullptr;
      unsigned int clientCount = 0;
      if (!XQueryTree(x, frames[i], &root, &parent, &clients, &clientCount)) continue;
      for (unsigned int j = 0; j < clientCount && !framed; ++j) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A property type other than zero means WM_STATE is present on that client.
        framed = XGetWindowProperty(x, clients[j], state, 0, 2, False, AnyPropertyType, &type, &format, &count,
                                    &after, &data) == Success &&
                 type != 0;
        if (data) XFree(data);
      }
      if (clients) XFree(clients);
    }
    if (frames) XFree(frames);
  }
  XCloseDisplay(x);
  return framed;
}
