/*
 * Gives the window layer three X11-only services: a window move that does not wait for the window
 * manager, a pointer position asked of the server, and a one-time setup on the display. The move
 * and pointer calls first get the window's X11 handles through X11Info and return false when it
 * has none, so the caller falls back to SDL's own call. OnXDisplayOpened checks the video driver's
 * name instead and does nothing off X.
 */
#include "platform/x_display.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/clipboard.h"

// After the standard headers: Xlib defines macros (None, Bool, Status).
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Logs the error text with the request's major and minor code and the resource, then returns, so
// the process goes on past the failed request.
int LogXError(Display* display, XErrorEvent* e) {
  char text[160] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error ignored: %s (request %u.%u, resource 0x%lx)\n", text,
               static_cast<unsigned>(e->request_code), static_cast<unsigned>(e->minor_code), e->resourceid);
  return 0;
}

}  // namespace

namespace {

bool X11Info(SDL_Window* window, SDL_SysWMinfo* info) {
  // SDL_GetWindowWMInfo fails unless the version field is filled in first.
  SDL_VERSION(&info->version);
  return SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

// SDL writes the size hints again when it sizes the window, keeping what
// it does not set itself; the gravity is checked before every move all the
// same.
void KeepStaticGravity(Display* display, Window window) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  // When the hints cannot be read they count as empty, so only the gravity gets written.
  if (!XGetWMNormalHints(display, window, hints, &supplied)) hints->flags = 0;
  // Writes the property only when the gravity is not static already, so repeated moves during a
  // drag send no extra change.
  if (!(hints->flags & PWinGravity) || hints->win_gravity != StaticGravity) {
    hints->flags |= PWinGravity;
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(display, window, hints);
  }
  XFree(hints);
}

}  // namespace

bool RequestXWindowMove(SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  if (!X11Info(window, &info)) return false;
  KeepStaticGravity(info.info.x11.display, info.info.x11.window);
  XMoveWindow(info.info.x11.display, info.info.x11.window, x, y);
  // Sends the move now rather than leaving it in Xlib's buffer until some later request flushes
  // it.
  XFlush(info.info.x11.display);
  return true;
}

bool QueryXPointer(SDL_Window* window, int* x, int* y) {
  SDL_SysWMinfo info;
  if (!X11Info(window, &info)) return false;
  Display* display = info.info.x11.display;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  // Asked against the root window, so rootX and rootY are screen coordinates.
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
    return false;
  *x = rootX;
  *y = rootY;
  return true;
}

void OnXDisplayOpened() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  // The once_flag keeps a second window from installing the handler or starting the watcher again.
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(LogXError);
    StartClipboardWatcher();
  });
}
