// The desktop window on SDL2: borderless, drawn by us one whole frame at a
// time. Closing it does not end the process; the program sees is_run()
// turn false and decides.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/window_backend.h"
#include "platform/x_display.h"

namespace {

int VirtualKeyOf(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
  switch (k) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
  }
}

// The control characters a key produces besides its key message, the way
// the desktop's own text translation does (Ctrl+letter gives 1..26).
int ControlCharOf(int vk, bool ctrl) {
  if (ctrl && vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
  switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return ctrl ? 10 : 13;  // Ctrl+Enter is a line feed, as the desktop types it
    case VK_ESCAPE: return 27;
    default: return 0;
  }
}

uint32_t ButtonFlag(uint8_t sdlButton) {
  if (sdlButton == SDL_BUTTON_LEFT) return mouse_flag_left;
  if (sdlButton == SDL_BUTTON_RIGHT) return mouse_flag_right;
  return 0;
}

class SdlWindow final : public WindowBackend {
 public:
  ~SdlWindow() override { Destroy(); }

  bool Create(int x, int y, int width, int height, const std::string& caption) override {
    if (!EnsureVideo()) {
      std::fprintf(stderr, "window: %s\n", SDL_GetError());
      return false;
    }
    window_ = SDL_CreateWindow(GbkToUtf8(caption).c_str(), x, y, width, height,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!window_) {
      std::fprintf(stderr, "window: %s\n", SDL_GetError());
      return false;
    }
    OnXDisplayOpened();
    width_ = width;
    height_ = height;
    closed_ = false;
    SDL_StartTextInput();
    return true;
  }

  void Destroy() override {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    lastSurface_ = nullptr;
  }

  bool IsOpen() override { return window_ && !closed_; }
  void CancelClose() override { closed_ = false; }

  void SetCaption(const std::string& caption) override {
    if (window_) SDL_SetWindowTitle(window_, GbkToUtf8(caption).c_str());
  }

  void Present(const FramePixels& f) override {
    if (!window_) return;
    // The frame is composed in software, so it goes to the window's own
    // surface (shared memory on X11) rather than through a GL renderer,
    // which would load a whole graphics driver for one copy a frame. The
    // surface is asked for each time: a resize replaces it.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    // Pixel for pixel, never scaled: a frame larger than the window (the
    // frame image keeps one spare row) shows its top-left part.
    const int w = std::min(f.width, surface->w);
    const int h = std::min(f.height, surface->h);
    if (w <= 0 || h <= 0) return;
    // Only the part that changed is converted and sent to the server.
    SDL_Rect part{0, 0, w, h};
    const ScreenRect& c = f.changed;
    const bool fresh = surface != lastSurface_;  // a new surface holds nothing yet
    lastSurface_ = surface;
    if (!fresh && c.left < c.right && c.top < c.bottom) {
      const int x0 = std::clamp(c.left, 0, w), x1 = std::clamp(c.right, 0, w);
      const int y0 = std::clamp(c.top, 0, h), y1 = std::clamp(c.bottom, 0, h);
      if (x0 >= x1 || y0 >= y1) return;
      part = {x0, y0, x1 - x0, y1 - y0};
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const Uint32 format = surface->format->format;
    const int bytes = SDL_BYTESPERPIXEL(format);
    const uint32_t* from = f.pixels + static_cast<size_t>(part.y) * static_cast<size_t>(f.pitch) + part.x;
    uint8_t* to = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(part.y) * surface->pitch +
                  static_cast<size_t>(part.x) * bytes;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
      // The frame's own layout (X servers of depth 24 and 32 give it):
      // SDL's general conversion would take each pixel apart and back.
      for (int y = 0; y < part.h; ++y)
        std::memcpy(to + static_cast<size_t>(y) * surface->pitch, from + static_cast<size_t>(y) * f.pitch,
                    static_cast<size_t>(part.w) * 4);
    } else {
      SDL_ConvertPixels(part.w, part.h, SDL_PIXELFORMAT_ARGB8888, from, f.pitch * 4, format, to, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurfaceRects(window_, &part, 1);
  }

  void PumpEvents() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    FollowHeldPointer();
  }

  // SDL's own move waits up to 100 ms for the window manager to grant it,
  // which a drag asks for many times a second; on X the request is sent
  // and the grant comes as an event like any other.
  void Move(int x, int y) override {
    if (window_ && !RequestXWindowMove(window_, x, y)) SDL_SetWindowPosition(window_, x, y);
  }
  void Resize(int width, int height) override {
    if (!window_) return;
    SDL_SetWindowSize(window_, width, height);
    width_ = width;
    height_ = height;
  }
  void Position(int* x, int* y) override {
    int px = 0, py = 0;
    if (window_) SDL_GetWindowPosition(window_, &px, &py);
    if (x) *x = px;
    if (y) *y = py;
  }
  void PointerOnScreen(int* x, int* y) override {
    if (!window_ || !QueryXPointer(window_, x, y)) SDL_GetGlobalMouseState(x, y);
  }
  void Minimize() override {
    if (window_) SDL_MinimizeWindow(window_);
  }
  void Maximize() override {
    if (window_) SDL_MaximizeWindow(window_);
  }
  void Restore() override {
    if (window_) SDL_RestoreWindow(window_);
  }
  void Activate() override {
    if (window_) SDL_RaiseWindow(window_);
  }
  bool IsForeground() override { return HasFlag(SDL_WINDOW_INPUT_FOCUS); }
  bool IsMinimized() override { return HasFlag(SDL_WINDOW_MINIMIZED); }
  bool IsMaximized() override { return HasFlag(SDL_WINDOW_MAXIMIZED); }

  ScreenRect WorkArea() override {
    EnsureVideo();
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(DisplayIndex(), &r) != 0) SDL_GetDisplayBounds(0, &r);
    return ScreenRect{r.x, r.y, r.x + r.w, r.y + r.h};
  }
  void ScreenSize(int* w, int* h) override {
    EnsureVideo();
    SDL_Rect r{0, 0, 0, 0};
    SDL_GetDisplayBounds(DisplayIndex(), &r);
    if (w) *w = r.w;
    if (h) *h = r.h;
  }

  uint64_t NowMs() override { return SDL_GetTicks64(); }
  // Asleep until the desktop has something for us or the frame is due; an
  // event is queued as it comes, so the next frame sees it as before. A
  // resting frame ends with it, so that the next frame takes it at once.
  bool WaitUntil(uint64_t ms, bool resting) override {
    bool waited = false, events = false;
    for (uint64_t now = NowMs(); now < ms; now = NowMs()) {
      SDL_Event e;
      waited = true;
      if (!SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint64_t>(ms - now, 1000)))) continue;
      Handle(e);
      events = true;
      if (resting) break;
    }
    FollowHeldPointer();
    return events || !waited;
  }

 private:
  bool HasFlag(uint32_t flag) { return window_ && (SDL_GetWindowFlags(window_) & flag); }
  int DisplayIndex() {
    int i = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    return i < 0 ? 0 : i;
  }
  // The video subsystem, started once with the hints every window needs
  // (whoever asks first: a window, or a display query before any window).
  static bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_Init(SDL_INIT_VIDEO) == 0;
  }

  // While a button is held the window may be moving under the pointer (a
  // drag by its top bar): a pointer move that leaves the pointer on the same
  // point of the window as the last one is no motion to SDL, and a warped
  // pointer may bring none at all. The pointer's place on the screen tells:
  // when it changed since the last look, a move is queued to the point of
  // the window it is over now (a second one where SDL told of the motion
  // too: a step of nothing).
  void FollowHeldPointer() {
    if (!window_ || !input::AnyButtonHeld()) {
      heldPointerKnown_ = false;
      return;
    }
    int x = 0, y = 0;
    PointerOnScreen(&x, &y);
    if (heldPointerKnown_ && (x != heldPointerX_ || y != heldPointerY_)) {
      int windowX = 0, windowY = 0;
      SDL_GetWindowPosition(window_, &windowX, &windowY);
      input::MouseMove(x - windowX, y - windowY);
      RequestRedraw();
    }
    heldPointerKnown_ = true;
    heldPointerX_ = x;
    heldPointerY_ = y;
  }

  void Handle(const SDL_Event& e) {
    // Input, focus, expose, resize: whatever the desktop tells us may change
    // what the window must show.
    RequestRedraw();
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input::SetFocus(true);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input::SetFocus(false);
        if (e.window.event == SDL_WINDOWEVENT_ENTER) input::SetPointerInside(true);
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) input::SetPointerInside(false);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int vk = VirtualKeyOf(e.key.keysym.sym);
        if (!vk) break;
        if (e.type == SDL_KEYUP) {
          input::KeyUp(vk);
          break;
        }
        const bool repeat = e.key.repeat != 0;
        input::KeyDown(vk, repeat);
        bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        if (int c = ControlCharOf(vk, ctrl)) input::Char(static_cast<uint8_t>(c), repeat);
        break;
      }
      case SDL_TEXTINPUT:
        // Typed text and input-method results, one char message per GBK byte.
        input::Text(Utf8ToGbk(e.text.text));
        break;
      case SDL_MOUSEMOTION:
        input::MouseMove(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        uint32_t flag = ButtonFlag(e.button.button);
        if (!flag) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        input::MouseButton(e.button.x, e.button.y, flag, down);
        // Keep getting the mouse while a button is held outside the window.
        SDL_CaptureMouse(input::AnyButtonHeld() ? SDL_TRUE : SDL_FALSE);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches) input::MouseWheel(x, y, notches * 120);
        break;
      }
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Surface* lastSurface_ = nullptr;  // the surface the last frame went to
  int width_ = 0, height_ = 0;
  bool closed_ = false;
  // The pointer on the screen when FollowHeldPointer last looked.
  bool heldPointerKnown_ = false;
  int heldPointerX_ = 0, heldPointerY_ = 0;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeSdlWindowBackend() { return std::make_unique<SdlWindow>(); }
