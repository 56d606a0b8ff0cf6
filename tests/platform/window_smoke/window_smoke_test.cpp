// The real window on a virtual X server: a frame we draw shows on the
// screen pixel for pixel, and keys and clicks typed into the server arrive
// as the program's messages. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>
// After gtest: the X headers define macros (None, Bool) that gtest's own names collide with.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/window.h"
#include "virtual_display.h"

// Leaks inside the X and SDL libraries are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libSDL2\nleak:libxcb\nleak:libdbus\nleak:libGLX\nleak:libLLVM\n"
         "leak:dri\n";
}

namespace {

constexpr int kW = 200, kH = 100;
// One spare row below the window, as the program's frame image has: it must
// not be shown, nor squeeze the picture.
std::vector<uint32_t> g_pattern(kW*(kH + 1));

FramePixels Pattern() { return FramePixels{g_pattern.data(), kW, kH + 1, kW}; }

class VirtualScreen : public ::testing::Test {
 protected:
  // One server for the whole program: the desktop layer connects to the
  // display once and keeps that connection until the process ends.
  static void SetUpTestSuite() {
    if (VirtualDisplay::Installed()) started_ = server_.Start("640x480x24");
  }
  static void TearDownTestSuite() {
    StopClipboardWatcher();  // its connection goes before the server does
    server_.Stop();
  }
  void SetUp() override {
    if (!VirtualDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(started_) << "Xvfb did not start";
    display_ = server_.display();
    x_ = XOpenDisplay(display_.c_str());
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    closegraph();
    if (x_) XCloseDisplay(x_);
  }

  uint32_t ScreenPixel(int x, int y) {
    XImage* img = XGetImage(x_, DefaultRootWindow(x_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) delay_fps(60);
  }

  static inline VirtualDisplay server_;
  static inline bool started_ = false;
  std::string display_;
  Display* x_ = nullptr;
};

TEST_F(VirtualScreen, ShowsTheFrameAndDeliversKeysAndClicks) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      g_pattern[static_cast<size_t>(y * kW + x)] = x < kW / 2 ? 0xFFFF0000 : 0xFF0000FF;
  g_pattern[static_cast<size_t>(50 * kW + 150)] = 0xFF00FF00;
  for (int x = 0; x < kW; ++x) g_pattern[static_cast<size_t>(kH * kW + x)] = 0xFFFFFFFF;

  setinitmode(INIT_NOBORDER | INIT_RENDERMANUAL | INIT_NOFORCEEXIT, 40, 30);
  initgraph(kW, kH, 25);
  ASSERT_NE(getHWnd(), 0u);
  setcaption("起始页");
  SetWindowFrameSource(Pattern);
  Frames(10);
  XSync(x_, False);

  int wx = 0, wy = 0;
  GetWindowPosition(&wx, &wy);
  EXPECT_EQ(ScreenPixel(wx + 10, wy + 10), 0xFF0000u);
  EXPECT_EQ(ScreenPixel(wx + 190, wy + 90), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(wx + 150, wy + 50), 0x00FF00u);
  EXPECT_EQ(ScreenPixel(wx + 10, wy + kH - 1), 0xFF0000u);  // not the spare white row

  // Without a window manager the keyboard follows the pointer.
  XTestFakeMotionEvent(x_, 0, wx + 20, wy + 30, CurrentTime);
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  KeyCode a = XKeysymToKeycode(x_, XK_a);
  XTestFakeKeyEvent(x_, a, True, CurrentTime);
  XTestFakeKeyEvent(x_, a, False, CurrentTime);
  // Ctrl+Enter types a line feed, as on the desktop the program was made
  // for (the assistant sends its question on it); Enter alone a return.
  KeyCode control = XKeysymToKeycode(x_, XK_Control_L), enter = XKeysymToKeycode(x_, XK_Return);
  XTestFakeKeyEvent(x_, control, True, CurrentTime);
  XTestFakeKeyEvent(x_, enter, True, CurrentTime);
  XTestFakeKeyEvent(x_, enter, False, CurrentTime);
  XTestFakeKeyEvent(x_, control, False, CurrentTime);
  XTestFakeKeyEvent(x_, enter, True, CurrentTime);
  XTestFakeKeyEvent(x_, enter, False, CurrentTime);
  XSync(x_, False);
  bool sawDown = false, sawUp = false, sawKey = false, sawChar = false;
  std::string chars;
  for (int i = 0; i < 60 && !(sawUp && chars.size() >= 3); ++i) {
    Frames(1);
    while (mousemsg()) {
      mouse_msg m = getmouse();
      if (m.is_down() && m.is_left() && m.x == 20 && m.y == 30) sawDown = true;
      if (m.is_up() && m.is_left()) sawUp = true;
    }
    while (kbmsg()) {
      key_msg k = getkey();
      if (k.msg == key_msg_down && k.key == 'A') sawKey = true;
      if (k.msg == key_msg_char && k.key == 'a') sawChar = true;
      if (k.msg == key_msg_char) chars += static_cast<char>(k.key);
    }
  }
  EXPECT_TRUE(sawDown);
  EXPECT_TRUE(sawUp);
  EXPECT_TRUE(sawKey);
  EXPECT_TRUE(sawChar);
  EXPECT_EQ(chars, std::string("a\n\r"));
}

// A frame that differs only inside a part sends that part alone, pixel for
// pixel and whatever its pixels' alpha: what lies outside it stays as shown.
TEST_F(VirtualScreen, APartOfTheFrameShowsAloneAndExactly) {
  std::fill(g_pattern.begin(), g_pattern.end(), 0xFF202020u);
  setinitmode(INIT_NOBORDER | INIT_RENDERMANUAL | INIT_NOFORCEEXIT, 40, 30);
  initgraph(kW, kH, 25);
  SetWindowFrameSource(Pattern);
  Frames(10);
  const auto at = [](int x, int y) -> uint32_t& { return g_pattern[static_cast<size_t>(y * kW + x)]; };
  at(120, 40) = 0xFF12A4E6u;  // inside the part
  at(139, 59) = 0x0000FF00u;  // inside, with no alpha
  at(10, 10) = 0xFFFF0000u;   // outside it
  PresentOnlyPart(ScreenRect{120, 40, 140, 60});
  Frames(1);
  XSync(x_, False);
  int wx = 0, wy = 0;
  GetWindowPosition(&wx, &wy);
  EXPECT_EQ(ScreenPixel(wx + 120, wy + 40), 0x12A4E6u);
  EXPECT_EQ(ScreenPixel(wx + 139, wy + 59), 0x00FF00u);
  EXPECT_EQ(ScreenPixel(wx + 119, wy + 40), 0x202020u);
  EXPECT_EQ(ScreenPixel(wx + 10, wy + 10), 0x202020u);
}

// A window resized in place while the left button is held, as the grip
// does at every step: the same window shows the larger frame, and the
// release given outside the window still arrives.
TEST_F(VirtualScreen, AResizeInPlaceKeepsTheWindowAndTheHeldButton) {
  constexpr int kBigW = 320, kBigH = 200;
  std::vector<uint32_t> big(static_cast<size_t>(kBigW) * (kBigH + 1), 0xFF00FF00);
  static std::vector<uint32_t>* shown = nullptr;
  shown = &big;
  setinitmode(INIT_NOBORDER | INIT_RENDERMANUAL | INIT_NOFORCEEXIT, 40, 30);
  initgraph(kW, kH, 25);
  const WindowHandle window = getHWnd();
  ASSERT_NE(window, 0u);
  SetWindowFrameSource([] { return FramePixels{shown->data(), kBigW, kBigH + 1, kBigW}; });
  Frames(10);
  int wx = 0, wy = 0;
  GetWindowPosition(&wx, &wy);

  XTestFakeMotionEvent(x_, 0, wx + kW - 5, wy + kH - 5, CurrentTime);
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XSync(x_, False);
  bool sawDown = false;
  for (int i = 0; i < 60 && !sawDown; ++i) {
    Frames(1);
    while (mousemsg())
      if (getmouse().is_down()) sawDown = true;
  }
  ASSERT_TRUE(sawDown);

  resizewindow(kBigW, kBigH);
  EXPECT_EQ(getHWnd(), window);
  EXPECT_TRUE(input::AnyButtonHeld());
  // Out past the new corner, then the release there.
  XTestFakeMotionEvent(x_, 0, wx + kBigW + 60, wy + kBigH + 60, CurrentTime);
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  XSync(x_, False);
  bool sawUp = false;
  for (int i = 0; i < 60 && !sawUp; ++i) {
    Frames(1);
    while (mousemsg()) {
      const mouse_msg m = getmouse();
      if (m.is_up() && m.is_left()) {
        sawUp = true;
        EXPECT_GT(m.x, kBigW);
      }
    }
  }
  EXPECT_TRUE(sawUp);
  EXPECT_FALSE(input::AnyButtonHeld());
  Frames(5);
  XSync(x_, False);
  EXPECT_EQ(ScreenPixel(wx + kBigW - 10, wy + kBigH - 10), 0x00FF00u);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("TESSALY_NET", "loopback", 1);
  ::unsetenv("TESSALY_VIDEO");  // this one test wants the real window
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
