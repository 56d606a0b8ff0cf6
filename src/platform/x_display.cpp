#include "platform/x_display.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/clipboard.h"

// After the standard headers: Xlib defines macros (None, Bool, Status).
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

int LogXError(Display* display, XErrorEvent* e) {
  char text[160] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error ignored: %s (request %u.%u, resource 0x%lx)\n", text,
               static_cast<unsigned>(e->request_code), static_cast<unsigned>(e->minor_code), e->resourceid);
  return 0;
}

}  // namespace

bool RequestXWindowMove(SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XMoveWindow(info.info.x11.display, info.info.x11.window, x, y);
  XFlush(info.info.x11.display);
  return true;
}

void OnXDisplayOpened() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(LogXError);
    StartClipboardWatcher();
  });
}
