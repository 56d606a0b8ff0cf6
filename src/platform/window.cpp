/*
 * Carries out the window.h calls on one backend, made at first use and chosen by HeadlessVideo,
 * with all window state kept in a single WindowState behind a recursive lock. initgraph tears down
 * any earlier window and makes a new one under a fresh non-zero handle. Calls that take a handle
 * act only when it is the current one. delay_fps shows the frame from the frame source, reads
 * events, waits until the next frame is due and then runs the between-frames action. Redraw
 * requests come in two kinds: an atomic flag any thread may raise, and a main-thread rectangle
 * that grows to enclose every part asked for.
 */
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/input.h"
#include "platform/video_mode.h"
#include "platform/window_backend.h"

namespace {

// All window calls come from the main thread; the lock only keeps a stray
// call from another thread from tearing the state.
struct WindowState {
  std::recursive_mutex lock;
  std::unique_ptr<WindowBackend> backend;
  int initX = 0, initY = 0;
  // 0 means no window; nextHandle starts at 1 and only grows, so each window generation gets a
  // handle no earlier one had.
  WindowHandle handle = 0;
  WindowHandle nextHandle = 1;
  std::string caption;
  FramePixels (*frameSource)() = nullptr;
  double nextFrameMs = 0;  // when the next frame is due, on the backend clock
  // Consumed by the next PaceFrame, which clears it whether or not a frame was shown, so a part
  // applies to one frame only.
  ScreenRect presentPart{};  // empty: the whole frame
  std::function<void()> betweenFrames;
};

WindowState& W() {
  static WindowState s;
  return s;
}

// Callers hold the lock; the backend's kind is decided once and the object then lives for the
// process.
WindowBackend& Backend() {
  auto& w = W();
  if (!w.backend) w.backend = HeadlessVideo() ? MakeHeadlessWindowBackend() : MakeSdlWindowBackend();
  return *w.backend;
}

// A stale handle from an earlier window, or 0, matches nothing, so calls made with it do nothing.
bool IsCurrent(WindowHandle h) { return h != 0 && h == W().handle; }

// Starts raised so the very first frame is composed.
std::atomic<bool> g_redrawRequested{true};

// The parts asked for (main thread only), as one rectangle around them.
bool g_partRequested = false;
// Plain globals, not atomics: only the main thread may touch them.
ScreenRect g_part{};

// The environment gives the starting value, read once; SetRedrawEveryFrame may overwrite it later.
std::atomic<bool>& RedrawAlways() {
  static std::atomic<bool> always{[] {
    const char* v = std::getenv("TESSALY_REDRAW");
    return v && std::strcmp(v, "always") == 0;
  }()};
  return always;
}

}  // namespace

void setinitmode(int, int x, int y) {
  std::lock_guard g(W().lock);
  W().initX = x;
  W().initY = y;
}

// Input is reset with the old window, and sizes below 1 become 1. A failed Create leaves handle 0,
// so is_run reports false.
void initgraph(int width, int height, int) {
  auto& w = W();
  std::lock_guard g(w.lock);
  Backend().Destroy();
  input::Reset();
  if (Backend().Create(w.initX, w.initY, std::max(width, 1), std::max(height, 1), w.caption))
    w.handle = w.nextHandle++;
  else
    w.handle = 0;
  // Pacing restarts from now, so a new window does not inherit the old loop's lateness.
  w.nextFrameMs = static_cast<double>(Backend().NowMs());
  RequestRedraw();  // a new window shows nothing until a frame is composed
}

void closegraph() {
  auto& w = W();
  std::lock_guard g(w.lock);
  Backend().Destroy();
  w.handle = 0;
}

WindowHandle getHWnd() {
  std::lock_guard g(W().lock);
  return W().handle;
}

bool is_run() {
  std::lock_guard g(W().lock);
  return W().handle != 0 && Backend().IsOpen();
}

void CancelWindowClose() {
  std::lock_guard g(W().lock);
  if (W().handle != 0) Backend().CancelClose();
}

void setcaption(const char* gbkCaption) {
  auto& w = W();
  std::lock_guard g(w.lock);
  w.caption = gbkCaption ? gbkCaption : "";
  if (w.handle) Backend().SetCaption(w.caption);
}

void SetWindowFrameSource(FramePixels (*source)()) {
  std::lock_guard g(W().lock);
  W().frameSource = source;
}

void delay_fps(double fps) { delay_fps(fps, true); }

namespace {

void PaceFrame(double fps, bool present) {
  auto& w = W();
  std::lock_guard g(w.lock);
  // A NaN or infinite rate falls back to 30; the rest is clamped, e.g. 1000 becomes 240 (a period
  // of about 4.17 ms).
  if (!std::isfinite(fps)) fps = 30;
  fps = std::clamp(fps, 6.0, 240.0);
  if (present && w.handle && w.frameSource) {
    FramePixels frame = w.frameSource();
    frame.changed = w.presentPart;
    if (frame.pixels) Backend().Present(frame);
  }
  w.presentPart = {};
  Backend().PumpEvents();

  // Each frame is due one period after the last one; a loop that fell behind
  // by more than a frame starts counting again from now instead of racing.
  double now = static_cast<double>(Backend().NowMs());
  // Example at 60 fps: due 1000, now 1050. The next due time is 1016.67, which is below 1050 -
  // 16.67 = 1033.33, so counting restarts at 1050.
  w.nextFrameMs += 1000.0 / fps;
  if (w.nextFrameMs < now - 1000.0 / fps) w.nextFrameMs = now;
  // Truncated to whole milliseconds for the backend's clock.
  const uint64_t due = static_cast<uint64_t>(w.nextFrameMs);
  const bool events = Backend().WaitUntil(due, !present);
  // Woken early by an event: the next frame is due now, and the pace
  // counts on from there.
  if (const uint64_t woke = Backend().NowMs(); woke < due) w.nextFrameMs = static_cast<double>(woke);
  // A quiet rest read the desktop's queue to its end already.
  if (present || events) Backend().PumpEvents();
}

}  // namespace

void delay_fps(double fps, bool present) {
  PaceFrame(fps, present);
  std::function<void()> act;
  {
    std::lock_guard g(W().lock);
    // Copied under the lock and run after it is released, so the action may call SetBetweenFrames
    // or other window calls, and replacing it cannot destroy the one still running.
    act = W().betweenFrames;
  }
  if (act) act();
}

void SetBetweenFrames(std::function<void()> act) {
  std::lock_guard g(W().lock);
  W().betweenFrames = std::move(act);
}

void RequestRedraw() { g_redrawRequested.store(true, std::memory_order_release); }

bool TakeRedrawRequest() { return g_redrawRequested.exchange(false, std::memory_order_acq_rel); }

// A pending part request counts as a request, even when the flag is down.
bool RedrawRequested() { return g_partRequested || g_redrawRequested.load(std::memory_order_acquire); }

// Empty or inverted rectangles are ignored. Later parts widen the box, e.g. (0,0,10,10) and
// (20,5,30,8) become (0,0,30,10).
void RequestRedrawPart(int left, int top, int right, int bottom) {
  if (left >= right || top >= bottom) return;
  if (!g_partRequested) {
    g_part = {left, top, right, bottom};
    g_partRequested = true;
    return;
  }
  g_part = {std::min(g_part.left, left), std::min(g_part.top, top), std::max(g_part.right, right),
            std::max(g_part.bottom, bottom)};
}

// A null part just discards what was asked for.
bool TakeRedrawPart(ScreenRect* part) {
  if (!g_partRequested) return false;
  g_partRequested = false;
  if (part) *part = g_part;
  return true;
}

void PresentOnlyPart(const ScreenRect& part) {
  std::lock_guard g(W().lock);
  W().presentPart = part;
}

bool RedrawEveryFrame() { return RedrawAlways().load(std::memory_order_relaxed); }

void SetRedrawEveryFrame(bool always) { RedrawAlways().store(always, std::memory_order_relaxed); }

uint32_t FrameClock() {
  std::lock_guard g(W().lock);
  return static_cast<uint32_t>(Backend().NowMs());
}

void movewindow(int x, int y, bool) {
  std::lock_guard g(W().lock);
  if (W().handle) Backend().Move(x, y);
}

// The window goes to the pointer's place less the grabbed point, e.g. pointer (500,300) and point
// (40,10) give (460,290). With no window, the outputs are left untouched.
void DragWindowByPoint(int x, int y, int32_t* windowX, int32_t* windowY) {
  std::lock_guard g(W().lock);
  if (!W().handle) return;
  int pointerX = 0, pointerY = 0;
  Backend().PointerOnScreen(&pointerX, &pointerY);
  *windowX = pointerX - x;
  *windowY = pointerY - y;
  Backend().Move(*windowX, *windowY);
}

void resizewindow(int width, int height) {
  std::lock_guard g(W().lock);
  if (!W().handle) return;
  // Sizes below 1 become 1, and the next frame is composed at the new size.
  Backend().Resize(std::max(width, 1), std::max(height, 1));
  RequestRedraw();
}

void ShowWindow(WindowHandle window, int command) {
  std::lock_guard g(W().lock);
  if (!IsCurrent(window)) return;
  // Any other command is ignored.
  if (command == SW_SHOWMINIMIZED) Backend().Minimize();
  else if (command == SW_MAXIMIZE) Backend().Maximize();
  else if (command == SW_RESTORE) Backend().Restore();
}

bool SetWindowPos(WindowHandle window, int x, int y) {
  std::lock_guard g(W().lock);
  if (!IsCurrent(window)) return false;
  Backend().Move(x, y);
  return true;
}

void GetWindowPosition(int* x, int* y) {
  std::lock_guard g(W().lock);
  Backend().Position(x, y);
}

void SwitchToThisWindow(WindowHandle window) {
  std::lock_guard g(W().lock);
  if (IsCurrent(window)) Backend().Activate();
}

WindowHandle GetForegroundWindow() {
  std::lock_guard g(W().lock);
  // A window that is not in front, or no window at all, yields 0.
  return W().handle && Backend().IsForeground() ? W().handle : 0;
}

bool IsIconic(WindowHandle window) {
  std::lock_guard g(W().lock);
  return IsCurrent(window) && Backend().IsMinimized();
}

bool IsZoomed(WindowHandle window) {
  std::lock_guard g(W().lock);
  return IsCurrent(window) && Backend().IsMaximized();
}

ScreenRect GetWorkArea() {
  std::lock_guard g(W().lock);
  return Backend().WorkArea();
}

void GetWorkAreaSize(int32_t* width, int32_t* height) {
  ScreenRect area = GetWorkArea();
  // The work area's edges are trusted as given; right below left yields a negative width.
  if (width) *width = area.right - area.left;
  if (height) *height = area.bottom - area.top;
}

void GetScreenSize(int* width, int* height) {
  std::lock_guard g(W().lock);
  Backend().ScreenSize(width, height);
}
