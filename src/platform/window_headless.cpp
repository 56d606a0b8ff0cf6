// The headless window: no desktop at all. It keeps what a window would have
// (place, size, caption, state, the last frame) and paces frames by a
// virtual clock that only delay_fps advances. Every frame also sleeps its
// time for real, so a program neither spins at rest nor while it animates.
#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/window_backend.h"

namespace {

struct Shared {
  std::mutex lock;
  headless_window::State state;
  std::vector<uint32_t> lastFrame;
  int lastWidth = 0;
  // When the next frame is due in real time.
  std::chrono::steady_clock::time_point realDue{};
  int screenW = 1920, screenH = 1080;
  ScreenRect workArea{0, 0, 1920, 1040};
  bool closedByUser = false;
  std::function<void()> onClose;
};

Shared& S() {
  static Shared s;
  return s;
}

class HeadlessWindow final : public WindowBackend {
 public:
  bool Create(int x, int y, int width, int height, const std::string& caption) override {
    std::lock_guard g(S().lock);
    auto& st = S().state;
    st.open = true;
    st.x = x;
    st.y = y;
    st.width = width;
    st.height = height;
    st.caption = caption;
    st.minimized = st.maximized = false;
    st.foreground = true;
    S().closedByUser = false;
    return true;
  }
  void Destroy() override {
    std::function<void()> act;
    {
      std::lock_guard g(S().lock);
      if (S().state.open) act = S().onClose;
      S().state.open = false;
    }
    if (act) act();
  }
  bool IsOpen() override {
    std::lock_guard g(S().lock);
    return S().state.open && !S().closedByUser;
  }
  void CancelClose() override {
    std::lock_guard g(S().lock);
    S().closedByUser = false;
  }
  void SetCaption(const std::string& caption) override {
    std::lock_guard g(S().lock);
    S().state.caption = caption;
  }
  void Present(const FramePixels& f) override {
    std::lock_guard g(S().lock);
    auto& out = S().lastFrame;
    const size_t size = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    // Only the changed part is copied when the last frame had this size.
    int x0 = 0, y0 = 0, x1 = f.width, y1 = f.height;
    const ScreenRect& c = f.changed;
    if (out.size() == size && S().lastWidth == f.width && c.left < c.right && c.top < c.bottom) {
      x0 = std::clamp(c.left, 0, f.width);
      x1 = std::clamp(c.right, 0, f.width);
      y0 = std::clamp(c.top, 0, f.height);
      y1 = std::clamp(c.bottom, 0, f.height);
    }
    out.resize(size);
    S().lastWidth = f.width;
    for (int y = y0; y < y1 && x0 < x1; ++y)
      std::copy_n(f.pixels + static_cast<size_t>(y) * static_cast<size_t>(f.pitch) + x0, x1 - x0,
                  out.begin() + static_cast<ptrdiff_t>(y) * f.width + x0);
    S().state.framesComposed++;
  }
  void PumpEvents() override {}  // tests feed the input queues directly
  void Move(int x, int y) override {
    std::lock_guard g(S().lock);
    S().state.x = x;
    S().state.y = y;
  }
  void Resize(int width, int height) override {
    std::lock_guard g(S().lock);
    S().state.width = width;
    S().state.height = height;
  }
  void Position(int* x, int* y) override {
    std::lock_guard g(S().lock);
    if (x) *x = S().state.x;
    if (y) *y = S().state.y;
  }
  // The pointer's place in the window is the last one the input queues got.
  void PointerOnScreen(int* x, int* y) override {
    int inX = 0, inY = 0;
    mousepos(&inX, &inY);
    std::lock_guard g(S().lock);
    *x = S().state.x + inX;
    *y = S().state.y + inY;
  }
  void Minimize() override { Set(&headless_window::State::minimized, true); }
  void Maximize() override {
    std::lock_guard g(S().lock);
    S().state.maximized = true;
    S().state.minimized = false;
  }
  void Restore() override {
    std::lock_guard g(S().lock);
    S().state.maximized = S().state.minimized = false;
  }
  void Activate() override { Set(&headless_window::State::foreground, true); }
  bool IsForeground() override { return Get(&headless_window::State::foreground); }
  bool IsMinimized() override { return Get(&headless_window::State::minimized); }
  bool IsMaximized() override { return Get(&headless_window::State::maximized); }
  ScreenRect WorkArea() override {
    std::lock_guard g(S().lock);
    return S().workArea;
  }
  void ScreenSize(int* w, int* h) override {
    std::lock_guard g(S().lock);
    if (w) *w = S().screenW;
    if (h) *h = S().screenH;
  }
  uint64_t NowMs() override {
    std::lock_guard g(S().lock);
    return S().state.clockMs;
  }
  bool WaitUntil(uint64_t ms, bool) override {
    uint64_t slept = 0;
    std::chrono::steady_clock::time_point due;
    {
      std::lock_guard g(S().lock);
      S().state.framesShown++;
      if (ms > S().state.clockMs) {
        slept = ms - S().state.clockMs;
        S().state.clockMs = ms;
      }
      // Every frame, composed or not, waits its time for real, as on the
      // desktop: an animating scene runs at its pace, not as fast as the
      // processor can compose. Time spent composing counts toward the wait;
      // a loop that fell behind by more than a frame starts again from now.
      const auto now = std::chrono::steady_clock::now();
      const auto period = std::chrono::milliseconds(slept);
      if (S().realDue < now - period) S().realDue = now;
      S().realDue += period;
      due = S().realDue;
    }
    if (slept > 0) std::this_thread::sleep_until(due);
    return true;  // events come from tests, which need no pumping
  }

 private:
  static void Set(bool headless_window::State::*field, bool v) {
    std::lock_guard g(S().lock);
    S().state.*field = v;
  }
  static bool Get(bool headless_window::State::*field) {
    std::lock_guard g(S().lock);
    return S().state.*field;
  }
};

}  // namespace

std::unique_ptr<WindowBackend> MakeHeadlessWindowBackend() {
  return std::make_unique<HeadlessWindow>();
}

namespace headless_window {

State Get() {
  std::lock_guard g(S().lock);
  return S().state;
}

std::vector<uint32_t> LastFrame() {
  std::lock_guard g(S().lock);
  return S().lastFrame;
}

void SetScreen(int width, int height, ScreenRect workArea) {
  std::lock_guard g(S().lock);
  S().screenW = width;
  S().screenH = height;
  S().workArea = workArea;
}

void SetForeground(bool foreground) {
  RequestRedraw();
  {
    std::lock_guard g(S().lock);
    S().state.foreground = foreground;
  }
  input::SetFocus(foreground);
}

void SetOnClose(std::function<void()> act) {
  std::lock_guard g(S().lock);
  S().onClose = std::move(act);
}

void CloseByUser() {
  RequestRedraw();
  std::lock_guard g(S().lock);
  S().closedByUser = true;
}

}  // namespace headless_window
