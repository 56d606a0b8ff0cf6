/*
 * Each function opens an X connection of its own, makes one request, waits with XSync until the
 * server has handled it, and closes; it returns false only when no display opens.
 */
#include "x_requests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool ClearClipboardOwner() {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return false;
  XSetSelectionOwner(x, XInternAtom(x, "CLIPBOARD", False), None, CurrentTime);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}

bool ChangePropertyOfAGoneWindow() {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return false;
  const unsigned char byte = 'x';
  XChangeProperty(x, static_cast<Window>(0x7FFFFF), XA_PRIMARY, XA_STRING, 8, PropModeReplace, &byte, 1);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}
